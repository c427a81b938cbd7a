/*
 * Converts outputs' places from the logical layout into pixels of the saver's output. OutputAt
 * compares rounded corners exactly, so a point matches only if it equals what CornerOf gives for
 * the same saver.
 */
#include "forms/wayland/output_monitors.h"

#include <cmath>
#include <cstdint>

namespace morl {

TPoint CornerOf(const WaylandOutput& output, const WaylandOutput* saver) {
    if (!saver) return TPoint{0, 0};
    const double factor = saver->PixelsPerLogical();
    // At a factor of 1.5, an output 1280 logical pixels to the right gets x = 1920.
    return TPoint{static_cast<std::int32_t>(std::lround((output.layout.Left - saver->layout.Left) * factor)),
                  static_cast<std::int32_t>(std::lround((output.layout.Top - saver->layout.Top) * factor))};
}

const WaylandOutput* OutputAt(const OutputList& outputs, const WaylandOutput* saver, TPoint corner) {
    for (const auto& output : outputs) {
        if (CornerOf(*output, saver) == corner) return output.get();
    }
    return nullptr;
}

std::vector<TRect> MonitorsOf(const OutputList& outputs, const WaylandOutput* saver, std::size_t& saver_index) {
    std::vector<TRect> in_layout;
    saver_index = 0;
    if (!saver) return in_layout;
    for (const auto& output : outputs) {
        if (output.get() != saver && !output->done) continue;
        // Read before the push, the size is the index this rectangle gets.
        if (output.get() == saver) saver_index = in_layout.size();
        // The layout is in logical pixels; the saver's output counts in its own.
        const double factor = saver->PixelsPerLogical();
        // Unlike in CornerOf, the saver's corner is not subtracted here.
        const auto left = static_cast<std::int32_t>(std::lround(output->layout.Left * factor));
        const auto top = static_cast<std::int32_t>(std::lround(output->layout.Top * factor));
        in_layout.push_back(TRect{left, top, left + output->pixel_width, top + output->pixel_height});
    }
    return in_layout;
}

}  // namespace morl
