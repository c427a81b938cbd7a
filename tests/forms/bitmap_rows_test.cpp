#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "forms/bitmap.h"
#include "forms/bitmap_rows.h"

namespace morl {
namespace {

// Every width from one pixel to two groups of sixteen and fifteen more, so that the groups of
// every size the routine takes and the pixels left after them are widened, into rows wider
// than the bitmap's.
TEST(WidenBitmapRows, EachPixelBecomesItsRedGreenAndBlueUnderTheTopByteAndNothingElseIsWritten) {
    for (const std::uint32_t top_byte : {0x00u, 0xFFu}) {
        for (std::int32_t width = 1; width <= 47; ++width) {
            TBitmap bitmap;
            bitmap.SetSize(width, 3);
            for (std::int32_t y = 0; y < 3; ++y) {
                for (std::int32_t x = 0; x < width; ++x) {
                    std::uint8_t* pixel = bitmap.ScanLine(y) + 3 * x;
                    pixel[0] = static_cast<std::uint8_t>(0x11 * x + y);         // blue
                    pixel[1] = static_cast<std::uint8_t>(0x80 + 7 * x + 3 * y);  // green
                    pixel[2] = static_cast<std::uint8_t>(0xF7 - 5 * x - y);      // red
                }
            }
            const std::int32_t stride_pixels = width + 2;
            std::vector<std::uint32_t> target(static_cast<std::size_t>(stride_pixels) * 3, 0x12345678u);
            WidenBitmapRows(bitmap, target.data(), stride_pixels * 4, top_byte);
            for (std::int32_t y = 0; y < 3; ++y) {
                for (std::int32_t x = 0; x < stride_pixels; ++x) {
                    const std::uint32_t got = target[static_cast<std::size_t>(y * stride_pixels + x)];
                    if (x >= width) {
                        EXPECT_EQ(got, 0x12345678u) << "past the row at " << x << "," << y << ", width " << width;
                        continue;
                    }
                    const std::uint8_t* pixel = bitmap.ScanLine(y) + 3 * x;
                    const std::uint32_t want = (top_byte << 24) | (std::uint32_t{pixel[2]} << 16) |
                                               (std::uint32_t{pixel[1]} << 8) | pixel[0];
                    EXPECT_EQ(got, want) << x << "," << y << ", width " << width << ", top " << top_byte;
                }
            }
        }
    }
}

}  // namespace
}  // namespace morl
