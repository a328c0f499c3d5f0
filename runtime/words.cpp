#include "runtime/words.h"

#include <array>
#include <bit>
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
  for (int c = 0; c < 256; ++c) plain[static_cast<std::size_t>(c)] = c != ' ' && c != '\t' && c != '"' && c != '\\';
  return plain;
}();

// High bit set in each byte of `v` that equals `byte`, exactly (no
// borrow between bytes).
constexpr std::uint64_t bytes_equal(std::uint64_t v, unsigned char byte) noexcept {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kLows = 0x7F7F7F7F7F7F7F7F;
  std::uint64_t x = v ^ (kOnes * byte);
  return ~(((x & kLows) + kLows) | x | kLows);
}

// Copies the bytes of a word up to the next blank, quote or backslash, and
// returns where it stopped. Eight bytes go at a time: the eight are stored
// whole and `out` moves on by the plain ones among them, which is safe
// because the words never take more room than the line they come from.
const char* copy_plain(const char* p, const char* end, char*& out) noexcept {
  while (end - p >= 8) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    std::memcpy(out, &v, 8);
    // A blank (0x20) and a quote (0x22) differ only in bit 1: one test finds both.
    constexpr std::uint64_t kBit1 = 0x0202020202020202;
    std::uint64_t special = bytes_equal(v | kBit1, '"') | bytes_equal(v, '\t') | bytes_equal(v, '\\');
    if (special != 0) {
      // The first special byte is the lowest in memory.
      int first = std::endian::native == std::endian::little ? std::countr_zero(special) : std::countl_zero(special);
      auto plain = static_cast<std::size_t>(first / 8);
      out += plain;
      return p + plain;
    }
    out += 8;
    p += 8;
  }
  while (p != end && kPlain[static_cast<unsigned char>(*p)]) *out++ = *p++;
  return p;
}

// Writes `count` backslashes, eight at a time; most runs are short.
void put_backslashes(char*& out, std::size_t count) noexcept {
  constexpr std::uint64_t kEight = 0x5C5C5C5C5C5C5C5C;
  while (count >= 8) {
    std::memcpy(out, &kEight, 8);
    out += 8;
    count -= 8;
  }
  for (; count != 0; --count) *out++ = '\\';
}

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
    while (true) {
      p = copy_plain(p, end, out);
      if (p == end) break;

      char c = *p;
      if (c == '\\') {
        const char* run = p;
        while (p != end && *p == '\\') ++p;
        auto backslashes = static_cast<std::size_t>(p - run);
        if (p != end && *p == '"') {
          // Halved before a quote; an odd one out makes the quote a character.
          put_backslashes(out, backslashes / 2);
          if (backslashes % 2 == 1) *out++ = '"';
          else quoted = !quoted;
          ++p;
        } else {
          put_backslashes(out, backslashes);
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
