// STRING: text of 8-bit characters, with its count and the capacity of its
// character area.
//
// The object and its character area are two allocations of the run time:
// an exhausted area is "Special allocation", an exhausted object "object
// allocation". Strings the run time makes by itself (literals, the decimal
// text of an integer, words of the command line) get no invariant check;
// a join is a creation instruction and gets one.
#pragma once

#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>

#include "runtime/objects.h"

namespace runtime {

namespace detail {
template <class Word>
inline void copy_overlapping(char* to, const char* from, std::size_t count) noexcept {
  Word head;
  Word tail;
  std::memcpy(&head, from, sizeof head);
  std::memcpy(&tail, from + count - sizeof tail, sizeof tail);
  std::memcpy(to, &head, sizeof head);
  std::memcpy(to + count - sizeof tail, &tail, sizeof tail);
}

// The pieces of a report line are mostly a few bytes long; copying those
// with two overlapping moves is much cheaper than a call to memcpy.
inline void copy_bytes(char* to, const char* from, std::size_t count) noexcept {
  if (count > 16) {
    std::memcpy(to, from, count);
  } else if (count >= 8) {
    copy_overlapping<std::uint64_t>(to, from, count);
  } else if (count >= 4) {
    copy_overlapping<std::uint32_t>(to, from, count);
  } else {
    for (std::size_t i = 0; i < count; ++i) to[i] = from[i];
  }
}
}  // namespace detail

class STRING final : public ANY {
 public:
  static const ClassInfo class_info;
  const ClassInfo& generating_class() const noexcept override { return class_info; }

  STRING() noexcept = default;
  ~STRING() override { deallocate(m_area, static_cast<std::size_t>(m_capacity)); }

  // A new string holding `bytes`, made by the run time itself.
  static Own<STRING> from_bytes(std::string_view bytes);

  // A literal, made afresh at every evaluation.
  template <std::size_t N>
  static Own<STRING> literal(const char (&text)[N]) {
    return from_bytes(std::string_view(text, N - 1));
  }

  // The decimal text of a 32-bit signed integer: digits, a minus sign when
  // negative, nothing else.
  static Own<STRING> decimal(std::int32_t value);

  std::int32_t count() const noexcept { return m_count; }
  std::int32_t capacity() const noexcept { return m_capacity; }
  std::string_view view() const noexcept { return {m_area, static_cast<std::size_t>(m_count)}; }

  // Same count and same characters.
  bool is_equal(const STRING& other) const noexcept { return view() == other.view(); }

  // Infix "+": a new string of exactly the summed capacity holding this
  // string's characters followed by `other`'s. Neither operand changes.
  Own<STRING> plus(const STRING* other) const;

 private:
  // Gives the new string an area of exactly `capacity` bytes; null when 0.
  char* make_area(std::size_t capacity);

  char* m_area = nullptr;
  std::int32_t m_count = 0;
  std::int32_t m_capacity = 0;
};

// Strings are made for every piece of every line, so making one is inline.
inline char* STRING::make_area(std::size_t capacity) {
  // An area beyond what a count can say cannot be had, like one beyond memory.
  if (capacity > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) [[unlikely]]
    detail::raise_no_memory(Allocation::special);
  if (capacity > 0) m_area = static_cast<char*>(allocate(capacity, Allocation::special));
  m_capacity = static_cast<std::int32_t>(capacity);
  return m_area;
}

inline Own<STRING> STRING::from_bytes(std::string_view bytes) {
  Own<STRING> s = make_object<STRING>();
  char* area = s->make_area(bytes.size());
  if (!bytes.empty()) detail::copy_bytes(area, bytes.data(), bytes.size());
  s->m_count = s->m_capacity;
  return s;
}

}  // namespace runtime
