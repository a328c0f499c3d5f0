// The program's system, as its entry point describes it, for tests that
// run the whole road of a run in a child.
#pragma once

#include <string>
#include <vector>

#include "report/dorrivane.h"
#include "runtime/run.h"

namespace testing_support {

inline constexpr runtime::SystemDescription kSystem{"dorrivane", &DORRIVANE::class_info,
                                                    &runtime::create_root_and_make<DORRIVANE>};

// The report that a run with `words` writes to standard output, line by line.
inline std::vector<std::string> report_lines(const std::vector<std::string>& words) {
  std::vector<std::string> lines{"command name: " + words[0] + "\r\n"};
  for (std::size_t i = 0; i < words.size(); ++i)
    lines.push_back("argument " + std::to_string(i) + ": " + words[i] + "\r\n");
  return lines;
}

}  // namespace testing_support
