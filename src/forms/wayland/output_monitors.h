#pragma once
#include <cstddef>
#include <memory>
#include <vector>

#include "forms/types.h"
#include "forms/wayland/wayland_outputs.h"

namespace morl {

using OutputList = std::vector<std::unique_ptr<WaylandOutput>>;

// Where the outputs lie on the framework's screen: the layout around the saver's output, in its
// pixels, so that the saver's output is the screen and its corner (0, 0).

// An output's corner; (0, 0) without a saver's output.
TPoint CornerOf(const WaylandOutput& output, const WaylandOutput* saver);
// The output whose corner is at this point; nullptr for none.
const WaylandOutput* OutputAt(const OutputList& outputs, const WaylandOutput* saver, TPoint corner);
// The monitors of the outputs that told all of themselves (and the saver's, whatever it told),
// in the layout's order, with the index of the saver's; none without a saver's output.
std::vector<TRect> MonitorsOf(const OutputList& outputs, const WaylandOutput* saver, std::size_t& saver_index);

}  // namespace morl
