// Fuzzing the splitting of a raw command line.
//
// For every line: no crash and no memory fault (AddressSanitizer); the word
// table is well formed; no word has more bytes than the line; and quoting
// each word by the inverse of the splitting rules, then joining the quoted
// words with blanks, gives a line that splits back into the same words.
//
// Build: clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -I. \
//          tests/fuzz/split_fuzz.cpp runtime/words.cpp
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "runtime/words.h"

namespace {

void expect(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "split_fuzz: %s\n", what);
  std::abort();
}

// One word as a line gives it back: in quotes, each quote escaped, and each
// run of backslashes doubled where a quote follows it (an escaped quote of
// the word, or the closing quote).
void append_quoted(std::string& line, std::string_view word) {
  line += '"';
  std::size_t backslashes = 0;
  for (char c : word) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      line.append(2 * backslashes + 1, '\\');
    } else {
      line.append(backslashes, '\\');
    }
    backslashes = 0;
    line += c;
  }
  line.append(2 * backslashes, '\\');
  line += '"';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const runtime::SplitLine words = runtime::split_command_line(line);

  expect(words.bytes.size() <= line.size(), "the words hold more bytes than the line");
  std::uint32_t previous_end = 0;
  for (std::uint32_t end : words.ends) {
    expect(end >= previous_end, "word ends go backwards");
    previous_end = end;
  }
  expect(previous_end == words.bytes.size(), "the last word does not end the byte area");

  std::string requoted;
  for (std::size_t i = 0; i < words.count(); ++i) {
    expect(words[i].size() <= line.size(), "a word is longer than the line");
    if (i != 0) requoted += ' ';
    append_quoted(requoted, words[i]);
  }
  // A line that ends in a quoted 14-byte word starting and ending with '?'
  // would look like a launcher's tail and lose that word; a trailing blank
  // keeps it, and splitting drops the blank.
  requoted += ' ';

  const runtime::SplitLine again = runtime::split_command_line(requoted);
  expect(again.count() == words.count(), "the re-quoted line splits into another number of words");
  for (std::size_t i = 0; i < words.count(); ++i) expect(again[i] == words[i], "a re-quoted word splits back changed");
  return 0;
}
