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

}  // namespace

const ClassInfo STRING::class_info{"STRING", {}, &string_invariant};

STRING::~STRING() { deallocate(m_area, static_cast<std::size_t>(m_capacity)); }

void STRING::make_area(std::int64_t capacity) {
  // An area beyond what a count can say cannot be had, like one beyond memory.
  if (capacity > std::numeric_limits<std::int32_t>::max()) [[unlikely]]
    raise(nature::no_more_memory, allocation_tag(Allocation::special));
  if (capacity > 0) m_area = static_cast<char*>(allocate(static_cast<std::size_t>(capacity), Allocation::special));
  m_capacity = static_cast<std::int32_t>(capacity);
}

Own<STRING> STRING::from_bytes(std::string_view bytes) {
  Own<STRING> s = make_object<STRING>();
  s->make_area(static_cast<std::int64_t>(bytes.size()));
  if (!bytes.empty()) std::memcpy(s->m_area, bytes.data(), bytes.size());
  s->m_count = s->m_capacity;
  return s;
}

Own<STRING> STRING::decimal(std::int32_t value) {
  char digits[11];
  char* end = digits + sizeof digits;
  char* p = end;
  // Work on the magnitude in 64 bits so that the most negative value has one.
  std::int64_t magnitude = value < 0 ? -static_cast<std::int64_t>(value) : value;
  do {
    *--p = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) *--p = '-';
  return from_bytes(std::string_view(p, static_cast<std::size_t>(end - p)));
}

Own<STRING> STRING::plus(const STRING* other) const {
  CallRecord call("plus", "STRING");
  require("argument_not_void", [&] { return other != nullptr; });
  Own<STRING> result = make_object<STRING>();
  result->make_area(static_cast<std::int64_t>(m_count) + other->m_count);
  if (m_count != 0) std::memcpy(result->m_area, m_area, static_cast<std::size_t>(m_count));
  if (other->m_count != 0) std::memcpy(result->m_area + m_count, other->m_area, static_cast<std::size_t>(other->m_count));
  result->m_count = result->m_capacity;
  check_invariant(*result);
  ensure("result_exists", [&] { return result != nullptr; });
  ensure("new_count", [&] { return result->m_count == m_count + other->m_count; });
  return result;
}

}  // namespace runtime
