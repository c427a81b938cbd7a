#pragma once
#include <X11/Xlib.h>

#include <cstddef>
#include <vector>

#include "forms/types.h"

namespace morl {

// The monitors on the root window as the server reports them, with the index of the primary:
// RandR 1.5's monitor list, or Xinerama's screens where RandR has none to give (a nested
// server with several screens and no RandR); none when neither tells (the whole screen is
// then the one monitor).
std::vector<TRect> ReadMonitors(Display* display, int screen, std::size_t& primary);

}  // namespace morl
