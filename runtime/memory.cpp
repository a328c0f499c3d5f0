/*
 * Holds the allocator's slow path: asking the system, giving cached blocks back, and naming what
 * could not be made.
 */
#include "runtime/memory.h"

#include <cstdlib>
#include <limits>

#include "runtime/failure.h"

namespace runtime {
namespace detail {

std::uint64_t s_allocations_until_failure = std::numeric_limits<std::uint64_t>::max();
// Slot 0 stays empty, because size_class answers at least 1.
std::array<FreeBlock*, kSizeClasses> s_free_lists{};

void* allocate_from_system(std::size_t bytes) noexcept {
  if (void* block = std::malloc(bytes)) return block;
  // The cached blocks may be the memory the system lacks, so they go back before the one retry.
  release_cached_memory();
  return std::malloc(bytes);
}

void free_to_system(void* block) noexcept { std::free(block); }

void raise_no_memory(Allocation what) { raise(nature::no_more_memory, allocation_tag(what)); }

}  // namespace detail

void release_cached_memory() noexcept {
  for (detail::FreeBlock*& list : detail::s_free_lists) {
    while (list != nullptr) {
      // The link lies inside the block, so it is read before the block is freed.
      detail::FreeBlock* next = list->next;
      std::free(list);
      list = next;
    }
  }
}

const char* allocation_tag(Allocation what) noexcept {
  switch (what) {
    case Allocation::object: return "object allocation";
    case Allocation::special: return "Special allocation";
    case Allocation::once_recording: return "once function recording";
  }
  return "object allocation";
}

}  // namespace runtime
