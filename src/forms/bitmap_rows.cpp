#include "forms/bitmap_rows.h"

#include <bit>
#include <cstring>

namespace morl {

namespace {

void WidenRow(const std::uint8_t* source, std::uint32_t* target, std::int32_t width, std::uint32_t top) {
    std::int32_t column = 0;
    if constexpr (std::endian::native == std::endian::little) {
        // Four pixels, blue, green, red each, are three little-endian words: cut apart and
        // shifted into place they are 0xRRGGBB.
        for (; column + 4 <= width; column += 4) {
            const std::uint8_t* group = source + 3 * column;
            std::uint32_t first;
            std::uint32_t second;
            std::uint32_t third;
            std::memcpy(&first, group, 4);
            std::memcpy(&second, group + 4, 4);
            std::memcpy(&third, group + 8, 4);
            target[column] = top | (first & 0xFFFFFFu);
            target[column + 1] = top | (first >> 24) | ((second & 0xFFFFu) << 8);
            target[column + 2] = top | (second >> 16) | ((third & 0xFFu) << 16);
            target[column + 3] = top | (third >> 8);
        }
    }
    for (; column < width; ++column) {
        const std::uint8_t* pixel = source + 3 * column;
        target[column] = top | (static_cast<std::uint32_t>(pixel[2]) << 16) | (static_cast<std::uint32_t>(pixel[1]) << 8) |
                         pixel[0];
    }
}

}  // namespace

void WidenBitmapRows(const TBitmap& bitmap, void* target, std::ptrdiff_t target_stride, std::uint32_t top_byte) {
    const std::int32_t width = bitmap.Width();
    const std::int32_t height = bitmap.Height();
    const std::uint32_t top = top_byte << 24;
    auto* rows = static_cast<std::uint8_t*>(target);
    for (std::int32_t row = 0; row < height; ++row) {
        WidenRow(bitmap.ScanLine(row), reinterpret_cast<std::uint32_t*>(rows + row * target_stride), width, top);
    }
}

}  // namespace morl
