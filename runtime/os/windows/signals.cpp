// Windows side: console interrupts.
// Ctrl+C is the interrupt; Ctrl+Break, the console's close, log-off and
// shut-down are Ctrl-Break. The system calls the handler on a thread of
// its own, so the handler only stores a flag (one aligned 32-bit store,
// whole on x86), or, once the run is ending, writes one message and ends
// the process.
#include <windows.h>

#include "runtime/os/os.h"
#include "runtime/os/signal_message.h"
#include "runtime/os/windows/syscalls.h"

namespace runtime::os {
namespace detail {
volatile std::sig_atomic_t s_pending_interrupt = 0;
}  // namespace detail

namespace {

volatile std::sig_atomic_t s_giving_up = 0;
const char* volatile s_system_name = "";

// The numbers and names that the message shows, as the C run time numbers
// the same events.
struct SignalName {
  unsigned number;
  const char* name;
};
constexpr SignalName kInterruptSignal{2, "SIGINT"};
constexpr SignalName kBreakSignal{21, "SIGBREAK"};

// Allocation-free.
[[noreturn]] void give_up(const SignalName& signal) noexcept {
  char buffer[detail::kSignalMessageSize];
  write_to_standard_error(detail::format_caught_signal(buffer, s_system_name, signal.number, signal.name));
  // Not ExitProcess: the main thread may hold a lock that the clean-up of
  // the loaded libraries would wait for.
  ::TerminateProcess(::GetCurrentProcess(), 2);
  ::ExitProcess(2);  // not reached
}

}  // namespace

namespace detail {
BOOL WINAPI on_console_event(DWORD event) {
  Interrupt kind;
  switch (event) {
    case CTRL_C_EVENT: kind = Interrupt::interrupt; break;
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT: kind = Interrupt::ctrl_break; break;
    default: return FALSE;
  }
  if (s_giving_up) give_up(kind == Interrupt::interrupt ? kInterruptSignal : kBreakSignal);
  __atomic_store_n(&detail::s_pending_interrupt, static_cast<std::sig_atomic_t>(kind), __ATOMIC_SEQ_CST);
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
    // The system ends the process as soon as the handler returns from
    // these; waiting here gives the run the time to raise the interrupt
    // and write its report, until the system's own time limit.
    ::Sleep(INFINITE);
  }
  return TRUE;  // handled: no default action ends the process
}
}  // namespace detail

void install_interrupt_handling() noexcept { ::SetConsoleCtrlHandler(&detail::on_console_event, TRUE); }

Interrupt take_interrupt() noexcept {
  // One exchange, so that an interrupt stored by the handler's thread
  // between a read and a clear is not lost.
  return static_cast<Interrupt>(__atomic_exchange_n(&detail::s_pending_interrupt, 0, __ATOMIC_SEQ_CST));
}

void give_up_on_interrupts(const char* system_name) noexcept {
  s_system_name = system_name;
  s_giving_up = 1;
}

}  // namespace runtime::os
