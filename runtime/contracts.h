// Contracts: preconditions, postconditions and invariant clauses, evaluated
// at every call; nothing turns them off.
//
// While a clause is being evaluated, the contracts of the routines it calls
// are not, and objects created meanwhile get no invariant check: an
// assertion looks at the state, it does not start new checks of its own.
#pragma once

#include "runtime/failure.h"

namespace runtime {

namespace detail {
inline int s_assertion_depth = 0;

class AssertionScope {
 public:
  AssertionScope() noexcept { ++s_assertion_depth; }
  ~AssertionScope() { --s_assertion_depth; }
  AssertionScope(const AssertionScope&) = delete;
  AssertionScope& operator=(const AssertionScope&) = delete;
};

template <class Clause>
void check(const char* nature, const char* tag, Clause&& clause) {
  bool holds;
  {
    AssertionScope scope;
    holds = clause();
  }
  if (!holds) [[unlikely]]
    raise(nature, tag);
}
}  // namespace detail

// False while an assertion is being evaluated.
inline bool contracts_active() noexcept { return detail::s_assertion_depth == 0; }

// `tag` may be null for an untagged clause.
template <class Clause>
void require(const char* tag, Clause&& clause) {
  if (contracts_active()) detail::check(nature::precondition, tag, clause);
}

template <class Clause>
void ensure(const char* tag, Clause&& clause) {
  if (contracts_active()) detail::check(nature::postcondition, tag, clause);
}

// For the body of a class's invariant function, which the check below
// already runs as an assertion.
inline void invariant_clause(const char* tag, bool holds) {
  if (!holds) [[unlikely]]
    raise(nature::invariant, tag);
}

}  // namespace runtime
