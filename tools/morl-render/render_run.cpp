/*
 * Carries out one render request and returns the exit code, 0 when done and 2 for a refused
 * command line or a failed image write. The screen and dialog modes start the program's own forms
 * on an OffscreenPlatform and pump their messages, while the preview drives the plasma engine
 * directly. The forms and the engine are reached through the globals Form1, configscreen and
 * Plasma, so Form1 and configscreen are used only after the matching start call. The trace and
 * images sent to "-" share one output stream, and complaints go to the other.
 */
#include "render_run.h"

#include <algorithm>

#include "forms/application.h"
#include "forms/offscreen/offscreen_platform.h"
#include "forms/offscreen/offscreen_window.h"
#include "image_files.h"
#include "morl/preview_plasma.h"
#include "morl/program.h"
#include "morl_cfg/configscreen.h"
#include "morl_main/form1.h"
#include "plasma/plasma_engine.h"
#include "sound_setting/sound_setting.h"
#include "render_options.h"
#include "virtual_screen.h"

namespace morl {

namespace {

// The int casts make each channel print as a number; a stream would write a byte type as a
// character.
void PrintColor(std::ostream& out, TColor color) {
    out << int(RedOf(color)) << ',' << int(GreenOf(color)) << ',' << int(BlueOf(color));
}

void PrintTickHeader(std::ostream& out, std::int32_t tick, const TForm1& form) {
    out << "tick " << tick << " phases " << Plasma.PhaseA << ' ' << Plasma.PhaseB << ' ' << Plasma.PhaseC << ' '
        << Plasma.PhaseD << " level " << Plasma.Level << " ring " << form.RingPhase << '\n';
}

// The offset moves both corners, so an ellipse keeps its size: (10, 20, 30, 40) on a cover at
// (1920, 0) prints as 1930 20 1950 40.
void PrintCall(std::ostream& out, const DrawCall& call, TPoint offset) {
    const TRect& r = call.rect;
    switch (call.kind) {
        case DrawCall::Kind::Draw: out << "draw " << r.Left + offset.x << ' ' << r.Top + offset.y << '\n'; break;
        case DrawCall::Kind::Ellipse:
            out << "ellipse " << r.Left + offset.x << ' ' << r.Top + offset.y << ' ' << r.Right + offset.x << ' '
                << r.Bottom + offset.y << " pen ";
            PrintColor(out, call.color);
            out << '\n';
            break;
        case DrawCall::Kind::Text:
            out << "text " << r.Left + offset.x << ' ' << r.Top + offset.y << " size " << call.size << " color ";
            PrintColor(out, call.color);
            out << " \"" << call.text << "\"\n";
            break;
        case DrawCall::Kind::FillRect: break;
    }
}

// The saver window's calls as they are; a cover's with "monitor N " before them (N: the
// position of its --monitor, from 1) and in virtual-screen coordinates.
void PrintCalls(std::ostream& out, const std::vector<DrawCall>& calls, const std::vector<TRect>& monitors) {
    for (const DrawCall& call : calls) {
        TPoint offset;
        for (const auto& cover : Form1->Covers.Windows()) {
            if (cover->Handle() != call.window) continue;
            offset = TPoint{cover->Left(), cover->Top()};
            // The top left corner is enough to identify the monitor, because CheckMonitors has
            // refused overlaps and empty monitors, so no two share a corner.
            const auto place = std::find_if(monitors.begin(), monitors.end(), [&](const TRect& monitor) {
                return monitor.Left == offset.x && monitor.Top == offset.y;
            });
            out << "monitor " << (place - monitors.begin()) + 1 << ' ';
        }
        PrintCall(out, call, offset);
    }
}

int RenderScreen(const RenderOptions& options, std::ostream& out, std::ostream& err) {
    // Declared before the application that is built on it, so it is destroyed after it.
    OffscreenPlatform platform(options.width, options.height);
    platform.on_error_box = [&](const OffscreenPlatform::ErrorBox& box) { err << box.text << '\n'; };
    // The primary monitor comes first and is the only one flagged true; the others follow in
    // command-line order.
    std::vector<TMonitor> monitors{TMonitor{TRect{0, 0, options.width, options.height}, true}};
    for (const TRect& monitor : options.monitors) monitors.push_back(TMonitor{monitor, false});
    platform.SetMonitors(monitors);
    TApplication application(platform);
    application.Initialize();
    // Stills are silent: the saver window's show then takes sound off instead of the setting.
    SetSoundOverride(false);
    StartSaverMode(application);
    Form1->Show();
    // Handles what showing the window left pending before the first tick, so that it is not listed
    // among that tick's calls.
    application.ProcessMessages();

    for (std::int32_t tick = 0; tick < options.ticks; ++tick) {
        if (options.trace) {
            // The header is printed before the clock moves, so it gives the phases, level and ring
            // the tick starts from.
            PrintTickHeader(out, tick, *Form1);
            // Clearing here leaves only this tick's calls for PrintCalls.
            platform.trace.calls.clear();
            platform.trace.enabled = true;
        }
        // One tick is one Timer1 interval. The interval is read again each time, and
        // ProcessMessages then handles what has come due.
        platform.AdvanceClock(Form1->Timer1->Interval());
        application.ProcessMessages();
        if (options.trace) {
            platform.trace.enabled = false;
            PrintCalls(out, platform.trace.calls, options.monitors);
        }
    }
    // Pushes the trace out before the image files are tried, so a failed write below does not hold
    // it back.
    out.flush();

    if (!options.plasma_file.empty()) {
        // Writes the plasma bitmap alone, not the composed screen. A failure here returns before
        // the PNG is tried.
        if (std::string problem = WritePpm(*Form1->PlasmaBitmap, options.plasma_file, out); !problem.empty()) {
            err << "morl-render: " << problem << '\n';
            return 2;
        }
    }
    if (!options.png_file.empty()) {
        // The saver window goes first in the list and the covers follow in their own order.
        std::vector<const OffscreenWindow*> windows{platform.FindWindow(Form1->Handle())};
        for (const auto& cover : Form1->Covers.Windows()) windows.push_back(platform.FindWindow(cover->Handle()));
        cairo_surface_t* screen = ComposeVirtualScreen(windows);
        const std::string problem = WritePng(screen, options.png_file, out);
        // The composed surface is released before the result is looked at, so the failure path
        // does not leak it.
        cairo_surface_destroy(screen);
        if (!problem.empty()) {
            err << "morl-render: " << problem << '\n';
            return 2;
        }
    }
    return 0;
}

// Needs no platform or application, as it draws into its own bitmap. The size and pixel format are
// set before PreparePreviewPlasma receives it.
int RenderPreview(const RenderOptions& options, std::ostream& out, std::ostream& err) {
    TBitmap bitmap;
    bitmap.SetWidth(options.width);
    bitmap.SetHeight(options.height);
    bitmap.SetPixelFormat(TPixelFormat::pf24bit);
    PreparePreviewPlasma(bitmap);
    for (std::int32_t frame = 0; frame < options.ticks; ++frame) {
        // Rendering comes before advancing, so with 1 tick the picture shows the starting phases,
        // and with N ticks they have advanced N - 1 times. With 0 ticks the bitmap stays as
        // PreparePreviewPlasma left it.
        Plasma.RenderPlasmaFrame(bitmap);
        Plasma.AdvancePhases();
    }
    if (!options.plasma_file.empty()) {
        if (std::string problem = WritePpm(bitmap, options.plasma_file, out); !problem.empty()) {
            err << "morl-render: " << problem << '\n';
            return 2;
        }
    }
    return 0;
}

// The dialog as configuration mode shows it: created first, the saver window after it.
int RenderDialog(const RenderOptions& options, std::ostream& out, std::ostream& err) {
    // The screen size is fixed here because --dialog takes none; options.width and options.height
    // are 0 in this mode.
    OffscreenPlatform platform(1024, 768);
    platform.on_error_box = [&](const OffscreenPlatform::ErrorBox& box) { err << box.text << '\n'; };
    TApplication application(platform);
    application.Initialize();
    StartConfigurationMode(application);
    configscreen->Show();
    application.ProcessMessages();
    if (options.unfolded) {
        // Unfolds the dialog by calling the label's click handler with the label as sender. The
        // second ProcessMessages handles what that leaves pending before the picture is taken.
        configscreen->Label45Click(configscreen->Label45);
        application.ProcessMessages();
    }
    const OffscreenWindow* window = platform.FindWindow(configscreen->Handle());
    // Unlike the composed screen, this surface belongs to the window and is not destroyed here.
    if (std::string problem = WritePng(window->Surface(), options.png_file, out); !problem.empty()) {
        err << "morl-render: " << problem << '\n';
        return 2;
    }
    return 0;
}

}  // namespace

int RunMorlRender(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const ParsedOptions parsed = ParseRenderOptions(args);
    if (!parsed.options) {
        err << "morl-render: " << parsed.error << '\n';
        return 2;
    }
    // Refers into parsed, which lives until the chosen mode has returned.
    const RenderOptions& options = *parsed.options;
    switch (options.mode) {
        case RenderOptions::Mode::WholeScreen: return RenderScreen(options, out, err);
        case RenderOptions::Mode::Preview: return RenderPreview(options, out, err);
        case RenderOptions::Mode::Dialog: return RenderDialog(options, out, err);
    }
    // Reached only if mode holds none of the three named values; it gives the function a result on
    // that path too.
    return 2;
}

}  // namespace morl
