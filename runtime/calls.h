// Call records: which routine runs on which object, and at which step.
//
// A record lives in the C++ frame of the routine it describes and links
// itself to the record of its caller, so keeping them needs no memory of
// the run time's own and can never run out. Entering a routine and setting
// a step are the points between the run time's operations where a pending
// console interrupt is raised.
#pragma once

#include "runtime/os/os.h"

namespace runtime {

namespace detail {
// Raises the pending interrupt as an exception of the running routine.
[[noreturn]] void raise_pending_interrupt();

inline void poll_interrupt() {
  if (os::interrupt_pending()) [[unlikely]]
    raise_pending_interrupt();
}
}  // namespace detail

class CallRecord {
 public:
  // The interrupt poll comes first, so an interrupt that was waiting is
  // raised in the caller, at the caller's step.
  CallRecord(const char* routine, const char* class_name)
      : m_routine(routine), m_class(class_name), m_caller(s_innermost) {
    detail::poll_interrupt();
    s_innermost = this;
  }
  ~CallRecord() { s_innermost = m_caller; }
  CallRecord(const CallRecord&) = delete;
  CallRecord& operator=(const CallRecord&) = delete;

  void step(int number) {
    m_step = number;
    detail::poll_interrupt();
  }

  const char* routine() const noexcept { return m_routine; }
  const char* class_name() const noexcept { return m_class; }
  int current_step() const noexcept { return m_step; }
  const CallRecord* caller() const noexcept { return m_caller; }

  static const CallRecord* innermost() noexcept { return s_innermost; }

 private:
  const char* m_routine;
  const char* m_class;
  int m_step = 0;
  const CallRecord* m_caller;
  static inline const CallRecord* s_innermost = nullptr;
};

}  // namespace runtime
