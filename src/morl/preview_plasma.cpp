/*
 * Sizes the preview's bitmap and sets up the program-wide Plasma for it, before a preview loop
 * renders the first frame.
 */
#include "morl/preview_plasma.h"

#include <algorithm>

#include "plasma/plasma_engine.h"

namespace morl {

PreviewSize PreviewBitmapSize(std::int32_t host_width, std::int32_t host_height) {
    // The cap comes after the added pixel, so a host exactly MaxPlasmaWidth wide gets
    // MaxPlasmaWidth.
    return PreviewSize{std::min(host_width + 1, MaxPlasmaWidth), std::min(host_height + 1, MaxPlasmaHeight)};
}

void PreparePreviewPlasma(TBitmap& bitmap) {
    Plasma.StartPlasma(bitmap);
    Plasma.FillWaveTable(64);
    Plasma.FillPalette();
    Plasma.Level = 128;
    Plasma.LevelStep = 1;
}

}  // namespace morl
