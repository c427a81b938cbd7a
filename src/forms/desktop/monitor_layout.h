#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "forms/types.h"

namespace morl {

// The monitors of a desktop in the framework's terms. A desktop places every monitor in a
// space of its own (X: the root window; Wayland: the output layout), whose corner need not be
// the primary monitor's; Windows puts the primary's corner at (0, 0) and every other monitor
// around it. The offset between the two is the primary's corner in the desktop's space.
struct MonitorLayout {
    std::vector<TMonitor> monitors;  // in framework coordinates, the primary first
    TPoint origin;                   // the primary's corner in the desktop's space
};

// The layout of monitors given in the desktop's coordinates, with the index of the primary
// (out of range: the first is the primary). No monitors: one covering the whole screen.
MonitorLayout ArrangeMonitors(const std::vector<TRect>& in_desktop, std::size_t primary, std::int32_t screen_width,
                              std::int32_t screen_height);

}  // namespace morl
