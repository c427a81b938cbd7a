/*
 * Checks the size of the preview's bitmap at and around the limits of the wave table.
 */
#include <gtest/gtest.h>

#include "morl/preview_plasma.h"
#include "plasma/plasma_engine.h"

namespace morl {
namespace {

// A host one pixel below the maximum gets exactly the maximum, and a host at the maximum gets no
// extra pixel. Each side is limited separately: 9000x200 keeps its height of 201.
TEST(PreviewSize, OnePixelMoreThanTheHostButNoMoreThanTheWaveTableCovers) {
    const struct {
        std::int32_t host_width, host_height;
        std::int32_t width, height;
    } cases[] = {
        {152, 112, 153, 113},
        {0, 0, 1, 1},
        {MaxPlasmaWidth - 1, MaxPlasmaHeight - 1, MaxPlasmaWidth, MaxPlasmaHeight},
        {MaxPlasmaWidth, MaxPlasmaHeight, MaxPlasmaWidth, MaxPlasmaHeight},
        {9000, 200, MaxPlasmaWidth, 201},
        {200, 7000, 201, MaxPlasmaHeight},
    };
    for (const auto& c : cases) {
        const PreviewSize size = PreviewBitmapSize(c.host_width, c.host_height);
        EXPECT_EQ(size.Width, c.width) << c.host_width << "x" << c.host_height;
        EXPECT_EQ(size.Height, c.height) << c.host_width << "x" << c.host_height;
    }
}

}  // namespace
}  // namespace morl
