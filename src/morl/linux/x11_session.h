#pragma once
#include "morl/desktop_backend.h"

namespace morl {

// The X11 desktop as a backend of the Linux program: FLTK on the display named by $DISPLAY,
// ending on SIGTERM, SIGINT and SIGHUP, with the Windows-style preview and the hack modes.
DesktopBackend X11DesktopBackend(MediaDeviceFactory media);

}  // namespace morl
