// One word's line as the report builds it, without its writes: the seven
// strings and three joins of a line, with their contracts and the checks of
// the joins' invariants, inside the writer's call record.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/arguments.h"
#include "runtime/calls.h"
#include "runtime/once.h"
#include "runtime/output.h"

namespace {

using runtime::ARGUMENTS;
using runtime::Own;
using runtime::STRING;

// Keeps `count` words of `word_size` bytes as the run time's words for the
// length of one benchmark.
class KeptWords {
 public:
  KeptWords(std::int32_t count, std::size_t word_size) {
    for (std::int32_t i = 0; i < count; ++i) m_storage.push_back(std::string(word_size, 'w') + std::to_string(i));
    for (std::string& word : m_storage) m_vector.push_back(word.data());
    m_kept = runtime::detail::keep_words(runtime::CommandWords(m_vector));
  }
  ~KeptWords() {
    runtime::detail::reclaim_once_results();
    runtime::detail::release_kept_words();
  }
  KeptWords(const KeptWords&) = delete;
  KeptWords& operator=(const KeptWords&) = delete;

  bool kept() const noexcept { return m_kept; }

 private:
  std::vector<std::string> m_storage;
  std::vector<char*> m_vector;
  bool m_kept = false;
};

void BM_word_line(benchmark::State& state) {
  constexpr std::int32_t kWords = 1000;
  KeptWords words(kWords, static_cast<std::size_t>(state.range(0)));
  if (!words.kept()) {
    state.SkipWithError("no memory for the words");
    return;
  }
  runtime::CallRecord call("print_arguments", "QUORVELL");
  Own<ARGUMENTS> args = runtime::create<ARGUMENTS>();
  std::int32_t i = 0;
  std::int64_t bytes = 0;
  for (auto _ : state) {
    (void)_;
    call.step(6);
    runtime::STD_FILES& files = args->io();
    benchmark::DoNotOptimize(&files);
    Own<STRING> label = STRING::literal("argument ");
    Own<STRING> number = STRING::decimal(i);
    Own<STRING> numbered = label->plus(number.get());
    Own<STRING> separator = STRING::literal(": ");
    Own<STRING> prefix = numbered->plus(separator.get());
    Own<STRING> word = args->argument(i);
    Own<STRING> line = prefix->plus(word.get());
    benchmark::DoNotOptimize(line->view().data());
    bytes += line->count();
    call.step(8);
    i = i + 1 < args->argument_count() ? i + 1 : 0;
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_word_line)->Arg(4)->Arg(64)->Arg(4096);

}  // namespace
