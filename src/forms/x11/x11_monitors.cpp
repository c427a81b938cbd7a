#include "forms/x11/x11_monitors.h"

#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>

namespace morl {

X11MonitorLayout ArrangeMonitors(const std::vector<TRect>& on_root, std::size_t primary, std::int32_t screen_width,
                                 std::int32_t screen_height) {
    if (on_root.empty()) return X11MonitorLayout{{TMonitor{TRect{0, 0, screen_width, screen_height}, true}}, TPoint{0, 0}};
    if (primary >= on_root.size()) primary = 0;
    const TPoint origin{on_root[primary].Left, on_root[primary].Top};
    X11MonitorLayout layout{{}, origin};
    const auto shifted = [&](const TRect& rect) {
        return TRect{rect.Left - origin.x, rect.Top - origin.y, rect.Right - origin.x, rect.Bottom - origin.y};
    };
    layout.monitors.push_back(TMonitor{shifted(on_root[primary]), true});
    for (std::size_t k = 0; k < on_root.size(); ++k) {
        if (k != primary) layout.monitors.push_back(TMonitor{shifted(on_root[k]), false});
    }
    return layout;
}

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
    XRRMonitorInfo* list = XRRGetMonitors(display, RootWindow(display, screen), True, &count);
    if (!list) return rects;
    for (int k = 0; k < count; ++k) {
        const XRRMonitorInfo& info = list[k];
        if (info.primary) primary = rects.size();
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

X11MonitorLayout ReadMonitors(Display* display, int screen) {
    std::size_t primary = 0;
    std::vector<TRect> rects = RandrMonitors(display, screen, primary);
    if (rects.empty()) {
        primary = 0;
        rects = XineramaMonitors(display);
    }
    return ArrangeMonitors(rects, primary, DisplayWidth(display, screen), DisplayHeight(display, screen));
}

}  // namespace morl
