// The entry point: hands the process to the run time, which forms the
// words itself, creates the root object and never returns.
#include "report/dorrivane.h"
#include "runtime/run.h"

int main(int argc, char** argv) {
  static constexpr runtime::SystemDescription kSystem{DORRIVANE_SYSTEM_NAME, &DORRIVANE::class_info,
                                                      &runtime::create_root_and_make<DORRIVANE>};
  runtime::run_system(argc, argv, kSystem);
}
