// The X11 backend's pieces on a real X server (the harness's Xvfb): the messages it makes of
// input, what the cairo device puts on a window, the memo's text, timers and foreign windows.
// GoogleTest first: Xlib's headers define None and Bool as macros.
#include <gtest/gtest.h>

#include <FL/Enumerations.H>
#include <FL/x.H>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/dpms.h>
#include <cairo-xlib.h>

#include <cmath>

#include <memory>
#include <vector>

#include "forms/application.h"
#include "shared_platform.h"
#include "forms/x11/display_power.h"
#include "forms/x11/foreign_form_window.h"
#include "forms/x11/foreign_window.h"
#include "forms/desktop/silent_mci_device.h"
#include "forms/x11/x11_memo.h"
#include "forms/x11/x11_platform.h"
#include "forms/x11/x11_window.h"

namespace morl {
namespace {

class X11Backend : public ::testing::Test {
protected:
    X11Backend() : platform_(SharedPlatform()), application_(std::make_unique<TApplication>(platform_)) {
        application_->CreateForm(form_);
        form_->BorderStyle = TBorderStyle::bsSingle;
        form_->SetBounds(0, 0, 240, 160);
    }
    ~X11Backend() override {
        application_.reset();
        platform_.Pause(10);
    }

    void ShowAndSettle() {
        form_->Show();
        XSync(platform_.XDisplay(), False);
        platform_.Pause(200);
        Drain();
    }
    void Drain() {
        TMsg msg;
        while (platform_.TakeWaitingMessage(msg)) {
        }
    }
    Window XWindowOf(TForm& form) { return fl_xid(&dynamic_cast<X11Window*>(form.Native())->Widget()); }

    // The window's client area as the server has it, pixel by pixel.
    struct Image {
        XImage* image = nullptr;
        Image() = default;
        Image(const Image&) = delete;
        ~Image() { XDestroyImage(image); }
        std::uint32_t operator()(int x, int y) const { return XGetPixel(image, x, y) & 0xFFFFFF; }
    };
    std::unique_ptr<Image> ReadBack() {
        platform_.FlushDrawing();
        XSync(platform_.XDisplay(), False);
        auto image = std::make_unique<Image>();
        image->image = XGetImage(platform_.XDisplay(), XWindowOf(*form_), 0, 0, 240, 160, AllPlanes, ZPixmap);
        return image;
    }
    // Waits (up to a second of messages) for the first message of a number.
    bool NextMessage(std::uint32_t number, TMsg& found) {
        for (int round = 0; round < 50; ++round) {
            TMsg msg;
            while (platform_.TakeWaitingMessage(msg)) {
                if (msg.message == number) {
                    found = msg;
                    return true;
                }
            }
            platform_.Pause(20);
        }
        return false;
    }

    X11Platform& platform_;
    std::unique_ptr<TApplication> application_;
    TForm* form_ = nullptr;
};

constexpr std::uint32_t Rgb(int r, int g, int b) { return (r << 16) | (g << 8) | b; }

TEST_F(X11Backend, AWindowThatNoWindowManagerHandlesStillCarriesTheProgramsClassAndName) {
    const char* old_class = Fl_Window::default_xclass();
    Fl_Window::default_xclass("morl");
    form_->BorderStyle = TBorderStyle::bsNone;
    form_->FormStyle = TFormStyle::fsStayOnTop;  // a cover: override-redirect at its bounds
    ShowAndSettle();
    XClassHint hint{};
    ASSERT_NE(XGetClassHint(platform_.XDisplay(), XWindowOf(*form_), &hint), 0) << "no WM_CLASS";
    EXPECT_STREQ(hint.res_name, "morl");
    EXPECT_STREQ(hint.res_class, "Morl");
    XFree(hint.res_name);
    XFree(hint.res_class);
    char* name = nullptr;
    ASSERT_NE(XFetchName(platform_.XDisplay(), XWindowOf(*form_), &name), 0) << "no WM_NAME";
    EXPECT_STREQ(name, "Morl");
    XFree(name);
    form_->Hide();
    Fl_Window::default_xclass(old_class);
}

TEST_F(X11Backend, ABitmapDrawnSixteenTimesLandsAtEachPlace) {
    ShowAndSettle();
    TBitmap tile;
    tile.SetWidth(12);
    tile.SetHeight(9);
    tile.SetPixelFormat(TPixelFormat::pf24bit);
    for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < 12; ++x) {
            std::uint8_t* pixel = tile.ScanLine(y) + 3 * x;
            pixel[0] = static_cast<std::uint8_t>(10 * y);  // blue
            pixel[1] = static_cast<std::uint8_t>(20 * x);  // green
            pixel[2] = 200;                                // red
        }
    }
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) form_->Canvas.Draw(20 + j * 12, 10 + i * 9, tile);
    }
    const auto image = ReadBack();
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            for (int y = 0; y < 9; ++y) {
                for (int x = 0; x < 12; ++x) {
                    ASSERT_EQ((*image)(20 + j * 12 + x, 10 + i * 9 + y), Rgb(200, 20 * x, 10 * y)) << i << j << x << y;
                }
            }
        }
    }
    EXPECT_NE((*image)(20 + 48, 10), Rgb(200, 0, 0));  // nothing beyond the last tile
}

TEST_F(X11Backend, AnEllipseOutlineAndTextAreDrawnInTheirColours) {
    ShowAndSettle();
    form_->Canvas.Brush.Style = TBrushStyle::bsClear;
    form_->Canvas.Pen.Color = RgbColor(255, 0, 0);
    form_->Canvas.Ellipse(20, 20, 101, 101);
    form_->Canvas.Font.Name = "Arial";
    form_->Canvas.Font.Size = 24;
    form_->Canvas.Font.Color = RgbColor(0, 0, 255);
    form_->Canvas.TextOut(130, 40, "W");
    const auto image = ReadBack();
    int rim = 0;
    for (int y = 55; y <= 65; ++y) rim += (*image)(20, y) == Rgb(255, 0, 0) || (*image)(21, y) == Rgb(255, 0, 0);
    EXPECT_GT(rim, 5) << "the left edge of the ring";
    EXPECT_NE((*image)(60, 60), Rgb(255, 0, 0)) << "the clear brush leaves the inside";
    int ink = 0;
    for (int y = 40; y < 80; ++y) {
        for (int x = 130; x < 170; ++x) ink += (*image)(x, y) == Rgb(0, 0, 255);
    }
    EXPECT_GT(ink, 40) << "the glyph's pixels";
}

// Rings of many sizes, some running off the window's edges, each drawn twice (the second time
// from what the first left behind), with thin and thick pens: the very pixels the server gives
// a stroke of the same circle straight onto the window.
TEST_F(X11Backend, RingOutlinesAreThePixelsOfTheServersOwnStrokes) {
    ShowAndSettle();
    cairo_surface_t* window = cairo_xlib_surface_create(platform_.XDisplay(), XWindowOf(*form_), fl_visual->visual, 240, 160);
    auto background = [&] {
        cairo_t* cr = cairo_create(window);
        cairo_set_source_rgb(cr, 0.2, 0.4, 0.6);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_flush(window);
    };
    struct Ring {
        TRect rect;
        TColor color;
        std::int32_t pen_width;
    };
    std::vector<Ring> rings;
    for (std::int32_t pass = 0; pass < 2; ++pass) {
        for (const TPoint centre : {TPoint{120, 80}, TPoint{5, 150}, TPoint{230, 3}}) {
            for (std::int32_t r = 1; r < 180; r += 4) {
                rings.push_back(Ring{TRect{centre.x - r, centre.y - r, centre.x + r, centre.y + r},
                                     (r / 4 + pass) % 2 ? RgbColor(240, 224, 192) : RgbColor(0, 0, 0), r % 7 == 0 ? 3 : 1});
            }
        }
    }
    background();
    form_->Canvas.Brush.Style = TBrushStyle::bsClear;
    for (const Ring& ring : rings) {
        form_->Canvas.Pen.Color = ring.color;
        form_->Canvas.Pen.Width = ring.pen_width;
        form_->Canvas.Ellipse(ring.rect.Left, ring.rect.Top, ring.rect.Right, ring.rect.Bottom);
    }
    const auto drawn = ReadBack();

    background();
    for (const Ring& ring : rings) {
        cairo_t* cr = cairo_create(window);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        cairo_save(cr);
        cairo_translate(cr, (ring.rect.Left + ring.rect.Right) / 2.0, (ring.rect.Top + ring.rect.Bottom) / 2.0);
        cairo_scale(cr, (ring.rect.Right - ring.rect.Left) / 2.0 - 0.5, (ring.rect.Bottom - ring.rect.Top) / 2.0 - 0.5);
        cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
        cairo_restore(cr);
        cairo_set_source_rgb(cr, RedOf(ring.color) / 255.0, GreenOf(ring.color) / 255.0, BlueOf(ring.color) / 255.0);
        cairo_set_line_width(cr, ring.pen_width);
        cairo_stroke(cr);
        cairo_destroy(cr);
    }
    cairo_surface_flush(window);
    const auto expected = ReadBack();
    cairo_surface_destroy(window);

    int differing = 0;
    int ink = 0;
    for (int y = 0; y < 160; ++y) {
        for (int x = 0; x < 240; ++x) {
            differing += (*drawn)(x, y) != (*expected)(x, y);
            ink += (*expected)(x, y) == Rgb(240, 224, 192);
        }
    }
    EXPECT_GT(ink, 1000) << "the rings are there to compare ";
    EXPECT_EQ(differing, 0);
}

TEST_F(X11Backend, PointerMovesAndKeysArriveAsWindowsMessages) {
    ShowAndSettle();
    Display* display = platform_.XDisplay();
    XWarpPointer(display, None, XWindowOf(*form_), 0, 0, 0, 0, 37, 21);
    XSync(display, False);
    TMsg move;
    ASSERT_TRUE(NextMessage(wm::MouseMove, move));
    EXPECT_EQ(move.hwnd, form_->Handle());
    EXPECT_EQ(MousePoint(move), (TPoint{37, 21}));

    XEvent key{};
    key.xkey.type = KeyPress;
    key.xkey.display = display;
    key.xkey.window = XWindowOf(*form_);
    key.xkey.root = DefaultRootWindow(display);
    key.xkey.keycode = XKeysymToKeycode(display, XK_q);
    key.xkey.same_screen = True;
    XSendEvent(display, XWindowOf(*form_), True, KeyPressMask, &key);
    XSync(display, False);
    TMsg down;
    ASSERT_TRUE(NextMessage(wm::KeyDown, down));
    EXPECT_EQ(down.wParam, 'Q');
}

TEST_F(X11Backend, AClickSomewhereNewReportsTheMoveThereFirstAndALateMoveThereIsNone) {
    ShowAndSettle();
    Display* display = platform_.XDisplay();
    const Window window = XWindowOf(*form_);
    int left = 0, top = 0;
    Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &left, &top, &child);
    const int x = 53, y = 29;
    XEvent press{};
    press.xbutton.type = ButtonPress;
    press.xbutton.display = display;
    press.xbutton.window = window;
    press.xbutton.root = DefaultRootWindow(display);
    press.xbutton.x = x;
    press.xbutton.y = y;
    press.xbutton.x_root = left + x;
    press.xbutton.y_root = top + y;
    press.xbutton.button = Button1;
    press.xbutton.same_screen = True;
    XEvent release = press;
    release.xbutton.type = ButtonRelease;
    release.xbutton.state = Button1Mask;
    XSendEvent(display, window, True, ButtonPressMask, &press);
    XSendEvent(display, window, True, ButtonReleaseMask, &release);
    // FLTK holds a motion back until the events after it are handled: here it comes last.
    XWarpPointer(display, None, window, 0, 0, 0, 0, x, y);
    XSync(display, False);
    std::vector<std::uint32_t> mouse;
    TMsg msg;
    for (int round = 0; round < 10; ++round) {
        while (platform_.TakeWaitingMessage(msg)) {
            if (msg.message == wm::MouseMove || msg.message == wm::LButtonDown || msg.message == wm::LButtonUp) {
                mouse.push_back(msg.message);
                EXPECT_EQ(MousePoint(msg), (TPoint{x, y}));
            }
        }
        platform_.Pause(20);
    }
    EXPECT_EQ(mouse, (std::vector<std::uint32_t>{wm::MouseMove, wm::LButtonDown, wm::LButtonUp}));
}

TEST_F(X11Backend, TimerTicksArriveAsTimerMessagesUntilStopped) {
    ShowAndSettle();
    form_->SetNativeTimer(7, 25);
    TMsg tick;
    ASSERT_TRUE(NextMessage(wm::Timer, tick));
    EXPECT_EQ(tick.wParam, 7u);
    form_->KillNativeTimer(7);
    Drain();
    platform_.Pause(80);
    EXPECT_FALSE(platform_.TakeWaitingMessage(tick)) << "a tick after the timer stopped";
}

// Another client's grab of the server holds back everything we send: the frame just drawn
// stays pending for as long as the grab lasts.
struct ServerGrab {
    Display* other = XOpenDisplay(nullptr);
    ServerGrab() {
        if (!other) return;
        XGrabServer(other);
        XSync(other, False);
    }
    ~ServerGrab() { Release(); }
    void Release() {
        if (!other) return;
        XUngrabServer(other);
        XCloseDisplay(other);
        other = nullptr;
    }
};

TEST_F(X11Backend, TicksDueWhileTheServerIsBusyWithTheLastFrameAreDroppedSaveOneASecond) {
    ShowAndSettle();
    form_->SetNativeTimer(7, 25);
    TMsg tick;
    ASSERT_TRUE(NextMessage(wm::Timer, tick));
    EXPECT_FALSE(platform_.FramePending()) << "the server is idle";

    ServerGrab grab;
    ASSERT_NE(grab.other, nullptr);
    dynamic_cast<X11Window*>(form_->Native())->Paint();
    platform_.FlushDrawing();
    EXPECT_TRUE(platform_.FramePending()) << "a frame the server has not drawn yet";
    Drain();
    platform_.Pause(300);  // a dozen ticks' time
    EXPECT_FALSE(platform_.TakeWaitingMessage(tick)) << "a tick while the last frame is pending";
    // The music goes on: about once a second a tick still comes.
    ASSERT_TRUE(NextMessage(wm::Timer, tick));
    EXPECT_EQ(tick.wParam, 7u);
    EXPECT_TRUE(platform_.FramePending());

    grab.Release();
    ASSERT_TRUE(NextMessage(wm::Timer, tick)) << "ticks once the server is done";
    platform_.Pause(50);
    Drain();
    EXPECT_FALSE(platform_.FramePending()) << "the frame was drawn";
    EXPECT_TRUE(NextMessage(wm::Timer, tick));
    form_->KillNativeTimer(7);
}

// Another client (as xrandr would) gives the screen's output a mode of another size, and then
// its own again: each change is told to the windows, and the monitor is listed at its size.
TEST_F(X11Backend, AMonitorThatChangesWhileRunningIsToldToTheWindowsAndListedAnew) {
    ShowAndSettle();
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    const Window root = DefaultRootWindow(other);
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(other, root);
    ASSERT_NE(resources, nullptr);
    ASSERT_GE(resources->noutput, 1);
    RROutput output = resources->outputs[0];
    XRROutputInfo* output_info = XRRGetOutputInfo(other, resources, output);
    ASSERT_NE(output_info, nullptr);
    ASSERT_NE(output_info->crtc, 0u) << "the output shows nothing";
    const RRCrtc crtc = output_info->crtc;
    XRRCrtcInfo* crtc_info = XRRGetCrtcInfo(other, resources, crtc);
    ASSERT_NE(crtc_info, nullptr);
    const RRMode own_mode = crtc_info->mode;
    const TMonitor own_monitor = Screen->Monitors().front();

    char name[] = "morl-test-640x480";
    XRRModeInfo* smaller = XRRAllocModeInfo(name, static_cast<int>(sizeof name - 1));
    smaller->width = 640;
    smaller->height = 480;
    smaller->hSyncStart = 656;
    smaller->hSyncEnd = 752;
    smaller->hTotal = 800;
    smaller->vSyncStart = 490;
    smaller->vSyncEnd = 492;
    smaller->vTotal = 525;
    smaller->dotClock = 25175000;
    const RRMode smaller_mode = XRRCreateMode(other, root, smaller);
    XRRAddOutputMode(other, output, smaller_mode);

    struct Case {
        const char* change;
        RRMode mode;
        std::int32_t width;
        std::int32_t height;
    };
    for (const Case c : {Case{"smaller", smaller_mode, 640, 480},
                         Case{"its own again", own_mode, own_monitor.Width(), own_monitor.Height()}}) {
        Drain();
        ASSERT_EQ(XRRSetCrtcConfig(other, resources, crtc, CurrentTime, crtc_info->x, crtc_info->y, c.mode,
                                   crtc_info->rotation, &output, 1),
                  RRSetConfigSuccess)
            << c.change;
        XSync(other, False);
        TMsg told;
        EXPECT_TRUE(NextMessage(wm::MonitorsChanged, told)) << c.change;
        EXPECT_EQ(told.hwnd, form_->Handle()) << c.change;
        const std::vector<TMonitor> monitors = Screen->Monitors();
        ASSERT_FALSE(monitors.empty()) << c.change;
        EXPECT_EQ(monitors.front().Width(), c.width) << c.change;
        EXPECT_EQ(monitors.front().Height(), c.height) << c.change;
    }

    XRRDeleteOutputMode(other, output, smaller_mode);
    XRRDestroyMode(other, smaller_mode);
    XSync(other, False);
    XRRFreeModeInfo(smaller);
    XRRFreeCrtcInfo(crtc_info);
    XRRFreeOutputInfo(output_info);
    XRRFreeScreenResources(resources);
    XCloseDisplay(other);
}

TEST_F(X11Backend, TheMemoGivesBackTheTextItWasGiven) {
    TMemo& memo = form_->AddMemo();
    memo.SetText("first line\nsecond line, a little longer\n");
    EXPECT_EQ(memo.Text(), "first line\nsecond line, a little longer\n");
    memo.SetText("windows\r\nline ends\r\n");
    EXPECT_EQ(memo.Text(), "windows\nline ends\n");
}

TEST_F(X11Backend, AForeignWindowIsMeasuredAndItsDestructionNoticed) {
    Display* owner = XOpenDisplay(nullptr);
    ASSERT_NE(owner, nullptr);
    const Window window = XCreateSimpleWindow(owner, DefaultRootWindow(owner), 300, 10, 153, 113, 0, 0, 0);
    XMapWindow(owner, window);
    XSync(owner, False);

    ForeignWindow foreign(platform_, static_cast<std::uint32_t>(window));
    bool gone = false;
    foreign.on_gone = [&gone] { gone = true; };
    ASSERT_TRUE(foreign.Exists());
    EXPECT_EQ(foreign.Width(), 153);
    EXPECT_EQ(foreign.Height(), 113);
    EXPECT_TRUE(foreign.Visible());

    XDestroyWindow(owner, window);
    XSync(owner, False);
    for (int round = 0; round < 50 && !gone; ++round) platform_.Pause(20);
    EXPECT_TRUE(gone);
    EXPECT_FALSE(foreign.Exists());
    EXPECT_EQ(foreign.Surface(), nullptr);
    XCloseDisplay(owner);

    ForeignWindow never(platform_, 0x1fffff0u);
    EXPECT_FALSE(never.Exists());
}

// A form as the saver's own is made: borderless and maximised before its window is.
struct SaverRoleForm : TForm {
    explicit SaverRoleForm(TApplication& application) : TForm(application) {
        BorderStyle = TBorderStyle::bsNone;
        WindowState = TWindowState::wsMaximized;
    }
};

// A cover as the covers are made: borderless and kept on top.
struct CoverRoleForm : TForm {
    explicit CoverRoleForm(TApplication& application) : TForm(application) {
        BorderStyle = TBorderStyle::bsNone;
        FormStyle = TFormStyle::fsStayOnTop;
    }
};

TEST_F(X11Backend, OnlyTheSaversWindowDrawsIntoTheWindowNamedForIt) {
    Display* owner = XOpenDisplay(nullptr);
    ASSERT_NE(owner, nullptr);
    const Window target = XCreateSimpleWindow(owner, DefaultRootWindow(owner), 300, 10, 153, 113, 0, 0, 0);
    XMapWindow(owner, target);
    XSync(owner, False);
    const std::int32_t screen_width = platform_.ScreenWidth();
    const std::int32_t screen_height = platform_.ScreenHeight();

    platform_.DrawSaverInto(target);
    CoverRoleForm* cover = nullptr;
    application_->CreateForm(cover);
    SaverRoleForm* saver = nullptr;
    application_->CreateForm(saver);
    TForm* ordinary = nullptr;
    application_->CreateForm(ordinary);
    EXPECT_NE(dynamic_cast<X11Window*>(cover->Native()), nullptr);
    EXPECT_NE(dynamic_cast<X11Window*>(ordinary->Native()), nullptr);
    ASSERT_NE(dynamic_cast<ForeignFormWindow*>(saver->Native()), nullptr);
    // It draws into the named window: its size is that window's, and so is the screen's.
    EXPECT_EQ(saver->ClientWidth(), 153);
    EXPECT_EQ(saver->ClientHeight(), 113);
    EXPECT_EQ(platform_.ScreenWidth(), 153);

    // Named no longer, the saver makes a window of its own again.
    platform_.DrawSaverInto(0);
    SaverRoleForm* own = nullptr;
    application_->CreateForm(own);
    EXPECT_NE(dynamic_cast<X11Window*>(own->Native()), nullptr);

    // The forms go before the window, so that its going ends no loop; the screen is the
    // server's again for the tests after this one.
    application_.reset();
    platform_.SetScreenSize(screen_width, screen_height);
    XDestroyWindow(owner, target);
    XCloseDisplay(owner);
}

TEST(DisplayPowerState, OnlyAnEnabledDpmsAtAnotherLevelThanOnHasTheMonitorsAsleep) {
    struct Case {
        bool enabled;
        DpmsLevel level;
        bool asleep;
    };
    for (const Case c : {Case{true, DpmsLevel::On, false}, Case{true, DpmsLevel::Standby, true},
                         Case{true, DpmsLevel::Suspend, true}, Case{true, DpmsLevel::Off, true},
                         Case{false, DpmsLevel::Off, false}, Case{false, DpmsLevel::On, false}}) {
        EXPECT_EQ(DpmsAsleep(c.enabled, c.level), c.asleep) << c.enabled << static_cast<int>(c.level);
    }
}

TEST_F(X11Backend, AServerWithoutDpmsHasItsDisplayOnAndTheWindowIsDrawn) {
    // Xvfb has no DPMS extension: the platform cannot tell, and says the display is on.
    int event_base = 0;
    int error_base = 0;
    ASSERT_FALSE(DPMSQueryExtension(platform_.XDisplay(), &event_base, &error_base)) << "this Xvfb has DPMS";
    EXPECT_FALSE(DisplayPower(platform_.XDisplay()).Known());
    EXPECT_FALSE(platform_.DisplayOff());
    EXPECT_FALSE(Screen->DisplayOff());
}

}  // namespace
}  // namespace morl
