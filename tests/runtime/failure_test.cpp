/*
 * Checks the text of a failure report and the record behind it. The layout tests format single
 * pieces into a fixed-size buffer and compare them either byte for byte or, for table rows, by
 * parsing them back under the table's head, so column widths may change without breaking them.
 * Others press on the limits: a long routine name, a long tag and a row larger than the buffer.
 * The last test raises through a deep chain of call records and looks at what the exception record
 * kept.
 */
#include "runtime/failure.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/calls.h"
#include "tests/runtime/report_table.h"

namespace {

using runtime::detail::Piece;
using runtime::detail::ReportRow;
using testing_support::parse_report;
using testing_support::Row;

// One row laid out under the table's head and read back.
Row shown(const ReportRow& row) {
  Piece buffer;
  // The head is copied into a string before the row is formatted, since both use the same buffer.
  std::string text(runtime::detail::format_table_head(buffer));
  text += runtime::detail::format_row(row, buffer);
  testing_support::ParsedReport report = parse_report(text);
  EXPECT_EQ(report.error, "");
  EXPECT_EQ(report.rows.size(), 1u);
  // A failed EXPECT_EQ does not stop the function, so an empty table must not be indexed.
  return report.rows.empty() ? Row{} : report.rows[0];
}

TEST(ReportLayout, Header) {
  Piece buffer;
  EXPECT_EQ(runtime::detail::format_header("dorrivane", buffer), "\ndorrivane: system execution failed.\n");
}

TEST(ReportLayout, Panic) {
  Piece buffer;
  EXPECT_EQ(runtime::detail::format_panic("dorrivane", "command line has no words", buffer),
            "\ndorrivane: PANIC: command line has no words ...\n");
}

TEST(ReportLayout, StepShownAfterTheNameAndNotAtStepZero) {
  // Only a step above zero is shown: 6 gives "@6", while 0 and -1 give the bare name. A null tag
  // reads back as an empty field.
  EXPECT_EQ(shown({"QUORVELL", "print_arguments", 6, nullptr, "Routine failure.", "Fail"}),
            (Row{"QUORVELL", "print_arguments @6", "", "Routine failure.", "Fail"}));
  EXPECT_EQ(shown({"ARGUMENTS", "command_name", 0, "once function recording", "No more memory.", "Fail"}),
            (Row{"ARGUMENTS", "command_name", "once function recording", "No more memory.", "Fail"}));
  EXPECT_EQ(shown({"DORRIVANE", "root's creation", -1, nullptr, "Routine failure.", "Exit"}),
            (Row{"DORRIVANE", "root's creation", "", "Routine failure.", "Exit"}));
}

TEST(ReportLayout, RoutineNameCutAt240Bytes) {
  // Of the 300 bytes exactly 240 survive, and the step still follows the cut name: a run of 240 is
  // found and a run of 241 is not.
  const std::string name(300, 'r');
  Piece buffer;
  std::string row(runtime::detail::format_row({"C", name.c_str(), 12, nullptr, "Routine failure.", "Fail"}, buffer));
  EXPECT_NE(row.find(std::string(240, 'r') + " @12"), std::string::npos) << row;
  EXPECT_EQ(row.find(std::string(241, 'r')), std::string::npos) << row;
}

TEST(ReportLayout, LongTagKeptWhole) {
  // The tag is 36 + 200 + 3 = 239 bytes long. Its closing "end" makes a cut at the tail show up in
  // the search.
  const std::string tag = "FILE: unable to write STRING object." + std::string(200, 't') + "end";
  Piece buffer;
  std::string row(
      runtime::detail::format_row({"CONSOLE", "put_string", 0, tag.c_str(), "Runtime I/O error.", "Fail"}, buffer));
  EXPECT_NE(row.find(tag), std::string::npos) << row;
  EXPECT_NE(row.find("Runtime I/O error."), std::string::npos) << row;
}

TEST(ReportLayout, APieceThatOverflowsIsCutAndMarked) {
  // A tag three times the size of a piece cannot fit. The row then fills the piece exactly, and
  // its last bytes are the cut mark with a line feed, so the next piece starts on a new line.
  const std::string tag(3 * runtime::detail::kPieceSize, 't');
  Piece buffer;
  std::string_view row = runtime::detail::format_row({"CONSOLE", "put_string", 0, tag.c_str(), "N.", "Fail"}, buffer);
  EXPECT_EQ(row.size(), runtime::detail::kPieceSize);
  EXPECT_TRUE(row.starts_with("CONSOLE")) << row;
  EXPECT_TRUE(row.ends_with("...[cut]\n")) << row;
}

TEST(ReportLayout, OmittedRoutines) {
  Piece buffer;
  std::string text(runtime::detail::format_omitted(3, buffer));
  EXPECT_NE(text.find("3 more routines"), std::string::npos) << text;
}

// A chain of call records as deep as `depth`, raising at the innermost.
void nest(int depth) {
  // Depth 0 or less raises nothing, which would fail the test's expectation of a Failure.
  if (depth <= 0) return;
  runtime::CallRecord call("nest", "DEEP");
  // The step equals the remaining depth, so the innermost record has step 1 and the one outside it
  // step 2. Row i of the trace must therefore show step i + 1.
  call.step(depth);
  if (depth > 1) nest(depth - 1);
  else runtime::raise(runtime::nature::routine_failure, "bottom");
}

TEST(ExceptionRecord, KeepsTheCallsInnermostFirstAndCountsWhatDoesNotFit) {
  // Three calls more than the record has rows for. The innermost ones are kept, and the three
  // outermost are only counted.
  const int depth = static_cast<int>(runtime::detail::kMaxTraceRows) + 3;
  EXPECT_THROW(nest(depth), runtime::Failure);
  const auto& record = runtime::detail::last_exception();
  EXPECT_STREQ(record.tag, "bottom");
  ASSERT_EQ(record.depth, runtime::detail::kMaxTraceRows);
  EXPECT_EQ(record.omitted, 3u);
  for (std::size_t i = 0; i < record.depth; ++i) EXPECT_EQ(record.rows[i].step, static_cast<int>(i) + 1);
  // Unwinding has destroyed the whole chain, so no call record is left as the innermost.
  EXPECT_EQ(runtime::CallRecord::innermost(), nullptr);
}

}  // namespace
