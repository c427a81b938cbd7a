#pragma once
#include <cstdint>

#include "forms/bitmap.h"
#include "plasma/plasma_engine.h"

namespace morl::testing {

// What one straightforward frame did, besides writing the bitmap.
struct ReferenceFrameCounts {
    int streak_pixels = 0;
    int streak_pixels_of_phase_d = 0;
    int draws = 0;
};

// The frame computed pixel by pixel, exactly as the plasma is defined: the oracle that the
// engine's fast frame must match byte for byte, draw for draw. A frame that would read past the
// wave table throws std::out_of_range.
ReferenceFrameCounts ReferenceRenderPlasmaFrame(const PlasmaEngine& state, TBitmap& bitmap);

}  // namespace morl::testing
