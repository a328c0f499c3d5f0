/*
 * Keeps one packed copy of the command-line words and hands them out as strings. keep_words must
 * have succeeded before an accessor runs, since the accessors read through s_words. command_name
 * and argument_count go through the two once objects, while argument builds a new string at each
 * call.
 */
#include "runtime/arguments.h"

#include <cstring>
#include <limits>

#include "runtime/calls.h"
#include "runtime/once.h"

namespace runtime {
namespace {

// One block: the word count, the end offset of each word, then the bytes of
// all words back to back. Four bytes a word keeps a long command line small.
struct KeptWords {
  std::uint32_t count;
  std::size_t block_size;
  // std::uint32_t ends[count]; char bytes[];
  const std::uint32_t* ends() const noexcept { return reinterpret_cast<const std::uint32_t*>(this + 1); }
  const char* bytes() const noexcept { return reinterpret_cast<const char*>(ends() + count); }
  std::string_view word(std::size_t i) const noexcept {
    // A word begins where the one before it ends: for ab, an empty word and c the ends are 2, 2
    // and 3, so word 2 is the one byte at offset 2.
    std::uint32_t begin = i == 0 ? 0 : ends()[i - 1];
    return {bytes() + begin, ends()[i] - begin};
  }
};

KeptWords* s_words = nullptr;

const KeptWords& kept() noexcept { return *s_words; }

Once<STRING> s_command_name;
Once<std::int32_t> s_argument_count;

}  // namespace

const ClassInfo ARGUMENTS::class_info{"ARGUMENTS"};

namespace detail {

bool keep_words(const CommandWords& words) noexcept {
  std::size_t count = words.count();
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < count; ++i) bytes += words[i].size();
  // The first limit keeps the count within argument_count's signed result, the second keeps the
  // end offsets within 32 bits; beyond either, nothing is allocated.
  if (count > std::numeric_limits<std::int32_t>::max() || bytes > std::numeric_limits<std::uint32_t>::max())
    return false;
  std::size_t block_size = sizeof(KeptWords) + count * sizeof(std::uint32_t) + bytes;
  void* block = try_allocate(block_size);
  if (block == nullptr) return false;

  auto* kept_words = new (block) KeptWords{static_cast<std::uint32_t>(count), block_size};
  auto* ends = reinterpret_cast<std::uint32_t*>(kept_words + 1);
  char* out = reinterpret_cast<char*>(ends + count);
  std::uint32_t end = 0;
  for (std::size_t i = 0; i < count; ++i) {
    std::string_view word = words[i];
    // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (!word.empty()) std::memcpy(out + end, word.data(), word.size());
    end += static_cast<std::uint32_t>(word.size());
    ends[i] = end;
  }
  s_words = kept_words;
  return true;
}

void release_kept_words() noexcept {
  if (s_words == nullptr) return;
  deallocate(s_words, s_words->block_size);
  s_words = nullptr;
}

}  // namespace detail

STRING& ARGUMENTS::command_name() const {
  CallRecord call("command_name", "ARGUMENTS");
  return s_command_name.get([&] {
    Own<STRING> name = STRING::from_bytes(kept().word(0));
    // argument(0) runs inside the assertion here, so its own preconditions are not evaluated.
    ensure("definition", [&] { return name->is_equal(*argument(0)); });
    return name;
  });
}

std::int32_t ARGUMENTS::argument_count() const {
  CallRecord call("argument_count", "ARGUMENTS");
  return s_argument_count.get([] {
    // Word 0 is not counted; no words at all would give -1 and fail the postcondition below.
    auto count = static_cast<std::int32_t>(kept().count) - 1;
    ensure(nullptr, [&] { return count >= 0; });
    return count;
  });
}

Own<STRING> ARGUMENTS::argument(std::int32_t i) const {
  CallRecord call("argument", "ARGUMENTS");
  require("index_large_enough", [&] { return i >= 0; });
  require("index_small_enough", [&] { return i <= argument_count(); });
  return STRING::from_bytes(kept().word(static_cast<std::size_t>(i)));
}

}  // namespace runtime
