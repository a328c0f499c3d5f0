// Contracts and invariants, on small classes of the tests' own.
#include "runtime/contracts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/calls.h"
#include "runtime/objects.h"
#include "runtime/once.h"
#include "runtime/testing.h"
#include "tests/runtime/raising.h"

namespace {

using runtime::ANY;
using runtime::ClassInfo;
using runtime::Failure;
using runtime::Own;

using testing_support::failure_of;

// Where the last exception was raised.
std::string raised_in() {
  // The trace lists the innermost routine first, so its first entry is the routine that was
  // running when the exception was raised. It is empty when no call record was alive at that
  // moment.
  std::vector<std::string> trace = testing_support::last_trace();
  return trace.empty() ? "<outside every routine>" : trace[0];
}

// A small supplier class with a tagged precondition, a tagged postcondition and an untagged
// precondition. Its class info carries no invariant, so a failure seen on it comes from a clause
// of the routine itself.
class COUNTER final : public ANY {
 public:
  static const ClassInfo class_info;
  const ClassInfo& generating_class() const noexcept override { return class_info; }

  // Breaks its own postcondition when asked to.
  void set(int value, bool keep_promise = true) {
    // The record has to stand before the first clause is checked, because the trace of a failing
    // precondition is expected to name COUNTER.set.
    runtime::CallRecord call("set", "COUNTER");
    runtime::require("non_negative", [&] { return value >= 0; });
    // With `keep_promise` false the stored value is one too high: set(3, false) stores 4, and the
    // clause 4 == 3 fails.
    m_value = keep_promise ? value : value + 1;
    runtime::ensure("value_set", [&] { return m_value == value; });
  }

  void set_small(int value) {
    runtime::CallRecord call("set_small", "COUNTER");
    // A null tag marks an untagged clause, and it must stay null in the failure and in the
    // exception record.
    runtime::require(nullptr, [&] { return value < 10; });
    m_value = value;
  }

  int value() const noexcept { return m_value; }

 private:
  int m_value = 0;
};
const ClassInfo COUNTER::class_info{"COUNTER"};

// Its invariant holds only once its creation procedure has run.
class POSITIVE final : public ANY {
 public:
  static const ClassInfo class_info;
  const ClassInfo& generating_class() const noexcept override { return class_info; }
  // Establishes the invariant: before it runs m_value is 0 and the clause 0 > 0 is false.
  void make_one() { m_value = 1; }
  int m_value = 0;
};
// An invariant receives its object as ANY. The cast holds because this function is registered in
// POSITIVE's class info alone, and POSITIVE is final.
void positive_invariant(const ANY& object) {
  runtime::invariant_clause("value_positive", static_cast<const POSITIVE&>(object).m_value > 0);
}
const ClassInfo POSITIVE::class_info{"POSITIVE", {}, &positive_invariant};

TEST(Contracts, FailingPreconditionNamesItsTagAndRoutine) {
  COUNTER counter;
  Failure failure = failure_of([&] { counter.set(-1); });
  EXPECT_STREQ(failure.nature, "Precondition violated.");
  EXPECT_STREQ(failure.tag, "non_negative");
  EXPECT_EQ(raised_in(), "COUNTER.set");
  EXPECT_EQ(counter.value(), 0);  // the body never ran
}

TEST(Contracts, FailingPostconditionNamesItsTagAndRoutine) {
  COUNTER counter;
  // The assignment has happened by the time this clause fails: 4 is stored, and only the
  // comparison with 3 raises.
  Failure failure = failure_of([&] { counter.set(3, false); });
  EXPECT_STREQ(failure.nature, "Postcondition violated.");
  EXPECT_STREQ(failure.tag, "value_set");
  EXPECT_EQ(raised_in(), "COUNTER.set");
}

TEST(Contracts, UntaggedClause) {
  COUNTER counter;
  // The value 10 is the smallest that breaks `value < 10`.
  Failure failure = failure_of([&] { counter.set_small(10); });
  EXPECT_STREQ(failure.nature, "Precondition violated.");
  EXPECT_EQ(failure.tag, nullptr);
  EXPECT_EQ(runtime::detail::last_exception().tag, nullptr);
}

TEST(Contracts, FailingInvariantAfterCreationIsRaisedInTheCreatingRoutine) {
  Failure failure = failure_of([] {
    runtime::CallRecord call("creator", "TEST");
    // The step set here must turn up in row 0 of the exception record, which shows that the row is
    // taken from the creator's own call record.
    call.step(4);
    runtime::create<POSITIVE>();
  });
  EXPECT_STREQ(failure.nature, "Class invariant violated.");
  EXPECT_STREQ(failure.tag, "value_positive");
  EXPECT_EQ(raised_in(), "TEST.creator");
  EXPECT_EQ(runtime::detail::last_exception().rows[0].step, 4);
}

TEST(Contracts, CreateChecksTheInvariantAfterTheCreationProcedureAndMakeObjectNever) {
  // Three ways to make the same object: plain creation leaves m_value at 0 and raises, make_object
  // leaves the same 0 unchecked, and creation through make_one sets 1 before the check.
  EXPECT_THROW(runtime::create<POSITIVE>(), Failure);
  EXPECT_EQ(runtime::make_object<POSITIVE>()->m_value, 0);
  EXPECT_EQ(runtime::create(&POSITIVE::make_one)->m_value, 1);
}

TEST(Contracts, CalleeContractsAreOffInsideAClause) {
  COUNTER counter;
  bool evaluated = false;
  // The clause itself is true, so an exception could come only from the two broken calls inside
  // it. The flag `evaluated` shows that the clause ran at all.
  EXPECT_NO_THROW(runtime::require("probe", [&] {
    counter.set(-1);        // its precondition would fail
    counter.set(2, false);  // and this one its postcondition
    evaluated = true;
    return true;
  }));
  EXPECT_TRUE(evaluated);
  EXPECT_TRUE(runtime::contracts_active());
  EXPECT_THROW(counter.set(-1), Failure);  // and on again afterwards
}

TEST(Contracts, ObjectCreatedInsideAClauseGetsNoInvariantCheck) {
  int made = 0;
  EXPECT_NO_THROW(runtime::ensure("creates", [&] {
    // Outside a clause this creation would raise, since m_value is 0. Adding 1 gives 1, which
    // tells an evaluated clause from the initial 0 of `made`.
    made = runtime::create<POSITIVE>()->m_value + 1;
    return true;
  }));
  EXPECT_EQ(made, 1);
}

TEST(Contracts, AClauseThatRaisesLeavesContractsOn) {
  // The first allocation from here on fails, which is the one inside the clause. The exception
  // then leaves `require` by unwinding, and contracts must be switched on again on that path too.
  runtime::testing::fail_allocation(1);
  Failure failure =
      failure_of([] { runtime::require("allocates", [] { return runtime::make_object<COUNTER>() != nullptr; }); });
  // Allocation is restored before the expectations so that a leftover setting cannot disturb them
  // or a later test.
  runtime::testing::never_fail_allocation();
  EXPECT_STREQ(failure.nature, "No more memory.");
  EXPECT_TRUE(runtime::contracts_active());
}

// A diamond: BOTTOM inherits LEFT and RIGHT, both of which inherit TOP.
std::vector<std::string> s_checked;

// An invariant is registered as a plain function pointer and cannot carry a name with it, so each
// name gets its own instantiation that logs it.
template <const char* Name>
void logging_invariant(const ANY&) {
  s_checked.emplace_back(Name);
}

// Named arrays are needed here because a string literal cannot be a template argument.
constexpr char kTop[] = "TOP";
constexpr char kLeft[] = "LEFT";
constexpr char kRight[] = "RIGHT";
constexpr char kBottom[] = "BOTTOM";
constexpr char kPlain[] = "PLAIN";

// The class infos are built by hand, each listing its direct parents, so the tests can shape an
// inheritance graph without writing real classes for it.
const ClassInfo kTopInfo{kTop, {}, &logging_invariant<kTop>};
const ClassInfo* const kTopOnly[] = {&kTopInfo};
const ClassInfo kLeftInfo{kLeft, kTopOnly, &logging_invariant<kLeft>};
const ClassInfo kRightInfo{kRight, kTopOnly, &logging_invariant<kRight>};
const ClassInfo* const kLeftAndRight[] = {&kLeftInfo, &kRightInfo};
const ClassInfo kBottomInfo{kBottom, kLeftAndRight, &logging_invariant<kBottom>};
// A class with no invariant of its own below one that has.
const ClassInfo* const kBottomOnly[] = {&kBottomInfo};
const ClassInfo kPlainInfo{kPlain, kBottomOnly, nullptr};

// An object that reports any given class info as its own, so that creating it runs the invariants
// of that graph.
template <const ClassInfo* Info>
class Shaped final : public ANY {
 public:
  const ClassInfo& generating_class() const noexcept override { return *Info; }
};

TEST(Invariants, AncestorsFirstEachClassOnce) {
  s_checked.clear();
  runtime::create<Shaped<&kBottomInfo>>();
  // TOP is reached through LEFT and again through RIGHT, yet it is logged once and before both.
  EXPECT_EQ(s_checked, (std::vector<std::string>{"TOP", "LEFT", "RIGHT", "BOTTOM"}));

  s_checked.clear();
  runtime::create<Shaped<&kPlainInfo>>();
  // PLAIN has a null invariant and adds no entry, but its ancestors are still checked.
  EXPECT_EQ(s_checked, (std::vector<std::string>{"TOP", "LEFT", "RIGHT", "BOTTOM"}));

  s_checked.clear();
  runtime::create<Shaped<&kRightInfo>>();
  // LEFT is a sibling and not an ancestor of RIGHT, so it stays out.
  EXPECT_EQ(s_checked, (std::vector<std::string>{"TOP", "RIGHT"}));

  s_checked.clear();
  runtime::make_object<Shaped<&kBottomInfo>>();
  EXPECT_TRUE(s_checked.empty());
}

// A once function whose postcondition compares with what changes later.
int s_source = 0;
// Counts how often the clause is evaluated, so the test can tell a skipped clause from one that
// passed.
int s_postcondition_evaluations = 0;
runtime::Once<int> s_once_value;

// The first call runs the lambda and keeps its result; later calls return that result without
// running the lambda or its postcondition. The value lives as long as the process, so the test
// below has to make the first call.
int once_value() {
  runtime::CallRecord call("once_value", "TEST");
  return s_once_value.get([] {
    int result = s_source;
    runtime::ensure("matches_source", [&] {
      ++s_postcondition_evaluations;
      return result == s_source;
    });
    return result;
  });
}

TEST(OnceContracts, PostconditionOnlyAtTheComputingCall) {
  s_source = 7;
  EXPECT_EQ(once_value(), 7);
  EXPECT_EQ(s_postcondition_evaluations, 1);
  s_source = 8;  // the clause would fail now
  EXPECT_EQ(once_value(), 7);
  EXPECT_EQ(once_value(), 7);
  EXPECT_EQ(s_postcondition_evaluations, 1);
}

}  // namespace
