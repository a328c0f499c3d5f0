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
#include <string_view>

#include "runtime/objects.h"

namespace runtime {

class STRING final : public ANY {
 public:
  static const ClassInfo class_info;
  const ClassInfo& generating_class() const noexcept override { return class_info; }

  STRING() noexcept = default;
  ~STRING() override;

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
  // Gives the new string an area of exactly `capacity` bytes.
  void make_area(std::int64_t capacity);

  char* m_area = nullptr;
  std::int32_t m_count = 0;
  std::int32_t m_capacity = 0;
};

}  // namespace runtime
