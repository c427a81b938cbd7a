#pragma once
#include <cstddef>
#include <cstdint>

#include "forms/bitmap.h"

namespace morl {

// The bitmap's pixels widened to 32 bits each, 0xTTRRGGBB with the given top byte T, into rows
// of the given stride in bytes (the memory of an image a backend sends on: a cairo image, a
// DIB section). Four pixels, three little-endian words, are widened at a time.
void WidenBitmapRows(const TBitmap& bitmap, void* target, std::ptrdiff_t target_stride, std::uint32_t top_byte);

}  // namespace morl
