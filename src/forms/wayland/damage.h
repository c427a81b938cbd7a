#pragma once
#include <vector>

#include "forms/types.h"

namespace morl {

// Rectangles as a window's buffers need them: what a frame changed, kept as one box.
bool IsEmpty(const TRect& rect);
// The smallest box holding both (an empty one adds nothing).
TRect Union(const TRect& a, const TRect& b);
TRect Intersection(const TRect& a, const TRect& b);
// The part of a outside b, as at most four boxes.
std::vector<TRect> Difference(const TRect& a, const TRect& b);

}  // namespace morl
