#pragma once
#include <array>
#include <cstdint>

namespace morl {

struct PaletteEntry {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};

// 256 colours rising from black to cream (entries 0..127) and mirrored back down (128..255).
using PaletteTable = std::array<PaletteEntry, 256>;

void FillPalette(PaletteTable& palette);

// Writes palette entry (index mod 255) into pixel x of a 24-bit row, as blue, green, red.
// No range check: the caller keeps x inside the row and index non-negative.
inline void PlotPixel(const PaletteTable& palette, std::int32_t x, std::int32_t index, std::uint8_t* row) {
    const PaletteEntry& entry = palette[static_cast<std::size_t>(index % 255)];
    std::uint8_t* pixel = row + 3 * static_cast<std::ptrdiff_t>(x);
    pixel[0] = entry.blue;
    pixel[1] = entry.green;
    pixel[2] = entry.red;
}

}  // namespace morl
