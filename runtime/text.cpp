/*
 * Builds the strings that need more than a plain byte copy: the decimal text of an integer and the
 * join of two strings. Digits are written backwards into a local buffer, two at a time from a
 * table, and handed to `from_bytes`. A join fills one fresh area sized to both counts and is
 * checked against the invariant only once its count is set.
 */
#include "runtime/text.h"

#include <cstring>
#include <limits>

#include "runtime/calls.h"

namespace runtime {
namespace {

void string_invariant(const ANY& object) {
  const auto& s = static_cast<const STRING&>(object);
  invariant_clause("count_within_capacity", 0 <= s.count() && s.count() <= s.capacity());
}

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

}  // namespace

const ClassInfo STRING::class_info{"STRING", {}, &string_invariant};

Own<STRING> STRING::decimal(std::int32_t value) {
  // The longest text, "-2147483648", takes a sign and ten digits.
  char digits[11];
  char* end = digits + sizeof digits;
  char* p = end;
  // The magnitude as unsigned, so that the most negative value has one.
  std::uint32_t magnitude = value < 0 ? 0U - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
  // 12345 writes 45, then 23, and leaves 1 for the single-digit branch below; zero goes straight
  // to that branch.
  while (magnitude >= 100) {
    const char* pair = kDigitPairs + std::size_t{2} * (magnitude % 100);
    magnitude /= 100;
    *--p = pair[1];
    *--p = pair[0];
  }
  if (magnitude >= 10) {
    const char* pair = kDigitPairs + std::size_t{2} * magnitude;
    *--p = pair[1];
    *--p = pair[0];
  } else {
    *--p = static_cast<char>('0' + magnitude);
  }
  if (value < 0) *--p = '-';
  return from_bytes(std::string_view(p, static_cast<std::size_t>(end - p)));
}

Own<STRING> STRING::plus(const STRING* other) const {
  CallRecord call("plus", "STRING");
  require("argument_not_void", [&] { return other != nullptr; });
  Own<STRING> result = make_object<STRING>();
  // Summed as `std::size_t`, so a total beyond 32 bits signed reaches `make_area` whole and is
  // refused there instead of wrapping.
  char* area = result->make_area(static_cast<std::size_t>(m_count) + static_cast<std::size_t>(other->m_count));
  if (m_count != 0) detail::copy_bytes(area, m_area, static_cast<std::size_t>(m_count));
  if (other->m_count != 0) detail::copy_bytes(area + m_count, other->m_area, static_cast<std::size_t>(other->m_count));
  result->m_count = result->m_capacity;
  check_invariant(*result);
  ensure("result_exists", [&] { return result != nullptr; });
  ensure("new_count", [&] { return result->m_count == m_count + other->m_count; });
  return result;
}

}  // namespace runtime
