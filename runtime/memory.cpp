#include "runtime/memory.h"

#include <array>
#include <cstdlib>
#include <limits>

#include "runtime/failure.h"

namespace runtime {
namespace detail {
std::uint64_t s_allocations_until_failure = std::numeric_limits<std::uint64_t>::max();
}  // namespace detail

namespace {

constexpr std::size_t kGranule = 16;
constexpr std::size_t kSizeClasses = 32;  // cached blocks up to 512 bytes

struct FreeBlock {
  FreeBlock* next;
};

std::array<FreeBlock*, kSizeClasses> s_free_lists{};

std::size_t size_class(std::size_t bytes) noexcept { return (bytes + kGranule - 1) / kGranule; }

bool simulated_exhaustion() noexcept { return --detail::s_allocations_until_failure == 0; }

void* allocate_from_system(std::size_t bytes) noexcept {
  if (void* block = std::malloc(bytes)) return block;
  release_cached_memory();
  return std::malloc(bytes);
}

}  // namespace

void* try_allocate(std::size_t bytes) noexcept {
  if (simulated_exhaustion()) [[unlikely]] return nullptr;
  std::size_t cls = size_class(bytes == 0 ? 1 : bytes);
  if (cls < kSizeClasses) {
    if (FreeBlock* block = s_free_lists[cls]) {
      s_free_lists[cls] = block->next;
      return block;
    }
    return allocate_from_system(cls * kGranule);
  }
  return allocate_from_system(bytes);
}

void* allocate(std::size_t bytes, Allocation what) {
  void* block = try_allocate(bytes);
  if (block == nullptr) [[unlikely]] raise(nature::no_more_memory, allocation_tag(what));
  return block;
}

void deallocate(void* block, std::size_t bytes) noexcept {
  if (block == nullptr) return;
  std::size_t cls = size_class(bytes == 0 ? 1 : bytes);
  if (cls < kSizeClasses) {
    auto* free_block = static_cast<FreeBlock*>(block);
    free_block->next = s_free_lists[cls];
    s_free_lists[cls] = free_block;
    return;
  }
  std::free(block);
}

void release_cached_memory() noexcept {
  for (FreeBlock*& list : s_free_lists) {
    while (list != nullptr) {
      FreeBlock* next = list->next;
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
