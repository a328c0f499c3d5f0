// Splitting a raw command line into words, in bytes of line per second.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

#include "runtime/words.h"

namespace {

constexpr std::size_t kLineSize = std::size_t{32} * 1024;

// Repeats `piece` up to exactly `kLineSize` bytes. A cut piece can leave
// quoting on at the end, which the splitter must take in its stride too.
std::string line_of(std::string_view piece) {
  std::string line;
  line.reserve(kLineSize + piece.size());
  while (line.size() < kLineSize) line += piece;
  line.resize(kLineSize);
  return line;
}

void split(benchmark::State& state, const std::string& line) {
  for (auto _ : state) {
    (void)_;
    runtime::SplitLine words = runtime::split_command_line(line);
    benchmark::DoNotOptimize(words.bytes.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(line.size()));
}

// Quotes, escaped quotes, runs of backslashes before quotes and elsewhere,
// blanks inside and outside quotes: the slow road at every few bytes.
void BM_split_quotes_and_backslashes(benchmark::State& state) {
  static const std::string line = line_of(R"(a"b c"d \"e\" "f\\"g h\\\"i\" j\\k "" "\\\\" "l m\tn" o\\\\\"p )");
  split(state, line);
}
BENCHMARK(BM_split_quotes_and_backslashes);

// Plain short words separated by single blanks: the common line.
void BM_split_plain_words(benchmark::State& state) {
  static const std::string line = line_of("alpha beta gamma delta w1 w22 w333 ");
  split(state, line);
}
BENCHMARK(BM_split_plain_words);

// One long word without a blank.
void BM_split_one_long_word(benchmark::State& state) {
  static const std::string line = line_of("abcdefghijklmnopqrstuvwxyz0123456789");
  split(state, line);
}
BENCHMARK(BM_split_one_long_word);

}  // namespace
