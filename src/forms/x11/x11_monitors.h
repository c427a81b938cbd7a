#pragma once
#include <X11/Xlib.h>

#include "forms/monitor_layout.h"

namespace morl {

// What the server reports: RandR 1.5's monitor list, or Xinerama's screens where RandR has
// none to give (a nested server with several screens and no RandR), or else the whole screen.
MonitorLayout ReadMonitors(Display* display, int screen);

}  // namespace morl
