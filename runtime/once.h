// Results computed once per run.
//
// The first call of a once function records it with the run time, so that
// the final reclamation can find its result, then computes and keeps it;
// every later call yields the kept result. Recording takes a little memory,
// and without it the call raises "No more memory." ("once function
// recording") before the body runs. A once function evaluates its contracts
// only at the call that computes it: it runs them inside the body.
#pragma once

#include <type_traits>
#include <utility>

#include "runtime/objects.h"

namespace runtime {

namespace detail {
class OnceSlot {
 public:
  virtual void forget() noexcept = 0;

 protected:
  ~OnceSlot() = default;
};

// May allocate; raises when it cannot.
void record_once(OnceSlot& slot);

// Forgets every once result, reclaiming the objects, in the order in which
// they were recorded.
void reclaim_once_results() noexcept;
}  // namespace detail

// Holds the result of one once function: an object (kept as Own<T>) or a
// plain value.
template <class T>
class Once final : private detail::OnceSlot {
  static constexpr bool kIsObject = std::is_base_of_v<ANY, T>;
  using Kept = std::conditional_t<kIsObject, Own<T>, T>;

 public:
  // `compute` yields the result; it runs at the first call only.
  template <class Compute>
  decltype(auto) get(Compute&& compute) {
    if (!m_done) [[unlikely]] {
      if (!m_recorded) {
        detail::record_once(*this);
        m_recorded = true;
      }
      m_value = compute();
      m_done = true;
    }
    if constexpr (kIsObject) return static_cast<T&>(*m_value);
    else return static_cast<T>(m_value);
  }

 private:
  void forget() noexcept override {
    m_value = Kept{};
    m_done = false;
    m_recorded = false;
  }

  Kept m_value{};
  bool m_done = false;
  bool m_recorded = false;
};

}  // namespace runtime
