// The generator, the remainder mapping of RandomBelow and the busy-wait's count.

#include "SyntheticArt.h"

#include "rain/Renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bitset>
#include <ostream>
#include <vector>

namespace {

// One call of RandomBelow with scripted raw values. Draws is checked beside the result because a 0
// can come from a remainder or from an N of 0, and only the first uses up a value.
struct BelowCase {
    std::int32_t N;
    std::vector<std::int32_t> Values; // what the generator holds
    std::int32_t Expected;
    std::size_t Draws;
};

void PrintTo(const BelowCase& c, std::ostream* os) {
    *os << "n " << c.N;
}

class RandomBelowTest : public ::testing::TestWithParam<BelowCase> {};

TEST_P(RandomBelowTest, TakesTheRemainderAndDrawsNothingForZero) {
    const BelowCase& c = GetParam();
    raintest::ScriptedGenerator gen(c.Values);
    EXPECT_EQ(rain::RandomBelow(gen, c.N), c.Expected);
    EXPECT_EQ(gen.Draws(), c.Draws);
}

// An N of 1 can only give 0 but still takes a value. 55 % 45 = 10; for 62, a raw 61 stays 61 and
// 62 wraps to 0. The largest 31-bit value, 2147483647, leaves 1, as 62 * 34636833 = 2147483646.
INSTANTIATE_TEST_SUITE_P(Renderer, RandomBelowTest,
                         ::testing::Values(BelowCase{0, {}, 0, 0}, BelowCase{1, {12345}, 0, 1},
                                           BelowCase{45, {55}, 10, 1}, BelowCase{62, {61}, 61, 1},
                                           BelowCase{62, {62}, 0, 1},
                                           BelowCase{62, {2147483647}, 2147483647 % 62, 1}));

TEST(LcgTest, SameStartGivesTheSameSequenceAndOtherStartsDiffer) {
    rain::Lcg a(42);
    rain::Lcg b(42);
    rain::Lcg c(43);
    int differences = 0;
    for (int i = 0; i < 100; ++i) {
        const std::int32_t va = a.Next();
        ASSERT_EQ(va, b.Next()) << "value " << i;
        differences += va != c.Next() ? 1 : 0;
    }
    // Two different sequences may still agree at some positions, so up to 9 equal pairs in 100
    // pass.
    EXPECT_GT(differences, 90);
}

// Values are never negative and use all 31 bits; every glyph index turns up, and the low bit
// of the values does not merely alternate (the weakness of an LCG's low state bits).
TEST(LcgTest, ValuesAreNonNegativeAndSpreadOverThirtyOneBits) {
    for (std::uint32_t start : {0u, 1u, 0xFFFFFFFFu}) {
        rain::Lcg gen(start);
        std::int32_t highest = 0;
        std::bitset<62> glyphs;
        int sameParity = 0;
        // Drawn ahead of the loop so that its first value has a predecessor: 20000 parity
        // comparisons in all.
        std::int32_t previous = gen.Next();
        for (int i = 0; i < 20000; ++i) {
            const std::int32_t v = gen.Next();
            ASSERT_GE(v, 0) << "start " << start;
            highest = std::max(highest, v);
            glyphs.set(static_cast<std::size_t>(v % 62));
            sameParity += (v % 2) == (previous % 2) ? 1 : 0;
            previous = v;
        }
        // The top 1/128 of the 31-bit range starts here, so about 156 of 20000 evenly spread
        // values should reach it.
        EXPECT_GE(highest, 0x7F000000) << "start " << start;
        EXPECT_TRUE(glyphs.all()) << "start " << start;
        // A strictly alternating low bit would give 0 and a constant one 20000; independent bits
        // give about 10000.
        EXPECT_GT(sameParity, 9000) << "start " << start;
        EXPECT_LT(sameParity, 11000) << "start " << start;
    }
}

struct SpinWaitCase {
    std::int32_t SpinCount;
    std::int64_t Iterations;
};

void PrintTo(const SpinWaitCase& c, std::ostream* os) {
    *os << "SpinCount " << c.SpinCount;
}

class SpinWaitTest : public ::testing::TestWithParam<SpinWaitCase> {};

TEST_P(SpinWaitTest, CountsUpToSpinCount) {
    const std::int32_t spinCount = GetParam().SpinCount;
    EXPECT_EQ(rain::SpinWait(spinCount), GetParam().Iterations);
}

// The lowest 32-bit value is written as a subtraction because 2147483648 does not fit an int
// before the minus applies. Negative counts must give 0 iterations, like 0 itself.
INSTANTIATE_TEST_SUITE_P(Renderer, SpinWaitTest,
                         ::testing::Values(SpinWaitCase{-2147483647 - 1, 0}, SpinWaitCase{-1, 0},
                                           SpinWaitCase{0, 0}, SpinWaitCase{1, 1},
                                           SpinWaitCase{1000000, 1000000}));

} // namespace
