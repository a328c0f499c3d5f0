// What the last exception was and where it passed, for tests that make
// the run time raise.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/failure.h"

namespace testing_support {

// The exception that `action` raises; a test failure when it raises none.
template <class Action>
runtime::Failure failure_of(Action&& action) {
  try {
    action();
  } catch (const runtime::Failure& failure) {
    return failure;
  }
  ADD_FAILURE() << "no exception";
  return {"<none>", "<none>"};
}

// The routines the last exception passed, innermost first, as "CLASS.routine".
inline std::vector<std::string> last_trace() {
  const auto& record = runtime::detail::last_exception();
  std::vector<std::string> trace;
  for (std::size_t i = 0; i < record.depth; ++i)
    trace.push_back(std::string(record.rows[i].class_name) + "." + record.rows[i].routine);
  return trace;
}

}  // namespace testing_support
