#pragma once
#include <cstdint>
#include <optional>

#include "forms/types.h"

namespace morl {

// The pointer's screen position on a desktop that tells its place only over our own windows,
// and only once it moves or enters: the saver asks for the position (GetCursorPos) before any
// place is told, so the first place told is taken to be that position and later places are
// measured from it. The position starts in the middle of the 16-bit range that mouse messages
// carry, far from every edge, so that no move is cut short by one.
class PointerReference {
public:
    TPoint Position() const { return position_; }
    // Whether a place was told yet.
    bool Placed() const { return first_.has_value(); }
    // The place told first (or taken as first again, once the windows were laid out anew): no
    // move, the position stays where it was.
    void PlaceAt(TPoint at) { first_ = TPoint{at.x - (position_.x - Middle), at.y - (position_.y - Middle)}; }
    // A place told later: the position moves by as much as the place did.
    void MoveTo(TPoint at) {
        const TPoint first = first_.value_or(at);
        position_ = TPoint{Middle + at.x - first.x, Middle + at.y - first.y};
    }

private:
    static constexpr std::int32_t Middle = 16384;
    TPoint position_{Middle, Middle};
    std::optional<TPoint> first_;
};

}  // namespace morl
