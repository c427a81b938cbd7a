/*
 * Fixes the exact arithmetic of the random generator and of half-to-even rounding. A draw first
 * steps the seed, then scales the new seed to the bound, so the expected numbers depend on the
 * starting seed and on how many draws came before.
 */
#include <gtest/gtest.h>

#include "rtl/random.h"
#include "rtl/rounding.h"

namespace morl {
namespace {

TEST(Random, FirstDrawsFromTheStartSeedGiveTheKnownStartPhases) {
    RandomGenerator generator;
    EXPECT_EQ(generator.Random(90), 0);
    // The second seed is 134775814; times 90 and divided by 2^32 that is 2.82, cut to 2.
    EXPECT_EQ(generator.Random(90), 2);
    EXPECT_EQ(generator.Random(90), 77);
    EXPECT_EQ(generator.Random(90), 18);
}

TEST(Random, SeedStepsAsTheLinearCongruentialGenerator) {
    RandomGenerator generator;
    generator.Random(10);
    EXPECT_EQ(generator.RandSeed, 1u);
    generator.Random(10);
    EXPECT_EQ(generator.RandSeed, 134775814u);
    generator.Random(10);
    EXPECT_EQ(generator.RandSeed, static_cast<std::uint32_t>(134775814ull * 134775813ull + 1));
}

TEST(Random, ResultIsTheHighHalfOfSeedTimesBound) {
    RandomGenerator generator;
    generator.RandSeed = 0xFFFFFFFEu;  // next seed: 0xFFFFFFFE * 134775813 + 1, mod 2^32
    // Unsigned arithmetic wraps to 4025415671, a seed above 2^31 that would turn negative if taken
    // as signed; the expected draw is 937.
    const std::uint32_t next = 0xFFFFFFFEu * 134775813u + 1u;
    EXPECT_EQ(generator.Random(1000), static_cast<std::int32_t>((std::uint64_t{next} * 1000) >> 32));
    for (int i = 0; i < 1000; ++i) {
        const std::int32_t value = generator.Random(7);
        EXPECT_GE(value, 0);
        EXPECT_LT(value, 7);
    }
    EXPECT_EQ(generator.Random(0), 0);  // a one-row bitmap draws with bound 0
}

TEST(Random, ProgramWideGeneratorIsTheSharedState) {
    // The generator is shared by the whole process, so the seed is set before the draw and put
    // back to 0 afterwards for whatever runs next.
    RandomState.RandSeed = 0;
    EXPECT_EQ(Random(90), 0);
    EXPECT_EQ(RandomState.RandSeed, 1u);
    RandomState.RandSeed = 0;
}

TEST(RoundHalfEven, TiesGoToTheEvenNeighbour) {
    const struct {
        double value;
        std::int32_t rounded;
    } cases[] = {{0.5, 0},   {1.5, 2},   {2.5, 2},  {-0.5, 0}, {-1.5, -2}, {-2.5, -2},
                 {0.49, 0},  {0.51, 1},  {2.4, 2},  {2.6, 3},  {-2.6, -3}, {31.999, 32},
                 {-31.5, -32}, {63.5, 64}, {0.0, 0}, {-0.0, 0}};
    for (const auto& c : cases) EXPECT_EQ(RoundHalfEven(c.value), c.rounded) << c.value;
}

}  // namespace
}  // namespace morl
