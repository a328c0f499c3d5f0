// The road of a run, from the process's start to its exit.
//
// `run_system` forms the words, prepares the run time, sets the root catch
// point, keeps the words, creates the root object and calls its creation
// procedure, then ends the process: status 0 when that returns, 1 after the
// failure report of an exception that nothing handled.
#pragma once

#include "runtime/objects.h"
#include "runtime/words.h"

namespace runtime {

// What the program's entry point hands over: the system's name as built,
// the root class, and how to create the root object and run it.
struct SystemDescription {
  const char* system_name;
  const ClassInfo* root_class;
  void (*create_root_and_make)();
};

// Never returns.
[[noreturn]] void run_system(int argc, char** argv, const SystemDescription& system);

// The same road, for words formed elsewhere (the tests' own).
[[noreturn]] void run_system_with(const CommandWords& words, const SystemDescription& system);

// The system name shown by the failure report.
const char* system_name() noexcept;

namespace detail {
// The root object exists: from now on an exception ends in the row of the
// root's creation rather than of the set-up.
void root_in_place() noexcept;
}  // namespace detail

// Creates the root object of class T, without an invariant check, and calls
// its creation procedure `make`.
template <class T>
void create_root_and_make() {
  Own<T> root = make_object<T>();
  detail::root_in_place();
  root->make();
}

namespace detail {
// Clean-up actions carried out once each at the end of the run, in the
// order in which they were registered.
void register_cleanup(void (*action)()) noexcept;
}  // namespace detail

}  // namespace runtime
