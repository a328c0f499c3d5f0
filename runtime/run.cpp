#include "runtime/run.h"

#include <array>
#include <new>
#include <optional>

#include "runtime/arguments.h"
#include "runtime/failure.h"
#include "runtime/memory.h"
#include "runtime/once.h"
#include "runtime/os/os.h"

namespace runtime {
namespace {

const char* s_system_name = "";

constexpr std::size_t kMaxCleanups = 8;
std::array<void (*)(), kMaxCleanups> s_cleanups{};
std::size_t s_cleanup_count = 0;

enum class Phase { setup, root_in_place };

// Set-up lasts until the root object exists, which `create_root_and_make`
// tells us once it has allocated it.
Phase s_phase = Phase::setup;

detail::ReportRow last_row(Phase phase, const SystemDescription& system) noexcept {
  if (phase == Phase::setup) return {"RUN-TIME", "root's set-up", 0, nullptr, nature::routine_failure, "Exit"};
  return {system.root_class->name, "root's creation", 0, nullptr, nature::routine_failure, "Exit"};
}

// Reclaims what is left and gives back the run time's memory.
void end_of_run() noexcept {
  detail::release_kept_words();
  detail::reclaim_once_results();
  for (std::size_t i = 0; i < s_cleanup_count; ++i) s_cleanups[i]();
  s_cleanup_count = 0;
  release_cached_memory();
}

// The root catch point's work once an exception has arrived there.
[[noreturn]] void fail(Phase phase, const SystemDescription& system) noexcept {
  os::give_up_on_interrupts(s_system_name);
  // Standard output has no buffer: nothing of it waits to be flushed.
  detail::write_failure_report(s_system_name, detail::last_exception(), last_row(phase, system));
  end_of_run();
  os::exit_process(1);
}

}  // namespace

const char* system_name() noexcept { return s_system_name; }

namespace detail {
void root_in_place() noexcept { s_phase = Phase::root_in_place; }

void register_cleanup(void (*action)()) noexcept {
  if (s_cleanup_count < kMaxCleanups) s_cleanups[s_cleanup_count++] = action;
}
}  // namespace detail

namespace {

// `words` is null when they could not be formed for lack of memory.
[[noreturn]] void run(const CommandWords* words, const SystemDescription& system) {
  // There are no memory settings to read: placement and collection are the
  // allocator's own affair and nothing in the environment changes a run.
  s_system_name = system.system_name;
  os::install_interrupt_handling();

  s_phase = Phase::setup;
  try {
    if (words != nullptr && words->count() == 0) {
      // Only a starting process can hand over a line without words. There
      // is no command name to report, so the run ends here, before the
      // root object exists and before anything is written.
      panic("command line has no words");
    }
    if (words == nullptr || !detail::keep_words(*words)) panic("can't set argument vector");

    system.create_root_and_make();
  } catch (const Failure&) {
    fail(s_phase, system);
  } catch (const std::bad_alloc&) {
    // Only the run time's own records could have asked the C++ library
    // for memory; there is no trace of routines to show.
    detail::ExceptionRecord& record = detail::last_exception();
    record = {};
    record.nature = nature::out_of_memory;
    fail(s_phase, system);
  } catch (...) {
    detail::ExceptionRecord& record = detail::last_exception();
    record = {};
    record.nature = "Unknown exception.";
    fail(s_phase, system);
  }
  end_of_run();
  os::exit_process(0);
}

}  // namespace

void run_system(int argc, char** argv, const SystemDescription& system) {
  std::optional<CommandWords> words;
  try {
    words.emplace(os::command_line_words(argc, argv));
  } catch (const std::bad_alloc&) {
    // Splitting a raw line takes memory. Without it there are no words,
    // which the run reports as it does words it cannot keep.
  }
  run(words ? &*words : nullptr, system);
}

void run_system_with(const CommandWords& words, const SystemDescription& system) { run(&words, system); }

}  // namespace runtime
