#include <gtest/gtest.h>

#include <cairo.h>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "forms/offscreen/offscreen_window.h"
#include "forms/window_role.h"
#include "saver_fixture.h"

namespace morl {
namespace {

using testing::SaverFixture;

constexpr TMonitor Primary640By480{TRect{0, 0, 640, 480}, true};

class CoverWindows : public SaverFixture {
protected:
    // The saver on a 640 x 480 primary monitor (tiles of 160 x 120) with other monitors beside it.
    void StartWithMonitors(const std::vector<TRect>& others, bool other_main_window = false) {
        StartProgram(640, 480, other_main_window);
        std::vector<TMonitor> monitors{Primary640By480};
        for (const TRect& rect : others) monitors.push_back(TMonitor{rect, false});
        platform->SetMonitors(monitors);
    }
    static std::vector<DrawCall> On(WindowHandle window, const std::vector<DrawCall>& calls) {
        std::vector<DrawCall> selected;
        for (const auto& call : calls) {
            if (call.window == window) selected.push_back(call);
        }
        return selected;
    }
    static std::uint32_t SurfacePixel(cairo_surface_t* surface, int x, int y) {
        cairo_surface_flush(surface);
        const auto* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
        return reinterpret_cast<const std::uint32_t*>(row)[x] & 0xFFFFFF;
    }
    static std::uint32_t PlasmaPixel(int x, int y) {
        const std::uint8_t* p = Form1->PlasmaBitmap->ScanLine(y) + 3 * x;
        return (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
    }
    const TCoverForm& OnlyCover() {
        EXPECT_EQ(Form1->Covers.Windows().size(), 1u);
        return *Form1->Covers.Windows().front();
    }
};

TEST_F(CoverWindows, EachOtherMonitorGetsATopMostBorderlessCoverTiledFromItsCorner) {
    const TRect monitors[] = {
        {640, 0, 1440, 600},    // right of the primary, larger
        {-1024, 0, 0, 768},     // left of it, at negative coordinates
        {100, -200, 420, 0},    // above it, smaller than one row of tiles is tall
        {640, 480, 700, 500},   // smaller than one tile
    };
    for (const TRect& monitor : monitors) {
        const std::string where = std::to_string(monitor.Left) + "," + std::to_string(monitor.Top);
        StartWithMonitors({monitor});
        ShowAndPaint();
        const TCoverForm& cover = OnlyCover();
        EXPECT_EQ(cover.BorderStyle, TBorderStyle::bsNone) << where;
        EXPECT_EQ(WindowRole(cover), TWindowRole::Cover) << where;
        EXPECT_EQ(cover.FormStyle, TFormStyle::fsStayOnTop) << where;
        const OffscreenWindow* window = platform->FindWindow(cover.Handle());
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->IsVisible()) << where;
        EXPECT_EQ(window->Origin(), (TPoint{monitor.Left, monitor.Top})) << where;
        const std::int32_t width = monitor.Right - monitor.Left;
        const std::int32_t height = monitor.Bottom - monitor.Top;
        EXPECT_EQ(cover.ClientWidth(), width) << where;
        EXPECT_EQ(cover.ClientHeight(), height) << where;

        // Row by row, 160 x 120 tiles from the cover's corner until the cover is full.
        const auto draws = On(cover.Handle(), TracedTick());
        std::vector<TRect> expected;
        for (std::int32_t y = 0; y < height; y += 120) {
            for (std::int32_t x = 0; x < width; x += 160) expected.push_back(TRect{x, y, x + 160, y + 120});
        }
        ASSERT_EQ(draws.size(), expected.size()) << where;
        for (std::size_t k = 0; k < draws.size(); ++k) {
            EXPECT_EQ(draws[k].kind, DrawCall::Kind::Draw) << where;
            EXPECT_EQ(draws[k].rect, expected[k]) << where << " tile " << k;
        }

        // Every pixel, to the last row and column, is the plasma's at the same place in its tile.
        for (const auto& [x, y] : {std::pair{0, 0}, std::pair{width - 1, 0}, std::pair{0, height - 1},
                                   std::pair{width - 1, height - 1}, std::pair{width / 2, height / 2}}) {
            EXPECT_EQ(SurfacePixel(window->Surface(), x, y), PlasmaPixel(x % 160, y % 120))
                << where << " at " << x << "," << y;
        }
    }
}

TEST_F(CoverWindows, CoversFollowTheMonitorOrderAndThePrimaryGetsNone) {
    StartWithMonitors({{-800, 0, 0, 600}, {640, -100, 1280, 380}});
    ShowAndPaint();
    const auto& covers = Form1->Covers.Windows();
    ASSERT_EQ(covers.size(), 2u);
    EXPECT_EQ((TPoint{covers[0]->Left(), covers[0]->Top()}), (TPoint{-800, 0}));
    EXPECT_EQ((TPoint{covers[1]->Left(), covers[1]->Top()}), (TPoint{640, -100}));
    EXPECT_EQ(platform->FindWindow(Form1->Handle())->Origin(), (TPoint{0, 0}));
    EXPECT_EQ(platform->FocusedHandle(), Form1->Handle());  // the saver window is shown last
}

// Everything on the primary monitor: its drawing calls, its pixels, the generator and the
// animation state after each tick.
struct PrimaryRun {
    std::vector<std::vector<DrawCall>> calls;
    // After each tick: the generator's seed, the four phases, the level and the ring phase.
    std::vector<std::vector<std::int64_t>> states;
    std::string pixels;
};

TEST_F(CoverWindows, ThePrimaryMonitorIsDrawnExactlyAsWithoutOtherMonitors) {
    const auto run = [&](const std::vector<TRect>& others) {
        StartWithMonitors(others);
        ShowAndPaint();
        PrimaryRun result;
        for (int tick = 0; tick < 3; ++tick) {
            const auto calls = TracedTick();
            result.calls.push_back(On(Form1->Handle(), calls));
            // The covers draw after the primary's whole frame of the same tick.
            std::size_t last_primary = 0;
            for (std::size_t k = 0; k < calls.size(); ++k) {
                if (calls[k].window == Form1->Handle()) last_primary = k;
            }
            EXPECT_EQ(last_primary + 1, result.calls.back().size());
            EXPECT_EQ(calls.size() - result.calls.back().size(), others.empty() ? 0u : 4u * 5 + 25 + 4);
            result.states.push_back({RandomState.RandSeed, Plasma.PhaseA, Plasma.PhaseB, Plasma.PhaseC, Plasma.PhaseD,
                                     Plasma.Level, Form1->RingPhase});
        }
        cairo_surface_t* surface = platform->FindWindow(Form1->Handle())->Surface();
        cairo_surface_flush(surface);
        result.pixels.assign(reinterpret_cast<const char*>(cairo_image_surface_get_data(surface)),
                             static_cast<std::size_t>(cairo_image_surface_get_stride(surface)) * 480);
        return result;
    };
    const PrimaryRun alone = run({});
    // Left (4 x 5 tiles of 160 x 120 on 600 x 600), right (5 x 5 on 800 x 600), above (2 x 2).
    const PrimaryRun beside = run({{-600, 0, 0, 600}, {640, 0, 1440, 600}, {100, -200, 420, 0}});
    ASSERT_EQ(alone.calls.size(), beside.calls.size());
    for (std::size_t tick = 0; tick < alone.calls.size(); ++tick) {
        ASSERT_EQ(alone.calls[tick].size(), 22u);
        ASSERT_EQ(beside.calls[tick].size(), 22u);
        for (std::size_t k = 0; k < 22; ++k) {
            const DrawCall& a = alone.calls[tick][k];
            const DrawCall& b = beside.calls[tick][k];
            EXPECT_EQ(std::tie(a.kind, a.rect, a.color, a.size, a.text), std::tie(b.kind, b.rect, b.color, b.size, b.text))
                << "tick " << tick << " call " << k;
        }
    }
    EXPECT_EQ(alone.states, beside.states);
    EXPECT_TRUE(alone.pixels == beside.pixels);
}

TEST_F(CoverWindows, InputOnACoverEndsTheSaverAsOnTheSaverWindow) {
    const TRect right{640, 0, 1440, 600};
    const TRect left{-1024, 0, 0, 768};
    const TRect above{100, -200, 420, 0};
    struct Input {
        const char* what;
        TRect monitor;
        TPoint start;                  // the cursor when the saver shows, in screen coordinates
        std::uint32_t message;
        std::int32_t x, y;             // client coordinates on the cover
        bool ends;
    };
    const Input inputs[] = {
        {"5 right, 5 down on the right", right, {700, 100}, wm::MouseMove, 65, 105, false},
        {"6 right on the right", right, {700, 100}, wm::MouseMove, 66, 100, true},
        {"6 up on the right", right, {700, 100}, wm::MouseMove, 60, 94, true},
        {"5 left, 5 up on the left", left, {-500, 300}, wm::MouseMove, 519, 295, false},
        {"6 left on the left", left, {-500, 300}, wm::MouseMove, 518, 300, true},
        {"5 down above", above, {200, -100}, wm::MouseMove, 100, 105, false},
        {"6 down above", above, {200, -100}, wm::MouseMove, 100, 106, true},
        // The cursor started on the primary: any place on a cover is far from it.
        {"from the primary onto the right", right, {636, 300}, wm::MouseMove, 0, 300, false},
        {"from the primary far onto the right", right, {636, 300}, wm::MouseMove, 2, 300, true},
        {"a key on the left", left, {-500, 300}, wm::KeyDown, 0, 0, true},
        {"Alt alone on the left", left, {-500, 300}, wm::SysKeyDown, 0, 0, false},
        {"a button press alone above", above, {200, -100}, wm::LButtonDown, 10, 10, false},
    };
    for (const Input& input : inputs) {
        StartWithMonitors({input.monitor});
        platform->SetCursorPos(input.start);
        ShowAndPaint();
        const WindowHandle cover = OnlyCover().Handle();
        platform->PostMouse(cover, wm::MouseMove, input.start.x - input.monitor.Left,
                            input.start.y - input.monitor.Top);  // the move that comes with showing
        if (input.message == wm::KeyDown || input.message == wm::SysKeyDown) {
            platform->PostKey(cover, input.message, 'A');
        } else {
            platform->PostMouse(cover, input.message, input.x, input.y);
        }
        Tick();
        EXPECT_EQ(application->Terminated(), input.ends) << input.what;
    }
}

TEST_F(CoverWindows, AClickOnACoverEndsTheSaver) {
    StartWithMonitors({{640, 0, 1440, 600}});
    ShowAndPaint();
    const WindowHandle cover = OnlyCover().Handle();
    platform->PostMouse(cover, wm::LButtonDown, 300, 200);
    application->ProcessMessages();
    EXPECT_FALSE(application->Terminated());
    platform->PostMouse(cover, wm::LButtonUp, 300, 200);
    application->ProcessMessages();
    EXPECT_TRUE(application->Terminated());
}

TEST_F(CoverWindows, InConfigurationModeCoversOpenOnlyWithTheTestAndCloseWhenInputHidesIt) {
    StartWithMonitors({{640, 0, 1440, 600}}, /*other_main_window=*/true);
    main_window->Show();
    application->ProcessMessages();
    EXPECT_TRUE(Form1->Covers.Windows().empty());  // the dialog alone covers nothing

    // A key on the cover, then a click on the cover of the next test: each hides the saver
    // window and its covers and leaves the dialog.
    for (const std::uint32_t input : {wm::KeyDown, wm::LButtonUp}) {
        ShowAndPaint();
        const WindowHandle cover = OnlyCover().Handle();
        Tick();
        if (input == wm::KeyDown) {
            platform->PostKey(cover, wm::KeyDown, 'A');
        } else {
            platform->PostMouse(cover, wm::LButtonDown, 10, 10);
            platform->PostMouse(cover, wm::LButtonUp, 10, 10);
        }
        application->ProcessMessages();
        EXPECT_FALSE(application->Terminated()) << input;
        EXPECT_FALSE(Form1->Visible()) << input;
        EXPECT_TRUE(Form1->Covers.Windows().empty()) << input;
        const OffscreenWindow* window = platform->FindWindow(cover);
        EXPECT_TRUE(window == nullptr || !window->IsVisible()) << input;
        EXPECT_EQ(platform->CursorCounter(), 0) << input;
        EXPECT_FALSE(application->OnMessage) << input;
        EXPECT_TRUE(main_window->Visible()) << input;
    }
}

}  // namespace
}  // namespace morl

namespace morl {
namespace {

// The monitors change while the saver shows: a new one gets its cover, a gone one loses it,
// and a change that leaves the monitors as they were leaves the covers alone.
TEST_F(CoverWindows, ChangedMonitorsGetTheirCoversWhileTheSaverShows) {
    const TRect right{640, 0, 1280, 480};
    const TRect left{-800, 0, 0, 600};
    StartWithMonitors({right});
    ShowAndPaint();
    const WindowHandle first = OnlyCover().Handle();
    const auto display_change = [&] {
        TMsg msg;
        msg.hwnd = Form1->Handle();
        msg.message = wm::MonitorsChanged;
        platform->Post(msg);
        Application->ProcessMessages();
    };

    display_change();
    EXPECT_EQ(OnlyCover().Handle(), first) << "the same monitors: the same cover";

    platform->SetMonitors({Primary640By480, TMonitor{right, false}, TMonitor{left, false}});
    display_change();
    ASSERT_EQ(Form1->Covers.Windows().size(), 2u);
    EXPECT_EQ(platform->FindWindow(Form1->Covers.Windows()[1]->Handle())->Origin(), (TPoint{-800, 0}));
    EXPECT_EQ(On(Form1->Covers.Windows()[1]->Handle(), TracedTick()).size(), 5u * 5u);  // 800 x 600 in 160 x 120

    platform->SetMonitors({Primary640By480, TMonitor{left, false}});
    display_change();
    EXPECT_EQ(platform->FindWindow(OnlyCover().Handle())->Origin(), (TPoint{-800, 0}));
}

TEST_F(CoverWindows, AMonitorThatComesOrGoesChangesOnlyItsOwnCover) {
    const TRect right{640, 0, 1280, 480};
    const TRect farther{1280, 0, 1920, 480};
    const TRect left{-800, 0, 0, 600};
    StartWithMonitors({right, farther});
    ShowAndPaint();
    ASSERT_EQ(Form1->Covers.Windows().size(), 2u);
    const WindowHandle right_cover = Form1->Covers.Windows()[0]->Handle();
    const WindowHandle farther_cover = Form1->Covers.Windows()[1]->Handle();
    const auto display_change = [&](const std::vector<TMonitor>& monitors) {
        platform->SetMonitors(monitors);
        TMsg msg;
        msg.hwnd = Form1->Handle();
        msg.message = wm::MonitorsChanged;
        platform->Post(msg);
        Application->ProcessMessages();
    };
    // One more: the covers there were stay, the new monitor gets one of its own.
    display_change({Primary640By480, TMonitor{right, false}, TMonitor{farther, false}, TMonitor{left, false}});
    ASSERT_EQ(Form1->Covers.Windows().size(), 3u);
    EXPECT_EQ(Form1->Covers.Windows()[0]->Handle(), right_cover);
    EXPECT_EQ(Form1->Covers.Windows()[1]->Handle(), farther_cover);
    EXPECT_EQ(platform->FindWindow(Form1->Covers.Windows()[2]->Handle())->Origin(), (TPoint{-800, 0}));
    // One gone: its cover goes, the others stay.
    display_change({Primary640By480, TMonitor{farther, false}, TMonitor{left, false}});
    ASSERT_EQ(Form1->Covers.Windows().size(), 2u);
    EXPECT_EQ(Form1->Covers.Windows()[0]->Handle(), farther_cover);
    EXPECT_EQ(platform->FindWindow(right_cover), nullptr) << "the cover of a monitor that went is still there";
}

// The saver's own monitor takes another size (a new mode, a new scale): the saver starts again
// at that size, with its covers.
TEST_F(CoverWindows, ThePrimaryTakingAnotherSizeStartsTheSaverAgainAtIt) {
    const TRect right{640, 0, 1280, 480};
    StartWithMonitors({right});
    ShowAndPaint();
    platform->SetMonitors({TMonitor{TRect{0, 0, 800, 600}, true}, TMonitor{TRect{800, 0, 1440, 480}, false}});
    TMsg msg;
    msg.hwnd = Form1->Handle();
    msg.message = wm::MonitorsChanged;
    platform->Post(msg);
    Application->ProcessMessages();
    EXPECT_EQ(Form1->ScreenW, 800);
    EXPECT_EQ(Form1->ScreenH, 600);
    EXPECT_TRUE(Form1->Visible());
    EXPECT_EQ(Form1->Native()->ClientRect(), (TRect{0, 0, 800, 600}));
    ASSERT_EQ(Form1->Covers.Windows().size(), 1u);
    EXPECT_EQ(platform->FindWindow(OnlyCover().Handle())->Origin(), (TPoint{800, 0}));
    // The plasma's tiles are a quarter of the new size.
    bool tile_at_600 = false;
    for (const DrawCall& call : On(Form1->Handle(), TracedTick())) {
        tile_at_600 = tile_at_600 || (call.kind == DrawCall::Kind::Draw && call.rect.Left == 600);
    }
    EXPECT_TRUE(tile_at_600) << "no tile at a quarter of 800 times three";
}

}  // namespace
}  // namespace morl
