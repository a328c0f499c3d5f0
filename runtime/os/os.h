// The run time's one door to the operating system.
//
// Everything the run time needs of the system goes through the functions
// declared here; runtime/os/posix/ and runtime/os/windows/ each define them
// once, and the build picks one side. Nothing in this layer throws: it
// returns what happened, and the run time decides what that means.
#pragma once

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "runtime/words.h"

namespace runtime::os {

// The words of this process's command line, formed once at start.
// POSIX hands main its words already split; Windows hands over one raw
// line, which we split ourselves.
CommandWords command_line_words(int argc, char** argv);

// How far a write got. `complete` is false when the system refused bytes
// or stopped taking them; what it took before that stays written.
struct WriteOutcome {
  std::size_t taken = 0;
  bool complete = false;
};

// The process's standard output, made ready at its first use: on Windows a
// process without a console gets one here. `open` is false when there is no
// usable standard output.
struct StandardOutput {
  std::intptr_t handle = -1;
  bool open = false;
  // What to do once at the end of the run, such as releasing a console
  // made here; null when nothing is owed.
  void (*release)() = nullptr;
};
StandardOutput acquire_standard_output() noexcept;

// Hands every byte to the system or says how far it got. Interrupted and
// short writes are continued while the system keeps taking bytes.
// Signal-safe.
WriteOutcome write_all(std::intptr_t handle, const char* bytes, std::size_t count) noexcept;

// Standard error, for the failure report. Allocation-free.
WriteOutcome write_to_standard_error(std::string_view bytes) noexcept;

// Opens `path` for appending (creating it when missing), writes `bytes`,
// closes it again. False when any of that fails. Allocation-free.
bool append_to_file(const char* path, std::string_view bytes) noexcept;

// Console interrupts. The handler only records what arrived; the run time
// polls `interrupt_pending` between its operations and raises there.
enum class Interrupt : int {
  none = 0,
  interrupt = 1,   // Ctrl+C (SIGINT)
  ctrl_break = 2,  // Ctrl+Break, console close, log-off, shut-down (SIGQUIT, SIGHUP, SIGTERM)
};
void install_interrupt_handling() noexcept;
Interrupt take_interrupt() noexcept;

namespace detail {
// Set by the handler to the Interrupt that arrived; read by the poll below,
// which sits on every call of the run, so it is one load.
extern volatile std::sig_atomic_t s_pending_interrupt;
}  // namespace detail

inline bool interrupt_pending() noexcept { return detail::s_pending_interrupt != 0; }

// From now on an interrupt ends the process at once with the caught-signal
// message naming `system_name`, and status 2.
void give_up_on_interrupts(const char* system_name) noexcept;

// Ends the process through the platform's normal exit.
[[noreturn]] void exit_process(int status) noexcept;

}  // namespace runtime::os
