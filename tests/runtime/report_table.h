// Reads the failure report back into rows, for tests that check what a
// report says rather than how wide its columns are: the columns are found
// from the table's head line.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

// One table row with the padding removed; a blank cell is an empty string. Comparison goes field
// by field, so `routine` must match with its step mark.
struct Row {
  std::string class_name;
  std::string routine;  // as shown, "name @N" or the name alone
  std::string tag;
  std::string nature;
  std::string effect;

  bool operator==(const Row&) const = default;
};

// Lets a failed expectation print both rows with their fields apart.
inline std::ostream& operator<<(std::ostream& out, const Row& row) {
  return out << "{" << row.class_name << " | " << row.routine << " | " << row.tag << " | " << row.nature << " | "
             << row.effect << "}";
}

// When `error` is set, `rows` may still hold the rows read before the fault, so callers should
// look at `error` first.
struct ParsedReport {
  std::string preamble;  // everything before the table's title line
  std::vector<Row> rows;
  std::string error;  // empty when the text read as a report
};

namespace detail {
// Strips blanks only; tabs and other bytes count as content. A text of nothing but blanks gives an
// empty string.
inline std::string trimmed(std::string_view s) {
  std::size_t begin = s.find_first_not_of(' ');
  if (begin == std::string_view::npos) return {};
  std::size_t end = s.find_last_not_of(' ');
  return std::string(s.substr(begin, end - begin + 1));
}

// Cuts the columns from `from` up to but not including `to`, with npos meaning the end of the
// line. A line that ends before the column gives an empty field, which also keeps substr from
// throwing.
inline std::string field(std::string_view line, std::size_t from, std::size_t to) {
  if (from >= line.size()) return {};
  return trimmed(line.substr(from, to == std::string_view::npos ? to : to - from));
}

// An empty line is no rule, although it holds no other character either.
inline bool is_rule(std::string_view line, char c) {
  return !line.empty() && line.find_first_not_of(c) == std::string_view::npos;
}
}  // namespace detail

// Splits the text into lines, finds the title, takes the column positions from the head and reads
// rows of three lines each. It stops at the first thing that does not fit and says so in `error`.
inline ParsedReport parse_report(std::string_view text) {
  ParsedReport report;
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    // Each line has to be closed by a line feed, the last one included, so a report broken off
    // midway is caught here.
    if (end == std::string_view::npos) {
      report.error = "the report does not end with a line feed";
      return report;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }

  std::size_t title = 0;
  while (title < lines.size() && lines[title] != "Recorded exceptions, innermost first:") ++title;
  // The title needs three lines after it: a rule, the head and a rule. When no title is found,
  // `title` equals the number of lines and this test catches that as well.
  if (title + 3 >= lines.size()) {
    report.error = "no table title";
    return report;
  }
  // The lines are views into `text`, so the difference of the two pointers is the byte offset of
  // the title.
  report.preamble = std::string(text.substr(0, static_cast<std::size_t>(lines[title].data() - text.data())));

  std::string_view head = lines[title + 2];
  if (!detail::is_rule(lines[title + 1], '=') || !detail::is_rule(lines[title + 3], '=') ||
      !head.starts_with("Class / Object")) {
    report.error = "no table head";
    return report;
  }
  // The positions come from the head's words, so rows are cut correctly whatever the column widths
  // are.
  const std::size_t routine_column = head.find("Routine");
  const std::size_t nature_column = head.find("Nature of exception");
  const std::size_t effect_column = head.find("Effect");
  if (routine_column == std::string_view::npos || nature_column == std::string_view::npos ||
      effect_column == std::string_view::npos) {
    report.error = "a column is missing from the table head";
    return report;
  }

  std::size_t at = title + 4;
  while (at < lines.size()) {
    // The third line must be a rule of dashes; this also catches a last row with lines lacking.
    // The line number in the message counts from 1.
    if (at + 2 >= lines.size() || !detail::is_rule(lines[at + 2], '-')) {
      report.error = "a row is not two lines and a rule, at line " + std::to_string(at + 1);
      return report;
    }
    std::string_view first = lines[at];
    std::string_view second = lines[at + 1];
    // The second line of a row carries only the nature and the effect, so text further left means
    // that the row has slipped out of its columns.
    if (!detail::field(second, 0, nature_column).empty()) {
      report.error = "text left of the nature column, at line " + std::to_string(at + 2);
      return report;
    }
    // The tag and the nature share one column: the tag stands on the first line, the nature below
    // it and the effect to the right of that.
    report.rows.push_back({detail::field(first, 0, routine_column), detail::field(first, routine_column, nature_column),
                           detail::field(first, nature_column, std::string_view::npos),
                           detail::field(second, nature_column, effect_column),
                           detail::field(second, effect_column, std::string_view::npos)});
    at += 3;
  }
  return report;
}

}  // namespace testing_support
