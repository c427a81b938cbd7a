#pragma once
#include "forms/bitmap.h"

namespace morl {

// Prepares the plasma for the preview window's bitmap, already sized: geometry and start
// phases, the wave table at amplitude 64, the palette, and Level 128 rising.
void PreparePreviewPlasma(TBitmap& bitmap);

}  // namespace morl
