#pragma once
#include <X11/Xlib.h>

#include <vector>

#include "forms/types.h"

namespace morl {

// The monitors of an X screen in the framework's terms. X places every monitor on the root
// window, whose corner need not be the primary monitor's; Windows puts the primary's corner
// at (0, 0) and every other monitor around it. The offset between the two is the primary's
// corner on the root window.
struct X11MonitorLayout {
    std::vector<TMonitor> monitors;  // in framework coordinates, the primary first
    TPoint origin;                   // the primary's corner on the root window
};

// The layout of monitors given in root-window coordinates, with the index of the primary
// (out of range: the first is the primary). No monitors: one covering the whole screen.
X11MonitorLayout ArrangeMonitors(const std::vector<TRect>& on_root, std::size_t primary, std::int32_t screen_width,
                                 std::int32_t screen_height);

// What the server reports: RandR 1.5's monitor list, or Xinerama's screens where RandR has
// none to give (a nested server with several screens and no RandR), or else the whole screen.
X11MonitorLayout ReadMonitors(Display* display, int screen);

}  // namespace morl
