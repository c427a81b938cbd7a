// The saver in a browser page: the page (web/morl_page.js) starts a run at its canvas's size and
// calls a frame of it at every animation frame; its pointer, keys and touches come in here.
// A run shows the saver as every other desktop does: the same window, filter and timer. Outside
// fullscreen the page shows it only to look at (input does not end it); in fullscreen the
// saver's own rules end it, and the page is told so by the frame's answer.
#include <emscripten.h>

#include <memory>

#include "forms/application.h"
#include "forms/web/web_music_device.h"
#include "forms/web/web_platform.h"
#include "morl/program.h"
#include "morl_main/form1.h"
#include "sound_setting/sound_setting.h"

namespace {

struct Run {
    Run(int width, int height) : platform(width, height), application(platform) {}
    morl::WebPlatform platform;
    morl::TApplication application;
};

std::unique_ptr<Run> run;

// The saver to look at: it ends only when the page ends it, as the saver in a window of its
// own on the desktops does.
void OnlyToLookAt() {
    using namespace morl;
    Form1->OnClick = nullptr;
    const TNotifyEvent saver_show = Form1->OnShow;
    Form1->OnShow = [saver_show](TObject* Sender) {
        saver_show(Sender);
        Application->OnMessage = [](TMsg&, bool&) {};
    };
}

}  // namespace

extern "C" {

// Ends the run there is, if any.
EMSCRIPTEN_KEEPALIVE void morl_stop() {
    run.reset();
    morl::ResetProgramState();
}

// Starts the saver on a screen of the canvas's size. saver_rules: input ends it (the page is
// in fullscreen). sound: 1 on, 0 off, -1 as the saver's setting says. manual_clock: the timers
// tick only as morl_advance says, for a check that reads the canvas at an exact tick.
EMSCRIPTEN_KEEPALIVE void morl_start(int width, int height, int saver_rules, int sound, int manual_clock) {
    using namespace morl;
    morl_stop();
    run = std::make_unique<Run>(width, height);
    run->platform.media_factory = [](const MediaNotifier&) { return std::make_unique<WebMusicDevice>(); };
    if (manual_clock) run->platform.UseManualClock();
    if (sound >= 0) SetSoundOverride(sound != 0);
    run->application.Initialize();
    StartSaverMode(run->application);
    if (!saver_rules) OnlyToLookAt();
    Form1->Show();
    run->platform.Frame();
}

// The saver's own sound setting (1 on, 0 off), which a run follows when the page says nothing:
// the page's switch shows it until the user chooses. Asked before the first run, whose sound
// the page may set for the run alone.
EMSCRIPTEN_KEEPALIVE int morl_sound_setting() {
    morl::LoadSoundSetting();
    return morl::SoundOn ? 1 : 0;
}

// One animation frame; 1 while the saver runs, 0 once it has ended (input ended it).
EMSCRIPTEN_KEEPALIVE int morl_frame() {
    if (!run) return 0;
    run->platform.Frame();
    return run->application.Terminated() ? 0 : 1;
}

EMSCRIPTEN_KEEPALIVE void morl_advance(int milliseconds) {
    if (run && milliseconds > 0) run->platform.AdvanceClock(static_cast<std::uint32_t>(milliseconds));
}

EMSCRIPTEN_KEEPALIVE void morl_pointer(double x, double y) {
    if (run) run->platform.PointerMoved(x, y);
}

EMSCRIPTEN_KEEPALIVE void morl_button(int button, int down, double x, double y) {
    if (run) run->platform.ButtonChanged(button, down != 0, x, y);
}

EMSCRIPTEN_KEEPALIVE void morl_key(int key_code, int down, int alt) {
    if (run) run->platform.KeyChanged(static_cast<std::uint32_t>(key_code), down != 0, alt != 0);
}

}  // extern "C"

int main() {
    // The page starts the runs; the runtime stays for them.
    emscripten_exit_with_live_runtime();
}
