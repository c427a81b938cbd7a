// The Linux program: the Windows-style command line through the portable program block on the
// desktop backend chosen for this run, the X11 screen-saver hack modes beside it, a lock file
// as the single-instance marker, the music on FluidSynth once per session, and the runtime's
// report of an error that nothing handled.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "forms/fluid/fluid_mci_device.h"
#include "morl/command_line.h"
#include "morl/desktop_backend.h"
#include "morl/dialog_escape.h"
#include "morl/hack_command_line.h"
#include "morl/linux/gnome_lock_watch.h"
#include "morl/linux_command_line.h"
#include "morl/linux_run.h"
#include "morl/linux/watch_command.h"
#include "morl/linux/xscreensaver_list.h"
#include "morl/music_file_turns.h"
#include "morl/program.h"
#include "morl/readme_location.h"
#include "morl/single_instance.h"
#ifdef MORL_WITH_X11
#include "morl/linux/x11_session.h"
#endif
#ifdef MORL_WITH_WAYLAND
#include "morl/linux/wayland_session.h"
#endif
#include "morl_cfg/configscreen.h"
#include "morl_main/form1.h"
#include "rtl/errors.h"
#include "rtl/str_to_int.h"
#include "sound_setting/music_lock.h"
#include "system/private_folder.h"
#include "sound_setting/sound_setting.h"

namespace morl {
namespace {

// The music through the desktop's sound server; silent, with one line on standard error,
// where there is no sound output or no SoundFont.
std::unique_ptr<MciDevice> DesktopMusic(const MediaNotifier& notify) { return std::make_unique<FluidMciDevice>(notify); }

// The backends this build has, in the order they are preferred: on a Wayland session whose
// compositor offers layer-shell the saver is a Wayland client, else it runs on X11.
std::vector<DesktopBackend> DesktopBackends() {
    std::vector<DesktopBackend> backends;
#ifdef MORL_WITH_WAYLAND
    backends.push_back(WaylandDesktopBackend(DesktopMusic));
#endif
#ifdef MORL_WITH_X11
    backends.push_back(X11DesktopBackend(DesktopMusic));
#endif
    return backends;
}

class LinuxProgramSystem : public ProgramSystem {
public:
    LinuxProgramSystem(const DesktopBackend& backend, DesktopOptions options, bool single_instance,
                       bool ends_at_the_lock)
        : backend_(backend),
          options_(std::move(options)),
          single_instance_(single_instance),
          ends_at_the_lock_(ends_at_the_lock) {}

    bool AnotherInstanceRuns() override {
        if (!single_instance_) return false;
        semaphore_ = std::make_unique<SaverSemaphore>();
        return semaphore_->AnotherInstanceRuns();
    }
    void CloseInstanceMarker() override {
        if (semaphore_) semaphore_->Close();
    }
    Platform& WindowSystem() override { return Session().WindowSystem(); }
    // The preview's window id in the runtime's conversion: decimal, "$" or "0x" hexadecimal.
    int RunPreviewMode(const std::string& argument2) override {
        const std::int32_t PreviewWnd = StrToInt(argument2);
        const int code = Session().RunPreview(static_cast<std::uint32_t>(PreviewWnd));
        CloseInstanceMarker();
        return code;
    }

    void FormsCreated() override {
        TakeTurnsAtTheMusicFile(*Form1);
        LetEscapeCancelTheDialog(*Application);
        // Where the desktop's own lock screen comes up over the saver (GNOME), the saver and
        // its music end: the lock is what the user sees, and nothing plays behind it.
        if (ends_at_the_lock_) {
            DesktopSession& session = Session();
            lock_watch_ = std::make_unique<GnomeLockWatch>([&session] { session.EndFromAnyThread(); });
        }
    }

    DesktopSession& Session() {
        if (!session_) session_ = backend_.start(backend_.media, options_);
        return *session_;
    }
    // The window system, when it came up: an error report goes there.
    Platform* StartedWindowSystem() { return session_ ? &session_->WindowSystem() : nullptr; }
    // The exit code of a run that ended as its mode says, unless its desktop could not go on.
    int ExitCode(int code) const { return session_ && session_->EndedWithError() ? 1 : code; }

private:
    const DesktopBackend& backend_;
    DesktopOptions options_;
    bool single_instance_;
    bool ends_at_the_lock_;
    std::unique_ptr<SaverSemaphore> semaphore_;  // held for the life of the process
    std::unique_ptr<DesktopSession> session_;
    std::unique_ptr<GnomeLockWatch> lock_watch_;  // ends before the session it ends
};

// What the runtime does with an error nothing handled: when no window system came up (nothing
// of ours can be on screen), one plain line on standard error; else the report, titled
// "Application Error", through the window system (on standard error, and in a box where it
// shows one). Then exit code 1.
int ReportUnhandledError(const std::exception& error, Platform* window_system) {
    if (!window_system) {
        std::fprintf(stderr, "morl: %s\n", error.what());
        return 1;
    }
    const std::string kind = dynamic_cast<const EConvertError*>(&error) ? "EConvertError" : "Exception";
    const std::string text = "Exception " + kind + " in module morl.\n" + error.what() + ".";
    window_system->ShowErrorBox("Application Error", text);
    return 1;
}

}  // namespace
}  // namespace morl

int main(int argc, char** argv) {
    // A file-size limit makes a write that passes it fail, which every write here handles,
    // instead of killing the program (the default for SIGXFSZ) with a file half written.
    std::signal(SIGXFSZ, SIG_IGN);
    // Help, version and a refused line answer on the terminal; the rest runs a mode.
    const morl::LinuxCommandLine line =
        morl::ReadLinuxCommandLine(std::vector<std::string>(argv, argv + argc), std::getenv("XSCREENSAVER_WINDOW"));
    if (const std::optional<int> code = morl::AnswerOnTerminal(line, std::cout, std::cerr)) return *code;
    if (line.start == morl::LinuxStart::AddToXScreenSaver) {
        return morl::AddMorlToXScreenSaver(std::getenv("HOME"), morl::XScreenSaverDefaultsPath, std::cout, std::cerr);
    }
    // Before anything looks for the private folder, the compositor's socket or the sound server.
    morl::AdoptSessionRuntimeFolder();
    // The watcher, and turning it on or off at login, instead of a mode.
    if (const std::optional<int> code = morl::RunWatchCommand(line)) return *code;
    const morl::LinuxRun run = morl::PlanLinuxRun(line, std::getenv("MORL_BACKEND"));
    const std::vector<morl::DesktopBackend> backends = morl::DesktopBackends();
    const morl::BackendChoice choice = morl::ChooseBackend(backends, run.forced_backend.c_str(), run.need);
    if (!choice.backend) {
#ifndef MORL_WITH_X11
        // The dialog and the modes that draw into other programs' windows are X11's alone.
        if (run.need != morl::DesktopNeed::Saver && run.forced_backend.empty()) {
            std::fprintf(stderr, "morl: %s needs X11, which this build of morl leaves out\n",
                         morl::DescribeNeed(run.need).c_str());
            return 1;
        }
#endif
        std::fprintf(stderr, "morl: %s\n", choice.error.c_str());
        return 1;
    }
    morl::ReadmeFileName = morl::FindReadme(MORL_DATA_FROM_PROGRAM);
    morl::SetSoundOverride(line.sound);
    morl::LinuxProgramSystem system(*choice.backend, morl::DesktopOptions{line.output, line.background},
                                    run.single_instance, run.ends_at_the_lock);
    // Held until the process ends.
    morl::MusicLock music_lock;
    try {
        bool takes_music_lock = run.takes_music_lock;
        // A daemon that runs "-root" in its preferences' preview box as in its full-screen
        // window (mate-screensaver) gets a silent preview, as every preview is.
        if (line.hack.mode != morl::HackMode::Off && system.Session().DrawsIntoAPreviewBox(line.hack)) {
            takes_music_lock = false;
            morl::SetSoundOverride(false);
        }
        // One piece per session: a daemon runs one saver per monitor, and only the first to
        // take the lock plays; the others run with sound off.
        if (takes_music_lock && !music_lock.TryTake(morl::MusicLockPath())) morl::SetSoundOverride(false);
        if (line.hack.mode != morl::HackMode::Off) return system.ExitCode(system.Session().RunHackMode(line.hack));
        return system.ExitCode(morl::ProgramBlock(line.arguments, system));
    } catch (const std::exception& error) {
        return morl::ReportUnhandledError(error, system.StartedWindowSystem());
    }
}
