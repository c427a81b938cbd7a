#include "forms/desktop/monitor_layout.h"

namespace morl {

MonitorLayout ArrangeMonitors(const std::vector<TRect>& in_desktop, std::size_t primary, std::int32_t screen_width,
                              std::int32_t screen_height) {
    if (in_desktop.empty()) return MonitorLayout{{TMonitor{TRect{0, 0, screen_width, screen_height}, true}}, TPoint{0, 0}};
    if (primary >= in_desktop.size()) primary = 0;
    const TPoint origin{in_desktop[primary].Left, in_desktop[primary].Top};
    MonitorLayout layout{{}, origin};
    const auto shifted = [&](const TRect& rect) {
        return TRect{rect.Left - origin.x, rect.Top - origin.y, rect.Right - origin.x, rect.Bottom - origin.y};
    };
    layout.monitors.push_back(TMonitor{shifted(in_desktop[primary]), true});
    for (std::size_t k = 0; k < in_desktop.size(); ++k) {
        if (k != primary) layout.monitors.push_back(TMonitor{shifted(in_desktop[k]), false});
    }
    return layout;
}

}  // namespace morl
