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

// Asks the server to report every change of the screen's monitors (RandR's screen, CRTC and
// output events). Gives RandR's first event number, or -1 where the server has no RandR and
// the monitors never change.
int WatchMonitorChanges(Display* display, int screen);
// True for one of those events, for which Xlib's own idea of the screen's size is brought up
// to date.
bool TakeMonitorChange(XEvent& event, int randr_event_base);

}  // namespace morl
