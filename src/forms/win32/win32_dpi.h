#pragma once
#include "forms/platform.h"
#include "system/windows_api.h"

namespace morl {

// For the duration of a scope, the calling thread speaks of the pixels the given scaling
// names: the screen's own (per monitor), or a 96-dpi screen's that the system enlarges on a
// screen of higher dpi. Every window created meanwhile keeps that scaling for its life, and
// the system measures every call made meanwhile (screen sizes, monitors, the cursor, window
// rectangles) in those pixels. The system speaks of the window's own pixels while it runs a
// window's procedure, so a scope is needed only where one window's handler works on another,
// or on the screen: the dialog's Test shows the saver window.
//
// The entries are looked up at run time. Systems without per-monitor awareness version 2
// (before Windows 10 1703) draw every window in screen pixels, the dialog too, as the
// manifest makes the whole process per-monitor aware (version 1) or aware of the system's
// dpi; systems before Windows 10 1607 have no per-thread scaling at all.
class DpiScope {
public:
    explicit DpiScope(TPixelScaling scaling);
    ~DpiScope();
    DpiScope(const DpiScope&) = delete;
    DpiScope& operator=(const DpiScope&) = delete;

private:
    DPI_AWARENESS_CONTEXT previous_ = nullptr;
};

}  // namespace morl
