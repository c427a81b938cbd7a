#pragma once
#include "morl/desktop_backend.h"

namespace morl {

// A Wayland compositor with layer-shell as a backend of the Linux program: the saver on every
// output (or, for a locker or a desktop, on the background layer), and -window as a toplevel.
// The dialog and the modes that draw into other programs' windows are X11's.
DesktopBackend WaylandDesktopBackend(MediaDeviceFactory media);

}  // namespace morl
