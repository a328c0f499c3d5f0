#include "runtime/words.h"

#include <array>
#include <cstring>

namespace runtime {
namespace {

// A tail that some launchers append and that is no part of the command:
// blank, quote, '?', twelve bytes, '?', quote.
constexpr std::size_t kTailLength = 17;

bool ends_with_launcher_tail(std::string_view line) noexcept {
  if (line.size() < kTailLength) return false;
  std::string_view tail = line.substr(line.size() - kTailLength);
  return tail[0] == ' ' && tail[1] == '"' && tail[2] == '?' && tail[15] == '?' && tail[16] == '"';
}

bool is_blank(char c) noexcept { return c == ' ' || c == '\t'; }

// Bytes that need no thought: neither a blank, a quote nor a backslash.
constexpr std::array<bool, 256> kPlain = [] {
  std::array<bool, 256> plain{};
  for (int c = 0; c < 256; ++c) plain[c] = c != ' ' && c != '\t' && c != '"' && c != '\\';
  return plain;
}();

}  // namespace

SplitLine split_command_line(std::string_view line) {
  if (ends_with_launcher_tail(line)) line.remove_suffix(kTailLength);

  SplitLine words;
  // No word is longer than the line, so the area never grows while we write.
  words.bytes.resize(line.size());
  char* out = words.bytes.data();
  char* const area = out;
  const char* p = line.data();
  const char* const end = p + line.size();

  while (true) {
    while (p != end && is_blank(*p)) ++p;
    if (p == end) break;

    bool quoted = false;
    while (p != end) {
      const char* plain = p;
      while (p != end && kPlain[static_cast<unsigned char>(*p)]) ++p;
      std::memcpy(out, plain, static_cast<std::size_t>(p - plain));
      out += p - plain;
      if (p == end) break;

      char c = *p;
      if (c == '\\') {
        const char* run = p;
        while (p != end && *p == '\\') ++p;
        std::size_t backslashes = static_cast<std::size_t>(p - run);
        if (p != end && *p == '"') {
          std::memset(out, '\\', backslashes / 2);
          out += backslashes / 2;
          if (backslashes % 2 == 1) *out++ = '"';
          else quoted = !quoted;
          ++p;
        } else {
          std::memset(out, '\\', backslashes);
          out += backslashes;
        }
      } else if (c == '"') {
        quoted = !quoted;
        ++p;
      } else if (quoted) {  // a blank inside quotes
        *out++ = c;
        ++p;
      } else {
        break;
      }
    }
    words.ends.push_back(static_cast<std::uint32_t>(out - area));
  }
  words.bytes.resize(static_cast<std::size_t>(out - area));
  return words;
}

}  // namespace runtime
