#pragma once
#include <cstdint>

#include "forms/bitmap.h"

namespace morl {

// The preview bitmap's size for a host window of the given outer width and height: one pixel
// more each way (that column and row fall outside the window), but no more than the largest
// plasma the wave table covers, so a very large host shows the plasma in its top-left corner.
struct PreviewSize {
    std::int32_t Width;
    std::int32_t Height;
};
PreviewSize PreviewBitmapSize(std::int32_t host_width, std::int32_t host_height);

// Prepares the plasma for the preview window's bitmap, already sized: geometry and start
// phases, the wave table at amplitude 64, the palette, and Level 128 rising.
void PreparePreviewPlasma(TBitmap& bitmap);

}  // namespace morl
