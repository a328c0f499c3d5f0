// The words of the command line.
//
// `split_command_line` turns one raw command line into words by the rules
// every program on the target follows: blanks (space, tab) separate words;
// a double quote turns quoting on or off wherever it stands and is dropped;
// a run of backslashes right before a double quote is halved, and an odd
// run makes that quote a character of the word; other backslashes stay.
// Word 0, the command name, follows the same rules. A 17-byte tail of the
// form  ` "?` + any 12 bytes + `?"`  at the very end is removed first.
//
// It is a pure function of the line's bytes, so it is tested natively.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace runtime {

// Words as one byte area and the end offset of each word.
struct SplitLine {
  std::string bytes;
  std::vector<std::uint32_t> ends;

  std::size_t count() const noexcept { return ends.size(); }
  std::string_view operator[](std::size_t i) const noexcept {
    std::size_t begin = i == 0 ? 0 : ends[i - 1];
    return {bytes.data() + begin, ends[i] - begin};
  }
};

SplitLine split_command_line(std::string_view line);

// The words as the entry point forms them, once per run: either the
// system's own argument vector or a line we split.
class CommandWords {
 public:
  explicit CommandWords(std::span<char* const> vector) noexcept : m_vector(vector) {}
  explicit CommandWords(SplitLine split) noexcept : m_split(std::move(split)), m_from_split(true) {}

  std::size_t count() const noexcept { return m_from_split ? m_split.count() : m_vector.size(); }
  std::string_view operator[](std::size_t i) const noexcept {
    return m_from_split ? m_split[i] : std::string_view(m_vector[i]);
  }

 private:
  std::span<char* const> m_vector;
  SplitLine m_split;
  bool m_from_split = false;
};

}  // namespace runtime
