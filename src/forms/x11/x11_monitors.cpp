#include "forms/x11/x11_monitors.h"

#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>

namespace morl {

namespace {

// RandR 1.5's monitors, the primary's index through primary; empty before 1.5.
std::vector<TRect> RandrMonitors(Display* display, int screen, std::size_t& primary) {
    std::vector<TRect> rects;
    int event_base = 0;
    int error_base = 0;
    int major = 0;
    int minor = 0;
    if (!XRRQueryExtension(display, &event_base, &error_base) || !XRRQueryVersion(display, &major, &minor) ||
        major < 1 || (major == 1 && minor < 5)) {
        return rects;
    }
    int count = 0;
    // True asks for active monitors only.
    XRRMonitorInfo* list = XRRGetMonitors(display, RootWindow(display, screen), True, &count);
    if (!list) return rects;
    for (int k = 0; k < count; ++k) {
        const XRRMonitorInfo& info = list[k];
        // Taken before the push, the size is the index this monitor is about to get.
        if (info.primary) primary = rects.size();
        // Right and bottom lie just past the monitor: one 1920 wide at x 1920 spans 1920 to 3840.
        rects.push_back(TRect{info.x, info.y, info.x + info.width, info.y + info.height});
    }
    XRRFreeMonitors(list);
    return rects;
}

// Xinerama's screens; it names no primary, and by custom the first is.
std::vector<TRect> XineramaMonitors(Display* display) {
    std::vector<TRect> rects;
    int event_base = 0;
    int error_base = 0;
    if (!XineramaQueryExtension(display, &event_base, &error_base) || !XineramaIsActive(display)) return rects;
    int count = 0;
    XineramaScreenInfo* list = XineramaQueryScreens(display, &count);
    if (!list) return rects;
    for (int k = 0; k < count; ++k) {
        const XineramaScreenInfo& info = list[k];
        rects.push_back(TRect{info.x_org, info.y_org, info.x_org + info.width, info.y_org + info.height});
    }
    XFree(list);
    return rects;
}

}  // namespace

// If both sources fail the list is empty and primary is 0, so check the list before using the
// index.
std::vector<TRect> ReadMonitors(Display* display, int screen, std::size_t& primary) {
    primary = 0;
    std::vector<TRect> rects = RandrMonitors(display, screen, primary);
    if (rects.empty()) {
        primary = 0;
        rects = XineramaMonitors(display);
    }
    return rects;
}

int WatchMonitorChanges(Display* display, int screen) {
    int event_base = 0;
    int error_base = 0;
    if (!XRRQueryExtension(display, &event_base, &error_base)) return -1;
    // A monitor set by hand (RandR 1.5) is told as a screen change; one plugged in or taken
    // away as a CRTC or an output that changed.
    XRRSelectInput(display, RootWindow(display, screen),
                   RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
    return event_base;
}

bool TakeMonitorChange(XEvent& event, int randr_event_base) {
    if (randr_event_base < 0) return false;
    if (event.type != randr_event_base + RRScreenChangeNotify && event.type != randr_event_base + RRNotify) {
        return false;
    }
    XRRUpdateConfiguration(&event);
    return true;
}

}  // namespace morl
