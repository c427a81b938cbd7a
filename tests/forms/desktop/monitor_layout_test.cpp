// The monitors of a desktop as the framework sees them: the primary's corner at (0, 0).
#include <gtest/gtest.h>

#include <vector>

#include "forms/desktop/monitor_layout.h"

namespace morl {
namespace {

struct LayoutCase {
    const char* name;
    std::vector<TRect> on_root;
    std::size_t primary;
    std::vector<TMonitor> monitors;
    TPoint origin;
};

TEST(MonitorLayout, ThePrimaryComesFirstWithItsCornerAtTheOrigin) {
    const std::vector<LayoutCase> cases = {
        {"no monitor reported: the whole screen", {}, 0, {{{0, 0, 1600, 700}, true}}, {0, 0}},
        {"one monitor", {{0, 0, 1024, 768}}, 0, {{{0, 0, 1024, 768}, true}}, {0, 0}},
        {"second to the right",
         {{0, 0, 800, 600}, {800, 0, 1440, 480}},
         0,
         {{{0, 0, 800, 600}, true}, {{800, 0, 1440, 480}, false}},
         {0, 0}},
        {"primary on the right: the other lies left of it",
         {{0, 0, 640, 480}, {640, 0, 1440, 600}},
         1,
         {{{0, 0, 800, 600}, true}, {{-640, 0, 0, 480}, false}},
         {640, 0}},
        {"primary below another",
         {{0, 0, 1920, 1080}, {0, 1080, 1280, 2104}},
         1,
         {{{0, 0, 1280, 1024}, true}, {{0, -1080, 1920, 0}, false}},
         {0, 1080}},
        {"no primary named: the first",
         {{100, 0, 900, 600}, {900, 50, 1540, 530}, {0, 600, 300, 800}},
         7,
         {{{0, 0, 800, 600}, true}, {{800, 50, 1440, 530}, false}, {{-100, 600, 200, 800}, false}},
         {100, 0}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        const MonitorLayout layout = ArrangeMonitors(c.on_root, c.primary, 1600, 700);
        EXPECT_EQ(layout.monitors, c.monitors);
        EXPECT_EQ(layout.origin, c.origin);
    }
}

}  // namespace
}  // namespace morl
