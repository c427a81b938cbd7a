// The preview loop shared by every desktop: what it draws into a host window of any size, and
// when it starts again.
#include <gtest/gtest.h>

#include <vector>

#include "forms/bitmap.h"
#include "morl/preview_loop.h"
#include "plasma/plasma_engine.h"

namespace morl {
namespace {

// The size of one bitmap handed to the device; the pixels are not kept.
struct DrawnFrame {
    std::int32_t width;
    std::int32_t height;
};

// Stands in for the screen and notes each bitmap drawn. The other drawing calls do nothing, so
// only Draw leaves a trace.
class RecordingDevice : public CanvasDevice {
public:
    void Draw(std::int32_t, std::int32_t, const TBitmap& bitmap) override {
        frames.push_back(DrawnFrame{bitmap.Width(), bitmap.Height()});
    }
    void Ellipse(const TRect&, const TPen&, const TBrush&) override {}
    void TextOut(std::int32_t, std::int32_t, const std::string&, const TFont&, const TBrush&) override {}
    void FillRect(const TRect&, TColor) override {}
    TPoint TextExtent(const std::string&, const TFont&) override { return {}; }
    void TextRect(const TRect&, std::int32_t, std::int32_t, const std::string&, const TFont&, const TBrush&) override {}

    std::vector<DrawnFrame> frames;
};

// A host window that is shown for a number of frames at each of the sizes it is given in
// turn, asking for a new start between them.
class ScriptedHost : public PreviewHost {
public:
    struct Shown {
        std::int32_t width, height, frames;
    };
    explicit ScriptedHost(std::vector<Shown> sizes) : sizes_(std::move(sizes)) {}

    // Loads the frame count of the current size. Past the last size it returns false, which tells
    // the loop that the window will not show again.
    bool WaitUntilVisible() override {
        ++waits;
        if (step_ >= sizes_.size()) return false;
        frames_left_ = sizes_[step_].frames;
        return true;
    }
    // Stays true between two sizes, so that running out of frames there does not look like the
    // window closing.
    bool Visible() const override { return frames_left_ > 0 || RestartForNewSize(); }
    std::int32_t OuterWidth() const override { return sizes_[step_].width; }
    std::int32_t OuterHeight() const override { return sizes_[step_].height; }
    CanvasDevice& Device() override { return device; }
    // Moves on to the next size. The outer sizes may therefore be asked for only between a
    // successful wait and this call; after the last release step_ is past the end.
    void ReleaseDevice() override {
        ++releases;
        ++step_;
    }
    // Adds up the time instead of sleeping, and counts as the end of one frame.
    void Pause(std::uint32_t milliseconds) override {
        paused_ms += milliseconds;
        --frames_left_;
    }
    // Written as step_ + 1 < size() because size() - 1 would wrap around for an empty list.
    bool RestartForNewSize() const override { return frames_left_ == 0 && step_ + 1 < sizes_.size(); }

    RecordingDevice device;
    int waits = 0;
    int releases = 0;
    std::uint32_t paused_ms = 0;

private:
    std::vector<Shown> sizes_;
    std::size_t step_ = 0;
    int frames_left_ = 0;
};

// The bitmap is one pixel larger than the host each way, 152x112 giving 153x113, and each side is
// capped separately.
TEST(PreviewLoop, DrawsAFrameEvery30MsAtTheHostsSizeCappedWhereTheWaveTableEnds) {
    const struct {
        std::int32_t width, height;
        std::int32_t drawn_width, drawn_height;
    } cases[] = {
        {152, 112, 153, 113},
        {0, 0, 1, 1},
        {9000, 200, MaxPlasmaWidth, 201},
        {200, 7000, 201, MaxPlasmaHeight},
    };
    for (const auto& c : cases) {
        ScriptedHost host({{c.width, c.height, 3}});
        EXPECT_EQ(RunPreviewLoop(host), 0);
        ASSERT_EQ(host.device.frames.size(), 3u) << c.width << "x" << c.height;
        for (const DrawnFrame& frame : host.device.frames) {
            EXPECT_EQ(frame.width, c.drawn_width) << c.width << "x" << c.height;
            EXPECT_EQ(frame.height, c.drawn_height) << c.width << "x" << c.height;
        }
        // Three frames at 30 ms each, so the last frame is followed by a pause too.
        EXPECT_EQ(host.paused_ms, 90u);
        EXPECT_EQ(host.releases, 1);
    }
}

TEST(PreviewLoop, StartsAgainAtANewSizeWhenTheHostAsksAndEndsWhenItNeverShows) {
    ScriptedHost host({{152, 112, 2}, {9000, 300, 2}});
    EXPECT_EQ(RunPreviewLoop(host), 0);
    ASSERT_EQ(host.device.frames.size(), 4u);
    // Frames 0 and 1 belong to the first size, 2 and 3 to the second, so indexes 1 and 2 lie on
    // either side of the change.
    EXPECT_EQ(host.device.frames[1].width, 153);
    EXPECT_EQ(host.device.frames[2].width, MaxPlasmaWidth);
    EXPECT_EQ(host.device.frames[2].height, 301);
    EXPECT_EQ(host.releases, 2);

    // With no sizes the first wait already fails: one wait, nothing drawn.
    ScriptedHost never({});
    EXPECT_EQ(RunPreviewLoop(never), 0);
    EXPECT_TRUE(never.device.frames.empty());
    EXPECT_EQ(never.waits, 1);
}

}  // namespace
}  // namespace morl
