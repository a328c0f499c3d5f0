// ARGUMENTS: the command-line accessor.
//
// Every accessor reads the same words, the run time's own copy made before
// the root object exists, and shares the once results of `command_name`
// and `argument_count`.
#pragma once

#include <cstdint>

#include "runtime/text.h"
#include "runtime/words.h"

namespace runtime {

class ARGUMENTS final : public ANY {
 public:
  static const ClassInfo class_info;
  const ClassInfo& generating_class() const noexcept override { return class_info; }

  ARGUMENTS() noexcept = default;

  // Word 0 as the command line gives it; the same string at every call.
  STRING& command_name() const;

  // The number of words after word 0.
  std::int32_t argument_count() const;

  // A new string holding word `i`, 0 <= i <= argument_count.
  Own<STRING> argument(std::int32_t i) const;
};

namespace detail {
// Keeps the run time's own copy of `words`. False when there is no memory
// for it. Allocation: one block.
bool keep_words(const CommandWords& words) noexcept;
void release_kept_words() noexcept;
}  // namespace detail

}  // namespace runtime
