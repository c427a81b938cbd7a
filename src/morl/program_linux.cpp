// The Linux program: the Windows-style command line through the portable program block on
// the X11 window system, the X11 screen-saver hack modes beside it, a lock file as the
// single-instance marker, the music on FluidSynth once per session, and the runtime's report
// of an error that nothing handled.
#include <FL/fl_ask.H>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "forms/fluid/fluid_mci_device.h"
#include "forms/x11/x11_platform.h"
#include "morl/desktop_identity_x11.h"
#include "morl/dialog_escape.h"
#include "morl/hack_command_line.h"
#include "morl/hack_modes_x11.h"
#include "morl/linux_command_line.h"
#include "morl/music_file_turns.h"
#include "morl/preview_x11.h"
#include "morl/program.h"
#include "morl/readme_location.h"
#include "morl/single_instance.h"
#include "morl_cfg/configscreen.h"
#include "morl_main/form1.h"
#include "rtl/errors.h"
#include "rtl/str_to_int.h"
#include "sound_setting/music_lock.h"
#include "sound_setting/sound_setting.h"

namespace morl {
namespace {

class LinuxProgramSystem : public ProgramSystem {
public:
    bool AnotherInstanceRuns() override {
        semaphore_ = std::make_unique<SaverSemaphore>();
        return semaphore_->AnotherInstanceRuns();
    }
    void CloseInstanceMarker() override { semaphore_->Close(); }
    Platform& WindowSystem() override { return Display(); }
    // The preview's window id in the runtime's conversion: decimal, "$" or "0x" hexadecimal.
    int RunPreviewMode(const std::string& argument2) override {
        const std::int32_t PreviewWnd = StrToInt(argument2);
        const int code = RunX11Preview(Display(), static_cast<std::uint32_t>(PreviewWnd), PreviewResize::KeepSize);
        semaphore_->Close();
        return code;
    }

    void FormsCreated() override {
        TakeTurnsAtTheMusicFile(*Form1);
        LetEscapeCancelTheDialog(*Application);
    }

    X11Platform& Display() {
        if (!platform_) {
            platform_ = std::make_unique<X11Platform>();
            platform_->EndOnSignals();
            // The music through the desktop's sound server; silent, with one line on standard
            // error, where there is no sound output or no SoundFont.
            platform_->mci_factory = [](X11Platform::PostNotify post_notify) {
                return std::make_unique<FluidMciDevice>(std::move(post_notify));
            };
        }
        return *platform_;
    }
    bool DisplayOpen() const { return platform_ != nullptr; }

private:
    std::unique_ptr<SaverSemaphore> semaphore_;  // held for the life of the process
    std::unique_ptr<X11Platform> platform_;
};

// What the runtime does with an error nothing handled: without a display (nothing of ours
// can be on screen) one plain line on standard error; with one, the report on standard
// error and in a box titled "Application Error". Then exit code 1.
int ReportUnhandledError(const std::exception& error, bool display_open) {
    if (!display_open) {
        std::fprintf(stderr, "morl: %s\n", error.what());
        return 1;
    }
    const std::string kind = dynamic_cast<const EConvertError*>(&error) ? "EConvertError" : "Exception";
    const std::string text = "Exception " + kind + " in module morl.\n" + error.what() + ".";
    std::fprintf(stderr, "Application Error: %s\n", text.c_str());
    if (display_open) {
        fl_message_title("Application Error");
        fl_alert("%s", text.c_str());
    }
    return 1;
}

}  // namespace
}  // namespace morl

int main(int argc, char** argv) {
    // Help, version and a refused line answer on the terminal; the rest runs a mode.
    const morl::LinuxCommandLine line =
        morl::ReadLinuxCommandLine(std::vector<std::string>(argv, argv + argc), std::getenv("XSCREENSAVER_WINDOW"));
    if (const std::optional<int> code = morl::AnswerOnTerminal(line, std::cout, std::cerr)) return *code;
    morl::ReadmeFileName = morl::FindReadme(MORL_DATA_FROM_PROGRAM);
    morl::GiveWindowsMorlsIdentity();
    const morl::HackCommand& hack = line.hack;
    const std::vector<std::string>& arguments = line.arguments;
    morl::SetSoundOverride(line.sound);
    // One piece per session: a daemon runs one saver per monitor, and only the first to take
    // the lock plays; the others run with sound off. Held until the process ends.
    morl::MusicLock music_lock;
    if (line.sound.value_or(true) && line.plays_music && !music_lock.TryTake(morl::MusicLockPath())) {
        morl::SetSoundOverride(false);
    }
    morl::LinuxProgramSystem system;
    try {
        // Hack modes keep no single instance: a daemon runs one per monitor, and each must draw.
        if (hack.mode != morl::HackMode::Off) return morl::RunHackMode(hack, system.Display());
        return morl::ProgramBlock(arguments, system);
    } catch (const std::exception& error) {
        return morl::ReportUnhandledError(error, system.DisplayOpen());
    }
}
