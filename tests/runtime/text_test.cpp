/*
 * Checks how run-time strings are made and joined. Each way of making one (from a number, a
 * literal or raw bytes) is compared by content, and in several tests by count and capacity as
 * well, since a string's area is expected to fit its text exactly. Joining must give a new string
 * and leave both operands as they were. The failure cases cover a void argument and an area that
 * cannot be allocated.
 */
#include "runtime/text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "runtime/failure.h"
#include "runtime/testing.h"
#include "tests/runtime/raising.h"

namespace {

using runtime::Own;
using runtime::STRING;

TEST(StringDecimal, PlainDigitsAndASignOnlyWhenNegative) {
  struct Case {
    std::int32_t value;
    const char* text;
  };
  // The values 9 and 10 sit on either side of the step to two digits. The smallest 32-bit value
  // has no positive counterpart in its type, so negating it in 32 bits would overflow.
  const Case cases[] = {{0, "0"},
                        {9, "9"},
                        {10, "10"},
                        {-1, "-1"},
                        {std::numeric_limits<std::int32_t>::min(), "-2147483648"},
                        {std::numeric_limits<std::int32_t>::max(), "2147483647"}};
  for (const Case& c : cases) {
    Own<STRING> s = STRING::decimal(c.value);
    EXPECT_EQ(s->view(), c.text) << c.value;
    // Count equal to capacity means that no spare room was allocated, for the sign as for the
    // digits.
    EXPECT_EQ(s->count(), s->capacity()) << c.value;
  }
}

TEST(StringPlus, HoldsBothInOrderWithExactlyTheirSizeAndLeavesThemAlone) {
  Own<STRING> left = STRING::literal("argument ");
  Own<STRING> right = STRING::decimal(42);
  Own<STRING> joined = left->plus(right.get());
  EXPECT_EQ(joined->view(), "argument 42");
  // Nine bytes of "argument " and two of "42" make 11, with no byte for a terminator in count or
  // capacity.
  EXPECT_EQ(joined->count(), 11);
  EXPECT_EQ(joined->capacity(), 11);
  EXPECT_EQ(left->view(), "argument ");
  EXPECT_EQ(left->count(), 9);
  EXPECT_EQ(left->capacity(), 9);
  EXPECT_EQ(right->view(), "42");
  EXPECT_EQ(right->capacity(), 2);
}

TEST(StringPlus, EmptyOperands) {
  Own<STRING> empty = STRING::literal("");
  Own<STRING> word = STRING::from_bytes("cmd");
  EXPECT_EQ(empty->count(), 0);
  EXPECT_EQ(empty->view(), "");
  EXPECT_EQ(empty->plus(word.get())->view(), "cmd");
  EXPECT_EQ(word->plus(empty.get())->view(), "cmd");
  // Joining two empty strings still gives a real object, with an area of size 0.
  Own<STRING> both = empty->plus(empty.get());
  EXPECT_EQ(both->count(), 0);
  EXPECT_EQ(both->capacity(), 0);
}

TEST(StringPlus, BytesAreCopiedUnchanged) {
  // The explicit length keeps the leading NUL, and the bytes above 127 and the line break must
  // pass without translation.
  const std::string bytes("\0\x80\xff\r\n", 5);
  Own<STRING> word = STRING::from_bytes(bytes);
  EXPECT_EQ(STRING::literal(": ")->plus(word.get())->view(), ": " + bytes);
}

TEST(StringPlus, AVoidArgumentBreaksItsPrecondition) {
  Own<STRING> left = STRING::literal("a");
  runtime::Failure failure = testing_support::failure_of([&] { left->plus(nullptr); });
  EXPECT_STREQ(failure.nature, runtime::nature::precondition);
  EXPECT_STREQ(failure.tag, "argument_not_void");
  // The test opens no call record of its own, so the failing routine is the only entry in the
  // trace.
  EXPECT_EQ(testing_support::last_trace(), std::vector<std::string>{"STRING.plus"});
}

TEST(StringLiteral, MadeAfreshAtEveryEvaluation) {
  auto make = [] { return STRING::literal("command name: "); };
  Own<STRING> first = make();
  Own<STRING> second = make();
  // Both strings are alive here, so different addresses prove separate objects and separate areas,
  // although the contents are equal.
  EXPECT_NE(first.get(), second.get());
  EXPECT_NE(first->view().data(), second->view().data());
  EXPECT_TRUE(first->is_equal(*second));
}

TEST(StringArea, ExhaustedAreaIsASpecialAllocation) {
  runtime::testing::fail_allocation(2);  // the object comes first, then its area
  runtime::Failure failure = testing_support::failure_of([] { STRING::from_bytes("cmd"); });
  runtime::testing::never_fail_allocation();
  EXPECT_STREQ(failure.nature, runtime::nature::no_more_memory);
  // This tag shows that the second allocation failed, the area, and not the object before it.
  EXPECT_STREQ(failure.tag, "Special allocation");
}

}  // namespace
