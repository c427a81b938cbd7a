#pragma once
#include <X11/Xlib.h>

#include "morl/hack_command_line.h"

namespace morl {

class X11Platform;

// Whether the window can be drawn into; when it cannot (it does not exist, takes no drawing, or
// has no true-colour visual), one line on standard error says why, so that the run can end at
// once instead of meeting an X error at every frame.
bool CanDrawInto(X11Platform& platform, Window window);

// Whether the window lies in a top-level window that the window manager handles (a settings
// program's dialog), not in an override-redirect one (a daemon's full-screen window, a
// locker's). The root window, and a window that does not exist, lie in none.
bool IsInAManagedWindow(X11Platform& platform, Window window);

// Runs one of the X11 screen-saver hack modes on the given platform; returns the exit code.
// -root: the saver's picture in the daemon's window (or the root window), at that window's
// size, following its changes; no grab, no cursor hiding, no end on input.
// -window-id: the preview into that window, following its size.
// -window: the saver's picture in an ordinary 1280x720 window that ends on q, Escape or its
// close button.
int RunHackMode(const HackCommand& command, X11Platform& platform);

}  // namespace morl
