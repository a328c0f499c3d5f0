/*
 * Checks how one command line is cut into words, mostly from tables of a line and the words
 * expected from it. One table covers the general rules for blanks, quotes and backslashes; the
 * other covers the launcher's tail, which is taken off only when its shape and place fit exactly.
 * Both tables run through the same parameterized test, which splits the line and compares the
 * words. A last test checks that words from an argument vector and from a split line read alike.
 */
#include "runtime/words.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Words = std::vector<std::string>;

Words split(std::string_view line) {
  // The words are copied into strings, so the result does not depend on the local split object.
  runtime::SplitLine split = runtime::split_command_line(line);
  Words words;
  for (std::size_t i = 0; i < split.count(); ++i) words.emplace_back(split[i]);
  return words;
}

struct Case {
  const char* what;
  std::string line;
  Words words;
};

// GoogleTest finds this by argument-dependent lookup and prints the label instead of the fields,
// some of which hold bytes that are not plain text.
void PrintTo(const Case& c, std::ostream* out) { *out << c.what; }

class SplitCommandLine : public ::testing::TestWithParam<Case> {};

TEST_P(SplitCommandLine, FormsTheWords) {
  const Case& c = GetParam();
  EXPECT_EQ(split(c.line), c.words) << "line: [" << c.line << "]";
}

// The launcher's tail: blank, quote, '?', twelve bytes, '?', quote.
const std::string kTail = " \"?abcdefghijkl?\"";

std::string tail_of(std::string twelve) {
  // A wrong length would quietly turn a "tail removed" case into a different one, so it stops the
  // program while the tables are being built.
  if (twelve.size() != 12) std::abort();
  return " \"?" + twelve + "?\"";
}

// In the 17-byte tail, index 0 is the blank, 1 the quote, 2 the '?', 3 to 14 the twelve bytes, 15
// the second '?' and 16 the last quote. The cases below spoil one fixed byte at a time.
std::string with_byte(std::string s, std::size_t at, char c) {
  s[at] = c;
  return s;
}

// A run of backslashes counts only in front of a quote: each pair gives one backslash, and an odd
// one left over makes the quote literal. Three before a quote therefore give one backslash and a
// quote character, while four give two backslashes and a quote that toggles. Anywhere else the run
// stays as written.
const Case kRules[] = {
    Case{"one word", "cmd", {"cmd"}},
    Case{"blanks separate", "cmd a b", {"cmd", "a", "b"}},
    Case{"leading and trailing blanks dropped, runs count once", "  \t cmd \t\t  a   b \t ", {"cmd", "a", "b"}},
    Case{"a tab separates", "cmd\ta", {"cmd", "a"}},
    Case{"empty line", "", {}},
    Case{"line of blanks", " \t  \t", {}},
    Case{"quotes group blanks and are dropped", "cmd \"a b\"\t\"c\td\"", {"cmd", "a b", "c\td"}},
    Case{"a quote toggles inside a word", "cmd a\"b c\"d e", {"cmd", "ab cd", "e"}},
    Case{"two quotes inside quotes toggle off and on", "cmd \"a\"\"b c\"", {"cmd", "ab c"}},
    Case{"empty word from two quotes", "cmd \"\" x", {"cmd", "", "x"}},
    Case{"empty word 0", "\"\" x", {"", "x"}},
    Case{"quote at the very end opens an empty word", "cmd a \"", {"cmd", "a", ""}},
    Case{"quote closing the line is dropped", "cmd \"a b\"", {"cmd", "a b"}},
    Case{"unclosed quote runs to the end", "cmd \"a  b", {"cmd", "a  b"}},
    Case{"one backslash makes the quote literal", "cmd a\\\"b", {"cmd", "a\"b"}},
    Case{"two backslashes halve, the quote toggles", "cmd a\\\\\"b c\"", {"cmd", "a\\b c"}},
    Case{"three backslashes: one and a literal quote", "cmd a\\\\\\\"b", {"cmd", "a\\\"b"}},
    Case{"four backslashes: two, the quote toggles", "cmd \\\\\\\\\"a b\"", {"cmd", "\\\\a b"}},
    Case{"literal quote inside quotes", "cmd \"a\\\" b\"", {"cmd", "a\" b"}},
    Case{"backslashes not before a quote stay", "cmd a\\b c\\\\d \\", {"cmd", "a\\b", "c\\\\d", "\\"}},
    Case{"backslash run at the very end stays whole", "cmd a\\\\\\", {"cmd", "a\\\\\\"}},
    Case{"word 0 follows the same rules", "\"C:\\My Dir\\p.exe\" a", {"C:\\My Dir\\p.exe", "a"}},
    Case{"word 0 with an escaped quote", "c\\\"md a", {"c\"md", "a"}},
    Case{"bytes 128 to 255 are plain", "\x80\xff \xe9t\xe9 \"\xa0\xa0\"", {"\x80\xff", "\xe9t\xe9", "\xa0\xa0"}},
    Case{"carriage return and line feed are plain", "cmd a\rb c\nd", {"cmd", "a\rb", "c\nd"}},
};

// A tail that is kept goes through the ordinary rules, so its quotes are still dropped. Without
// the blank in front it joins the word before it as "cmdx?abcdefghijkl?", and without the last
// quote the quoted part runs to the end of the line and takes the 'x' with it. `kTail` has to be
// defined above this table, which is built from it.
const Case kLauncherTail[] = {
    Case{"tail removed", "cmd a" + kTail, {"cmd", "a"}},
    Case{"any twelve bytes, blanks and quotes among them", "cmd a" + tail_of("\" \\x\t\"\" \\ab "), {"cmd", "a"}},
    Case{"a line that is only the tail", kTail, {}},
    Case{"eleven bytes between: kept", "cmd \"?abcdefghijk?\"", {"cmd", "?abcdefghijk?"}},
    Case{"thirteen bytes between: kept", "cmd \"?abcdefghijklm?\"", {"cmd", "?abcdefghijklm?"}},
    Case{"no blank in front: kept", "cmd" + with_byte(kTail, 0, 'x'), {"cmdx?abcdefghijkl?"}},
    Case{"no first quote: kept", "cmd" + with_byte(kTail, 1, 'x'), {"cmd", "x?abcdefghijkl?"}},
    Case{"no first '?': kept", "cmd" + with_byte(kTail, 2, 'x'), {"cmd", "xabcdefghijkl?"}},
    Case{"no last '?': kept", "cmd" + with_byte(kTail, 15, 'x'), {"cmd", "?abcdefghijklx"}},
    Case{"no last quote: kept", "cmd" + with_byte(kTail, 16, 'x'), {"cmd", "?abcdefghijkl?x"}},
    Case{"tail not at the end: kept", "cmd" + kTail + " z", {"cmd", "?abcdefghijkl?", "z"}},
    Case{"two tails: only the last removed", "cmd" + kTail + kTail, {"cmd", "?abcdefghijkl?"}},
};

// Test names may not contain blanks or punctuation such as the labels have, so the index in the
// table names the case. Inserting a case renumbers those after it.
std::string case_name(const ::testing::TestParamInfo<Case>& param) { return "case_" + std::to_string(param.index); }

INSTANTIATE_TEST_SUITE_P(Rules, SplitCommandLine, ::testing::ValuesIn(kRules), case_name);
INSTANTIATE_TEST_SUITE_P(LauncherTail, SplitCommandLine, ::testing::ValuesIn(kLauncherTail), case_name);

TEST(CommandWords, ReadsAVectorAndASplitLineAlike) {
  char cmd[] = "cmd";
  char empty[] = "";
  char spaced[] = "a b";
  char* vector[] = {cmd, empty, spaced};
  // The vector has no null pointer at its end; the number of words comes from the span's length.
  runtime::CommandWords from_vector{std::span<char* const>(vector)};
  // The same three words written as a line: the two quotes give the empty word, and the quoted
  // blank stays inside the third.
  runtime::CommandWords from_split{runtime::split_command_line("cmd \"\" \"a b\"")};
  ASSERT_EQ(from_vector.count(), 3u);
  ASSERT_EQ(from_split.count(), 3u);
  // The counts were asserted before this loop, so no index goes past the end of either one.
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(from_vector[i], from_split[i]) << "word " << i;
}

}  // namespace
