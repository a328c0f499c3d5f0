// The run time's allocator: every object and every string's character area
// of a run comes from here.
//
// Freed blocks are kept on per-size free lists, because a run makes and
// drops the same few sizes over and over; a request the lists cannot serve
// goes to the system. When the system has nothing left, the lists are given
// back and the request tried once more; after that the request raises
// "No more memory." with the tag of what was being made.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace runtime {

enum class Allocation {
  object,          // "object allocation"
  special,         // "Special allocation": a string's character area
  once_recording,  // "once function recording": keeping a once result
};

const char* allocation_tag(Allocation what) noexcept;

// Gives every cached block back to the system.
void release_cached_memory() noexcept;

namespace detail {

// Allocations left before the next one fails as if memory were gone. Only
// tests lower it (runtime/testing.h); a run never counts down that far.
extern std::uint64_t s_allocations_until_failure;

inline constexpr std::size_t kGranule = 16;
inline constexpr std::size_t kSizeClasses = 32;  // cached blocks up to 512 bytes

struct FreeBlock {
  FreeBlock* next;
};
extern std::array<FreeBlock*, kSizeClasses> s_free_lists;

// Class 0 (empty requests) shares the blocks of class 1.
inline std::size_t size_class(std::size_t bytes) noexcept {
  return bytes <= kGranule ? 1 : (bytes + kGranule - 1) / kGranule;
}

void* allocate_from_system(std::size_t bytes) noexcept;
void free_to_system(void* block) noexcept;
[[noreturn]] void raise_no_memory(Allocation what);

}  // namespace detail

// As `allocate`, but answers null instead of raising.
inline void* try_allocate(std::size_t bytes) noexcept {
  if (--detail::s_allocations_until_failure == 0) [[unlikely]]
    return nullptr;
  std::size_t cls = detail::size_class(bytes);
  if (cls < detail::kSizeClasses) {
    if (detail::FreeBlock* block = detail::s_free_lists[cls]) [[likely]] {
      detail::s_free_lists[cls] = block->next;
      return block;
    }
    return detail::allocate_from_system(cls * detail::kGranule);
  }
  return detail::allocate_from_system(bytes);
}

// May allocate. Raises "No more memory." when even reclaiming leaves no room.
inline void* allocate(std::size_t bytes, Allocation what) {
  void* block = try_allocate(bytes);
  if (block == nullptr) [[unlikely]]
    detail::raise_no_memory(what);
  return block;
}

// `bytes` must be what the block was allocated with.
inline void deallocate(void* block, std::size_t bytes) noexcept {
  if (block == nullptr) return;
  std::size_t cls = detail::size_class(bytes);
  if (cls < detail::kSizeClasses) {
    auto* free_block = static_cast<detail::FreeBlock*>(block);
    free_block->next = detail::s_free_lists[cls];
    detail::s_free_lists[cls] = free_block;
    return;
  }
  detail::free_to_system(block);
}

}  // namespace runtime
