#include "runtime/objects.h"

#include <array>

namespace runtime {
namespace {

// The classes already checked for one object. The class graphs of a run
// are small; one deeper than this is the run time running out of room for
// its own bookkeeping.
constexpr std::size_t kMaxAncestors = 64;

class InvariantWalk {
 public:
  explicit InvariantWalk(const ANY& object) noexcept : m_object(object) {}

  void visit(const ClassInfo& info) {
    for (const ClassInfo* done : std::span(m_done.data(), m_count))
      if (done == &info) return;
    if (m_count == kMaxAncestors) raise(nature::out_of_memory, "invariant check");
    m_done[m_count++] = &info;
    for (const ClassInfo* parent : info.parents) visit(*parent);
    if (info.invariant != nullptr) info.invariant(m_object);
  }

 private:
  const ANY& m_object;
  std::array<const ClassInfo*, kMaxAncestors> m_done{};
  std::size_t m_count = 0;
};

}  // namespace

namespace detail {
void check_invariant_of_class(const ANY& object, const ClassInfo& info) {
  AssertionScope scope;
  InvariantWalk(object).visit(info);
}
}  // namespace detail

}  // namespace runtime
