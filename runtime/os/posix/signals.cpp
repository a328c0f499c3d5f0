// POSIX side: console interrupts as signals.
// SIGINT is Ctrl+C; SIGQUIT, SIGHUP and SIGTERM stand for Ctrl+Break, the
// console's close and shut-down. The handler is signal-safe: it records the
// interrupt, or, once the run is ending, writes one message and exits.
#include <unistd.h>
#include <csignal>

#include "runtime/os/os.h"
#include "runtime/os/signal_message.h"

namespace runtime::os {
namespace detail {
volatile std::sig_atomic_t s_pending_interrupt = 0;
}  // namespace detail

namespace {

volatile std::sig_atomic_t s_giving_up = 0;
const char* volatile s_system_name = "";

constexpr int kInterruptSignals[] = {SIGINT, SIGQUIT, SIGHUP, SIGTERM};

const char* signal_name(int signal) noexcept {
  switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGQUIT: return "SIGQUIT";
    case SIGHUP: return "SIGHUP";
    case SIGTERM: return "SIGTERM";
  }
  return "unknown signal";
}

[[noreturn]] void give_up(int signal) noexcept {
  char buffer[detail::kSignalMessageSize];
  std::string_view message =
      detail::format_caught_signal(buffer, s_system_name, static_cast<unsigned>(signal), signal_name(signal));
  write_all(STDERR_FILENO, message.data(), message.size());
  _exit(2);
}

void on_interrupt(int signal) {
  if (s_giving_up) give_up(signal);
  detail::s_pending_interrupt =
      static_cast<std::sig_atomic_t>(signal == SIGINT ? Interrupt::interrupt : Interrupt::ctrl_break);
}

}  // namespace

void install_interrupt_handling() noexcept {
  // A reader that goes away must show as a failed write, not end us.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);

  // No SA_RESTART: a blocked write comes back, our write loop finishes it,
  // and the run time raises the interrupt once the write is done.
  struct sigaction handle {};
  handle.sa_handler = &on_interrupt;
  sigemptyset(&handle.sa_mask);
  for (int signal : kInterruptSignals) sigaddset(&handle.sa_mask, signal);
  for (int signal : kInterruptSignals) sigaction(signal, &handle, nullptr);
}

Interrupt take_interrupt() noexcept {
  auto pending = static_cast<Interrupt>(detail::s_pending_interrupt);
  detail::s_pending_interrupt = 0;
  return pending;
}

void give_up_on_interrupts(const char* system_name) noexcept {
  s_system_name = system_name;
  s_giving_up = 1;
}

}  // namespace runtime::os
