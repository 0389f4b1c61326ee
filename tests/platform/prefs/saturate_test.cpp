/*
 * Runs saturating addition and subtraction over one table of operand pairs around the int limits,
 * then repeats one addition at compile time.
 */
#include "platform/prefs/saturate.h"

#include <gtest/gtest.h>

#include <climits>

namespace ho {
namespace {

struct SaturateCase {
    int a;
    int b;
    int sum;
    int difference;
};

TEST(Saturate, ClampsAtTheLimitsInsteadOfWrapping) {
    // INT_MIN as b is the delicate case: 0 - INT_MIN is one too large and clamps, while -1 -
    // INT_MIN is exactly INT_MAX.
    const SaturateCase cases[] = {
        {2, 3, 5, -1},
        {INT_MAX, 1, INT_MAX, INT_MAX - 1},
        {INT_MAX, INT_MAX, INT_MAX, 0},
        {INT_MIN, -1, INT_MIN, INT_MIN + 1},
        {INT_MIN, INT_MIN, INT_MIN, 0},
        {INT_MIN, 1, INT_MIN + 1, INT_MIN},
        {INT_MAX, -1, INT_MAX - 1, INT_MAX},
        {0, INT_MIN, INT_MIN, INT_MAX},  // -INT_MIN does not fit
        {-1, INT_MIN, INT_MIN, INT_MAX},
        {INT_MAX, INT_MIN, -1, INT_MAX},
        {INT_MIN, INT_MAX, -1, INT_MIN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " and " << c.b);
        EXPECT_EQ(saturating_add(c.a, c.b), c.sum);
        EXPECT_EQ(saturating_sub(c.a, c.b), c.difference);
    }
}

// Signed overflow is not allowed in a constant expression, so adding first and checking afterwards
// would not compile.
static_assert(saturating_add(INT_MAX, 1) == INT_MAX, "usable in constant expressions");

}  // namespace
}  // namespace ho
