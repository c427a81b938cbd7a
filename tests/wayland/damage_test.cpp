// What a frame changed, as a window's two buffers keep track of it.
#include <gtest/gtest.h>

#include <algorithm>

#include "forms/wayland/damage.h"

namespace morl {
namespace {

std::int64_t Area(const TRect& r) { return IsEmpty(r) ? 0 : std::int64_t{r.Right - r.Left} * (r.Bottom - r.Top); }

TEST(Damage, UnionIntersectionAndDifferenceOfBoxes) {
    EXPECT_EQ(Union(TRect{}, TRect{1, 2, 3, 4}), (TRect{1, 2, 3, 4}));
    EXPECT_EQ(Union(TRect{0, 0, 2, 2}, TRect{5, 5, 6, 7}), (TRect{0, 0, 6, 7}));
    EXPECT_TRUE(IsEmpty(Intersection(TRect{0, 0, 2, 2}, TRect{2, 0, 4, 2})));

    const struct {
        TRect a, b;
        std::size_t parts;
    } cases[] = {
        {{0, 0, 10, 10}, {0, 0, 10, 10}, 0},     // all drawn again: nothing to copy
        {{0, 0, 10, 10}, {-5, -5, 20, 20}, 0},
        {{0, 0, 10, 10}, {20, 20, 30, 30}, 1},   // apart: all of it
        {{0, 0, 10, 10}, {3, 3, 6, 6}, 4},       // a hole: a frame of four
        {{0, 0, 10, 10}, {0, 0, 10, 4}, 1},      // the top drawn: the bottom is left
        {{0, 0, 10, 10}, {5, -1, 11, 11}, 1},    // the right drawn: the left is left
        {{}, {0, 0, 1, 1}, 0},
    };
    for (const auto& c : cases) {
        const std::vector<TRect> parts = Difference(c.a, c.b);
        EXPECT_EQ(parts.size(), c.parts);
        // The parts do not overlap what was drawn, nor each other, and cover the rest exactly.
        std::int64_t area = 0;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            EXPECT_TRUE(IsEmpty(Intersection(parts[i], c.b)));
            for (std::size_t j = i + 1; j < parts.size(); ++j) EXPECT_TRUE(IsEmpty(Intersection(parts[i], parts[j])));
            area += Area(parts[i]);
        }
        EXPECT_EQ(area, Area(c.a) - Area(Intersection(c.a, c.b)));
    }
}

}  // namespace
}  // namespace morl
