#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "forms/application.h"
#include "forms/win32/console_display_state.h"
#include "forms/win32/gdi_device.h"
#include "forms/win32/win32_platform.h"
#include "system/windows_api.h"
#include "smgrafd/temp_dir.h"

namespace morl {
namespace {

class Win32Fixture : public ::testing::Test {
protected:
    // The quit that an earlier test's application posted may still wait in the thread's queue.
    void SetUp() override {
        MSG quit;
        while (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
    }
    Win32Platform platform{GetModuleHandleW(nullptr)};
    TApplication application{platform};
};

using MessageLoop = Win32Fixture;

TEST_F(MessageLoop, FilterSeesQueuedMessagesBeforeTheirHandlersAndCanStopThem) {
    TForm* form = nullptr;
    application.CreateForm(form);
    form->SetBounds(10, 10, 100, 80);
    std::vector<std::string> log;
    TTimer& timer = form->AddTimer();
    timer.SetInterval(10);
    timer.OnTimer = [&](TObject*) { log.push_back("tick"); };
    timer.UpdateTimer();
    bool stop_ticks = false;
    application.OnMessage = [&](TMsg& msg, bool& handled) {
        if (msg.message == WM_TIMER) {
            log.push_back("filter");
            handled = stop_ticks;
        }
    };
    const DWORD start = GetTickCount();
    while (log.size() < 2 && GetTickCount() - start < 5000) {
        application.ProcessMessages();
        Sleep(5);
    }
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0], "filter");
    EXPECT_EQ(log[1], "tick");

    stop_ticks = true;
    log.clear();
    const DWORD again = GetTickCount();
    while (log.size() < 3 && GetTickCount() - again < 5000) {
        application.ProcessMessages();
        Sleep(5);
    }
    EXPECT_EQ(log, (std::vector<std::string>{"filter", "filter", "filter"}));
}

TEST_F(MessageLoop, ActivationMessagesAreSentStraightToTheWindowNotThroughTheFilter) {
    TForm* form = nullptr;
    application.CreateForm(form);
    form->SetBounds(10, 10, 100, 80);
    std::vector<std::uint32_t> filtered;
    application.OnMessage = [&](TMsg& msg, bool&) { filtered.push_back(msg.message); };
    form->Show();
    SendMessageW(reinterpret_cast<HWND>(form->Handle()), WM_ACTIVATE, WA_ACTIVE, 0);
    application.ProcessMessages();
    for (std::uint32_t message : filtered) {
        EXPECT_NE(message, static_cast<std::uint32_t>(WM_ACTIVATE));
        EXPECT_NE(message, static_cast<std::uint32_t>(WM_ACTIVATEAPP));
        EXPECT_NE(message, static_cast<std::uint32_t>(WM_NCACTIVATE));
    }

    PostMessageW(reinterpret_cast<HWND>(form->Handle()), WM_KEYDOWN, 'A', 1);
    application.ProcessMessages();
    // A posted key passes the filter (and its translation, WM_CHAR, follows it).
    EXPECT_NE(std::find(filtered.begin(), filtered.end(), static_cast<std::uint32_t>(WM_KEYDOWN)), filtered.end());
}

// The system lists a program by its unowned top-level windows; the application window is the
// one, titled with the application's title, and owns every form.
TEST_F(MessageLoop, TheApplicationWindowCarriesTheTitleAndOwnsTheForms) {
    auto text_of = [](HWND hwnd) {
        wchar_t text[64] = {};
        GetWindowTextW(hwnd, text, 64);
        return Narrow(text);
    };
    HWND app = platform.ApplicationWindow();
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(text_of(app), "Morl");
    application.Title = "Lorvane";
    EXPECT_EQ(text_of(app), "Lorvane");
    EXPECT_EQ(GetWindow(app, GW_OWNER), nullptr);
    EXPECT_EQ(GetAncestor(app, GA_PARENT), GetDesktopWindow());
    EXPECT_EQ(GetWindowLongPtrW(app, GWL_EXSTYLE) & WS_EX_TOOLWINDOW, 0);

    TForm* form = nullptr;
    application.CreateForm(form);
    form->SetBounds(10, 10, 100, 80);
    form->SetCaption("Morl Saver v1.1b");
    EXPECT_FALSE(IsWindowVisible(app));
    form->Show();
    EXPECT_TRUE(IsWindowVisible(app));
    EXPECT_EQ(GetWindow(reinterpret_cast<HWND>(form->Handle()), GW_OWNER), app);
    RECT rect{};
    GetWindowRect(app, &rect);
    EXPECT_EQ(rect.right - rect.left, 0);
    EXPECT_EQ(rect.bottom - rect.top, 0);
}

TEST_F(MessageLoop, ClosingTheMainWindowEndsRun) {
    TForm* form = nullptr;
    application.CreateForm(form);
    form->SetBounds(10, 10, 100, 80);
    PostMessageW(reinterpret_cast<HWND>(form->Handle()), WM_CLOSE, 0, 0);
    application.Run();
    EXPECT_TRUE(application.Terminated());
}

TEST_F(MessageLoop, TheConsoleDisplayStateTheSystemSendsIsWhatThePlatformSays) {
    // The notification as the system sends it to the application window: Wine sends none.
    struct Notification {
        GUID setting;
        DWORD length;
        DWORD state;
        bool off_after;
    };
    constexpr GUID other_setting{0x02731015, 0x4510, 0x4526, {0x99, 0xe6, 0xe5, 0xa1, 0x7e, 0xbd, 0x1a, 0xea}};
    const Notification notifications[] = {
        {ConsoleDisplayState, sizeof(DWORD), 0, true},   // off
        {other_setting, sizeof(DWORD), 1, true},         // another setting changes nothing
        {ConsoleDisplayState, 0, 1, true},               // nor one without its value
        {ConsoleDisplayState, sizeof(DWORD), 2, false},  // dimmed still shows
        {ConsoleDisplayState, sizeof(DWORD), 0, true},
        {ConsoleDisplayState, sizeof(DWORD), 1, false},  // on
    };
    EXPECT_FALSE(platform.DisplayOff());
    for (const Notification& n : notifications) {
        struct {
            POWERBROADCAST_SETTING head;
            DWORD room;
        } message{};
        message.head.PowerSetting = n.setting;
        message.head.DataLength = n.length;
        std::memcpy(message.head.Data, &n.state, sizeof n.state);
        const LRESULT answer = SendMessageW(platform.ApplicationWindow(), WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE,
                                            reinterpret_cast<LPARAM>(&message));
        EXPECT_EQ(answer, TRUE);
        EXPECT_EQ(platform.DisplayOff(), n.off_after) << n.state << " " << n.length;
        EXPECT_EQ(Screen->DisplayOff(), n.off_after);
    }
}

using Screen_ = Win32Fixture;

TEST_F(Screen_, MonitorsAreTheSystemsWithThePrimaryAtTheOriginInTheScreensSize) {
    const std::vector<TMonitor> monitors = Screen->Monitors();
    ASSERT_EQ(static_cast<int>(monitors.size()), GetSystemMetrics(SM_CMONITORS));
    int primaries = 0;
    for (const TMonitor& monitor : monitors) {
        if (!monitor.Primary) continue;
        ++primaries;
        EXPECT_EQ(monitor.BoundsRect, (TRect{0, 0, Screen->Width(), Screen->Height()}));
    }
    EXPECT_EQ(primaries, 1);
}

TEST_F(Screen_, AStayOnTopFormIsATopMostWindowAtItsBounds) {
    for (const TFormStyle style : {TFormStyle::fsNormal, TFormStyle::fsStayOnTop}) {
        TForm form(application);
        form.BorderStyle = TBorderStyle::bsNone;
        form.FormStyle = style;
        form.SetBounds(30, 40, 120, 90);
        form.Show();
        const HWND hwnd = reinterpret_cast<HWND>(form.Handle());
        const bool top_most = (GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
        EXPECT_EQ(top_most, style == TFormStyle::fsStayOnTop);
        RECT outer{};
        GetWindowRect(hwnd, &outer);
        EXPECT_EQ((TRect{outer.left, outer.top, outer.right, outer.bottom}), (TRect{30, 40, 150, 130}));
    }
}

TEST_F(Screen_, ANewScaleOrDisplayModeTellsTheFormOnceAndTheWindowKeepsItsPlace) {
    TForm form(application);
    form.BorderStyle = TBorderStyle::bsNone;
    form.SetBounds(30, 40, 120, 90);
    int told = 0;
    form.OnMonitorsChange = [&](TObject*) { ++told; };
    form.Show();
    const HWND hwnd = reinterpret_cast<HWND>(form.Handle());
    // The place the system proposes for a window that follows the new scale of 150%.
    RECT proposed{45, 60, 225, 195};
    struct Change {
        const char* name;
        std::vector<UINT> messages;
    };
    for (const Change& change : {Change{"scale", {WM_DPICHANGED}}, Change{"display mode", {WM_DISPLAYCHANGE}},
                                  Change{"both", {WM_DPICHANGED, WM_DISPLAYCHANGE, WM_DPICHANGED}}}) {
        SCOPED_TRACE(change.name);
        told = 0;
        for (UINT message : change.messages) {
            const WPARAM wparam = message == WM_DPICHANGED ? MAKEWPARAM(144, 144) : 32;
            const LPARAM lparam = message == WM_DPICHANGED ? reinterpret_cast<LPARAM>(&proposed) : MAKELPARAM(1024, 768);
            SendMessageW(hwnd, message, wparam, lparam);
        }
        application.ProcessMessages();
        EXPECT_EQ(told, 1);
        RECT outer{};
        GetWindowRect(hwnd, &outer);
        EXPECT_EQ((TRect{outer.left, outer.top, outer.right, outer.bottom}), (TRect{30, 40, 150, 130}));
    }
}

template <typename Entry>
Entry User32Entry(const char* name) {
    return reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name)));
}

TEST_F(Screen_, AFormLaidOutFor96DpiIsScaledByTheSystemAndOneShownFromItsHandlerIsInScreenPixels) {
    const auto is_valid = User32Entry<BOOL(WINAPI*)(DPI_AWARENESS_CONTEXT)>("IsValidDpiAwarenessContext");
    const auto context_of = User32Entry<DPI_AWARENESS_CONTEXT(WINAPI*)(HWND)>("GetWindowDpiAwarenessContext");
    const auto awareness_of =
        User32Entry<DPI_AWARENESS(WINAPI*)(DPI_AWARENESS_CONTEXT)>("GetAwarenessFromDpiAwarenessContext");
    if (!is_valid || !context_of || !awareness_of || !is_valid(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2)) {
        GTEST_SKIP() << "this system has no per-monitor dpi awareness version 2";
    }
    TForm dialog(application);
    dialog.BorderStyle = TBorderStyle::bsSingle;
    dialog.PixelScaling = TPixelScaling::psSystemScaled;
    dialog.SetBounds(20, 20, 200, 100);
    // The dialog's Test: its click handler shows a window of screen pixels, while the system
    // runs the dialog's window procedure in the dialog's 96-dpi pixels.
    std::unique_ptr<TForm> saver;
    dialog.OnClick = [&](TObject*) {
        saver = std::make_unique<TForm>(application);
        saver->BorderStyle = TBorderStyle::bsNone;
        saver->SetBounds(0, 0, 50, 50);
        saver->Show();
    };
    dialog.Show();
    const HWND dialog_window = reinterpret_cast<HWND>(dialog.Handle());
    PostMessageW(dialog_window, WM_LBUTTONDOWN, MK_LBUTTON, MakeMouseLParam(5, 5));
    PostMessageW(dialog_window, WM_LBUTTONUP, 0, MakeMouseLParam(5, 5));
    application.ProcessMessages();
    ASSERT_TRUE(saver);
    EXPECT_EQ(awareness_of(context_of(dialog_window)), DPI_AWARENESS_UNAWARE);
    EXPECT_EQ(awareness_of(context_of(reinterpret_cast<HWND>(saver->Handle()))), DPI_AWARENESS_PER_MONITOR_AWARE);
}

// A 32-bit memory surface the device draws on, read back pixel by pixel.
class MemorySurface : public ::testing::Test {
protected:
    void SetUp() override {
        dc = CreateCompatibleDC(nullptr);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = 64;
        info.bmiHeader.biHeight = -48;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        surface = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        previous = SelectObject(dc, surface);
        device.SetDC(dc);
        device.FillRect(TRect{0, 0, 64, 48}, RgbColor(240, 240, 240));
    }
    void TearDown() override {
        SelectObject(dc, previous);
        DeleteObject(surface);
        DeleteDC(dc);
    }
    TColor Pixel(int x, int y) {
        GdiFlush();
        return static_cast<TColor>(GetPixel(dc, x, y));
    }
    HDC dc = nullptr;
    HBITMAP surface = nullptr;
    HGDIOBJ previous = nullptr;
    GdiDevice device;
};

using GdiCanvas = MemorySurface;

TEST_F(GdiCanvas, BitmapRowsArePaddedAndDrawnTopDownAtTheirSize) {
    TBitmap bitmap;
    bitmap.SetSize(3, 2);
    bitmap.SetPixelFormat(TPixelFormat::pf24bit);
    EXPECT_EQ(bitmap.Stride(), 12u);  // 9 bytes of pixels, padded to 4
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 3; ++column) {
            std::uint8_t* p = bitmap.ScanLine(row) + 3 * column;
            p[0] = static_cast<std::uint8_t>(10 * column);  // blue
            p[1] = static_cast<std::uint8_t>(100 + row);    // green
            p[2] = 200;                                     // red
        }
    }
    device.Draw(5, 7, bitmap);
    EXPECT_EQ(Pixel(5, 7), RgbColor(200, 100, 0));
    EXPECT_EQ(Pixel(7, 7), RgbColor(200, 100, 20));
    EXPECT_EQ(Pixel(7, 8), RgbColor(200, 101, 20));
    EXPECT_EQ(Pixel(8, 7), RgbColor(240, 240, 240));
    EXPECT_EQ(Pixel(5, 9), RgbColor(240, 240, 240));

    // A change of the pixels shows at the next draw.
    bitmap.ScanLine(0)[2] = 50;
    device.Draw(5, 7, bitmap);
    EXPECT_EQ(Pixel(5, 7), RgbColor(50, 100, 0));
}

TEST_F(GdiCanvas, EllipseIsOutlinedWithThePenAndFilledOnlyWithASolidBrush) {
    TPen pen;
    pen.Color = RgbColor(255, 0, 0);
    TBrush brush;
    brush.Style = TBrushStyle::bsClear;
    device.Ellipse(TRect{10, 10, 40, 40}, pen, brush);
    EXPECT_EQ(Pixel(25, 25), RgbColor(240, 240, 240));
    EXPECT_EQ(Pixel(10, 25), RgbColor(255, 0, 0));
    EXPECT_EQ(Pixel(9, 25), RgbColor(240, 240, 240));

    brush.Style = TBrushStyle::bsSolid;
    brush.Color = RgbColor(0, 0, 255);
    device.Ellipse(TRect{10, 10, 40, 40}, pen, brush);
    EXPECT_EQ(Pixel(25, 25), RgbColor(0, 0, 255));
}

TEST_F(GdiCanvas, TextOutWithAClearBrushLeavesTheBackgroundAndUsesPointSizes) {
    TFont font;
    font.Name = "Arial";
    font.Size = 24;
    font.Style.Bold = true;
    font.Color = RgbColor(0, 0, 0);
    TBrush brush;
    brush.Style = TBrushStyle::bsClear;
    device.TextOut(2, 4, "B", font, brush);
    int black = 0;
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x) {
            const TColor pixel = Pixel(x, y);
            if (pixel == RgbColor(0, 0, 0)) ++black;
            if (y < 4) {
                EXPECT_EQ(pixel, RgbColor(240, 240, 240)) << x << "," << y;
            }
        }
    }
    EXPECT_GT(black, 40);
    const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
    EXPECT_GE(device.TextExtent("B", font).y, MulDiv(24, dpi, 72));
}

TEST_F(GdiCanvas, FontsAreInTheAnsiCharacterSet) {
    TFont font;
    font.Name = "Comic Sans MS";
    font.PixelHeight = 24;
    font.Style.Bold = true;
    font.Style.Italic = true;
    LOGFONTW logical{};
    ASSERT_EQ(GetObjectW(device.FontFor(font), sizeof logical, &logical), static_cast<int>(sizeof logical));
    EXPECT_EQ(logical.lfCharSet, ANSI_CHARSET);
}

// A temporary folder whose name lies outside ASCII (as under a user named José) comes back as
// UTF-8, and the music file's operations work on it.
TEST(TempDir, APathOutsideAsciiComesBackInUtf8AndItsFilesWork) {
    wchar_t previous[MAX_PATH + 1] = {};
    const bool had_tmp = GetEnvironmentVariableW(L"TMP", previous, MAX_PATH + 1) > 0;
    wchar_t base[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, base);
    const std::wstring folder = std::wstring(base) + L"morl-caf\u00e9-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder.c_str(), nullptr);
    SetEnvironmentVariableW(L"TMP", folder.c_str());

    const std::string dir = GetTempDir();
    EXPECT_EQ(dir, Narrow(folder) + "\\");
    EXPECT_NE(dir.find("caf\xC3\xA9-"), std::string::npos);  // é in UTF-8
    const std::string path = dir + "tmp.mid";
    std::FILE* file = OpenTempFile(path, "w+b");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(std::fwrite("MThd", 1, 4, file), 4u);
    std::fclose(file);
    EXPECT_NE(GetFileAttributesW((folder + L"\\tmp.mid").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(DeleteTempFile(path), DeleteResult::Deleted);
    EXPECT_EQ(GetFileAttributesW((folder + L"\\tmp.mid").c_str()), INVALID_FILE_ATTRIBUTES);

    SetEnvironmentVariableW(L"TMP", had_tmp ? previous : nullptr);
    RemoveDirectoryW(folder.c_str());
}

}  // namespace
}  // namespace morl
