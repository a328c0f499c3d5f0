// Hooks for the run time's own tests, and nothing else.
//
// Every hook here only sets what a test asks for: none reads the
// environment, and a run that never calls them behaves as if this header
// did not exist.
#pragma once

#include <cstdint>
#include <limits>

#include "runtime/memory.h"

namespace runtime::testing {

inline constexpr std::uint64_t kNoAllocationFailure = std::numeric_limits<std::uint64_t>::max();

// The `k`-th allocation from now on (k >= 1) fails as if memory were gone;
// the ones after it succeed again.
inline void fail_allocation(std::uint64_t k) noexcept { detail::s_allocations_until_failure = k; }

// No allocation fails; the count of allocations starts afresh.
inline void never_fail_allocation() noexcept { detail::s_allocations_until_failure = kNoAllocationFailure; }

// How many allocations were made since `never_fail_allocation`.
inline std::uint64_t allocations_made() noexcept { return kNoAllocationFailure - detail::s_allocations_until_failure; }

}  // namespace runtime::testing
