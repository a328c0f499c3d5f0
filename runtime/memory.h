// The run time's allocator: every object and every string's character area
// of a run comes from here.
//
// Freed blocks are kept on per-size free lists, because a run makes and
// drops the same few sizes over and over; a request the lists cannot serve
// goes to the system. When the system has nothing left, the lists are given
// back and the request tried once more; after that the request raises
// "No more memory." with the tag of what was being made.
#pragma once

#include <cstddef>
#include <cstdint>

namespace runtime {

enum class Allocation {
  object,          // "object allocation"
  special,         // "Special allocation": a string's character area
  once_recording,  // "once function recording": keeping a once result
};

// May allocate. Raises "No more memory." when even reclaiming leaves no room.
void* allocate(std::size_t bytes, Allocation what);

// As `allocate`, but answers null instead of raising.
void* try_allocate(std::size_t bytes) noexcept;

// `bytes` must be what the block was allocated with.
void deallocate(void* block, std::size_t bytes) noexcept;

// Gives every cached block back to the system.
void release_cached_memory() noexcept;

const char* allocation_tag(Allocation what) noexcept;

namespace detail {
// Allocations left before the next one fails as if memory were gone. Only
// tests lower it (runtime/testing.h); a run never counts down that far.
extern std::uint64_t s_allocations_until_failure;
}  // namespace detail

}  // namespace runtime
