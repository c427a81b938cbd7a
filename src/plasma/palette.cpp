/*
 * Fills the colour table from both ends towards the middle, one computed colour per pair of
 * entries.
 */
#include "plasma/palette.h"

namespace morl {

void FillPalette(PaletteTable& palette) {
    for (int k = 0; k <= 127; ++k) {
        // Division truncates and stays within a byte: k = 127 gives 254, 238, 206.
        const PaletteEntry entry{static_cast<std::uint8_t>(2 * k), static_cast<std::uint8_t>(15 * k / 8),
                                 static_cast<std::uint8_t>(13 * k / 8)};
        palette[static_cast<std::size_t>(k)] = entry;
        palette[static_cast<std::size_t>(255 - k)] = entry;
    }
}

}  // namespace morl
