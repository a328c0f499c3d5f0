// The road of a run around the program, in a child process.
#include <gtest/gtest.h>

#include "runtime/words.h"
#include "system.h"
#include "tests/runtime/child_run.h"
#include "tests/runtime/report_table.h"

namespace {

using testing_support::Row;

// A default `SplitLine` has no word ends, so its count is 0 and `run` panics before it creates the
// root object.
TEST(Run, EmptyCommandLineEndsInSetUpBeforeAnythingIsWritten) {
  testing_support::ScratchDirectory scratch;
  auto child = testing_support::run_in_child(
      [] { runtime::run_system_with(runtime::CommandWords(runtime::SplitLine{}), testing_support::kSystem); },
      scratch.path());
  ASSERT_TRUE(child.exited) << "signal " << child.signal;
  EXPECT_EQ(child.exit_status, 1) << child.err;
  EXPECT_EQ(child.out, "");

  auto report = testing_support::parse_report(child.err);
  ASSERT_EQ(report.error, "") << child.err;
  EXPECT_EQ(report.preamble,
            "\ndorrivane: PANIC: command line has no words ...\n\ndorrivane: system execution failed.\n");
  // The first row is the panic itself; the second is the closing row for a run still in its set-up
  // phase.
  EXPECT_EQ(report.rows, (std::vector<Row>{
                             {"RUN-TIME", "root's set-up", "command line has no words", "Run-time panic.", "Fail"},
                             {"RUN-TIME", "root's set-up", "", "Routine failure.", "Exit"},
                         }));
  std::string log;
  ASSERT_TRUE(scratch.read("exception_trace.log", log));
  EXPECT_EQ(log, child.err);
}

TEST(Run, NormalRunWritesTheReportAndNothingElse) {
  testing_support::ScratchDirectory scratch;
  auto child = testing_support::run_in_child(
      [] {
        // The words are split from a raw line here, so this run also covers the `CommandWords`
        // that owns its bytes.
        runtime::run_system_with(runtime::CommandWords(runtime::split_command_line("cmd alpha beta")),
                                 testing_support::kSystem);
      },
      scratch.path());
  ASSERT_TRUE(child.exited) << "signal " << child.signal;
  EXPECT_EQ(child.exit_status, 0) << child.err;
  // Word 0 is shown twice, as command name and as argument 0, so three words give four lines.
  EXPECT_EQ(child.out, "command name: cmd\r\nargument 0: cmd\r\nargument 1: alpha\r\nargument 2: beta\r\n");
  EXPECT_EQ(child.err, "");
  std::string log;
  // The directory is new, so a log found here could only come from this run.
  EXPECT_FALSE(scratch.read("exception_trace.log", log));
}

}  // namespace
