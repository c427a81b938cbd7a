/*
 * Box arithmetic for damage tracking, where a box without positive width and height counts as
 * empty.
 */
#include "forms/wayland/damage.h"

#include <algorithm>

namespace morl {

bool IsEmpty(const TRect& rect) { return rect.Right <= rect.Left || rect.Bottom <= rect.Top; }

TRect Union(const TRect& a, const TRect& b) {
    // Without this, an empty box at (0, 0) would stretch the result to the origin.
    if (IsEmpty(a)) return b;
    if (IsEmpty(b)) return a;
    return TRect{std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
                 std::max(a.Bottom, b.Bottom)};
}

TRect Intersection(const TRect& a, const TRect& b) {
    const TRect both{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
                     std::min(a.Bottom, b.Bottom)};
    // Boxes that do not meet give crossed edges, returned as the zero box.
    return IsEmpty(both) ? TRect{} : both;
}

std::vector<TRect> Difference(const TRect& a, const TRect& b) {
    if (IsEmpty(a)) return {};
    const TRect cut = Intersection(a, b);
    if (IsEmpty(cut)) return {a};
    std::vector<TRect> parts;
    const auto keep = [&parts](const TRect& part) {
        if (!IsEmpty(part)) parts.push_back(part);
    };
    // The first two span a's full width, the others only the cut's rows, so no parts overlap:
    // (0,0,10,10) less (4,4,6,6) gives (0,0,10,4), (0,6,10,10), (0,4,4,6) and (6,4,10,6).
    keep(TRect{a.Left, a.Top, a.Right, cut.Top});                  // above
    keep(TRect{a.Left, cut.Bottom, a.Right, a.Bottom});            // below
    keep(TRect{a.Left, cut.Top, cut.Left, cut.Bottom});            // left
    keep(TRect{cut.Right, cut.Top, a.Right, cut.Bottom});          // right
    return parts;
}

}  // namespace morl
