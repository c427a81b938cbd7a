// The outputs as the framework's monitors: around the saver's output, in its pixels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/wayland/output_monitors.h"

namespace morl {
namespace {

// The scale is not stored but follows from the two sizes: a layout 1280 wide shown on 1920 pixels
// is at 1.5.
struct Described {
    TRect layout;  // logical
    std::int32_t pixel_width, pixel_height;
    bool done;
};

// Keeps the order given, so an index into the descriptions is also one into the list. The list
// owns the outputs, and pointers taken from it last only as long as it does.
OutputList Outputs(const std::vector<Described>& described) {
    OutputList outputs;
    std::uint32_t global = 1;
    for (const Described& d : described) {
        auto output = std::make_unique<WaylandOutput>();
        output->global = global++;
        output->layout = d.layout;
        output->pixel_width = d.pixel_width;
        output->pixel_height = d.pixel_height;
        output->done = d.done;
        outputs.push_back(std::move(output));
    }
    return outputs;
}

// Positions are scaled by the saver's output, sizes are each output's own pixels. With the saver's
// at 1.5 and starting at 1280, its monitor starts at 1280 * 1.5 = 1920 and ends at 1920 + 1920 =
// 3840. Corners are counted from the saver's own, so its neighbour at 0 gets (0 - 1280) * 1.5 =
// -1920.
TEST(OutputMonitors, TheLayoutAroundTheSaversOutputInItsPixels) {
    const struct {
        std::string what;
        std::vector<Described> outputs;
        std::size_t saver;
        std::vector<TRect> monitors;
        // An index into monitors, while saver is one into outputs: they part when an output is
        // left out, as in the last case, with 1 and 0.
        std::size_t saver_index;
        std::vector<TPoint> corners;
    } cases[] = {
        {"one output at scale 1", {{{0, 0, 1920, 1080}, 1920, 1080, true}}, 0, {{0, 0, 1920, 1080}}, 0, {{0, 0}}},
        {"the saver's at scale 2, another beside it at 1",
         {{{0, 0, 1920, 1080}, 3840, 2160, true}, {{1920, 0, 3840, 1080}, 1920, 1080, true}},
         0,
         {{0, 0, 3840, 2160}, {3840, 0, 5760, 1080}},
         0,
         {{0, 0}, {3840, 0}}},
        {"the saver's at 1.5, right of another",
         {{{0, 0, 1280, 720}, 1280, 720, true}, {{1280, 0, 2560, 720}, 1920, 1080, true}},
         1,
         {{0, 0, 1280, 720}, {1920, 0, 3840, 1080}},
         1,
         {{-1920, 0}, {0, 0}}},
        {"an output still describing itself is no monitor yet, the saver's always is",
         {{{0, 0, 800, 600}, 800, 600, false}, {{800, 0, 1600, 600}, 800, 600, false}},
         1,
         {{800, 0, 1600, 600}},
         0,
         {{-800, 0}, {0, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const OutputList outputs = Outputs(c.outputs);
        const WaylandOutput* saver = outputs[c.saver].get();
        // No case has this many monitors, so a call that left the index unset would show.
        std::size_t saver_index = 99;
        EXPECT_EQ(MonitorsOf(outputs, saver, saver_index), c.monitors);
        EXPECT_EQ(saver_index, c.saver_index);
        for (std::size_t i = 0; i < outputs.size(); ++i) {
            EXPECT_EQ(CornerOf(*outputs[i], saver), c.corners[i]) << "output " << i;
            EXPECT_EQ(OutputAt(outputs, saver, c.corners[i]), outputs[i].get()) << "output " << i;
        }
    }
}

TEST(OutputMonitors, WithoutTheSaversOutputNoMonitorAndNoPlace) {
    const OutputList outputs = Outputs({{{100, 0, 900, 600}, 800, 600, true}});
    std::size_t saver_index = 99;
    EXPECT_TRUE(MonitorsOf(outputs, nullptr, saver_index).empty());
    EXPECT_EQ(saver_index, 0u);
    EXPECT_EQ(CornerOf(*outputs[0], nullptr), (TPoint{0, 0}));
    // An output is found by its exact corner, not by its area: (5, 5) lies inside this one, whose
    // corner is (0, 0), and still finds nothing.
    EXPECT_EQ(OutputAt(outputs, outputs[0].get(), TPoint{5, 5}), nullptr);
}

}  // namespace
}  // namespace morl
