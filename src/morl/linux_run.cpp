/*
 * Turns a parsed command line and the value of MORL_BACKEND into a plan, opening no window or lock
 * itself. NeedOf settles what the run asks of its desktop, and PlanLinuxRun derives the other
 * decisions from that and the line's flags.
 */
#include "morl/linux_run.h"

#include "morl/command_line.h"

namespace morl {

namespace {

DesktopNeed NeedOf(const LinuxCommandLine& line) {
    switch (line.hack.mode) {
        case HackMode::Root:
        case HackMode::WindowId: return DesktopNeed::ForeignWindows;
        case HackMode::Window: return DesktopNeed::Saver;
        case HackMode::Off: break;
    }
    // Reached only without a hack mode, so the Windows-style arguments decide nothing when one is
    // set.
    switch (ReadCommandLine(line.arguments).RunMode) {
        case rmPreview: return DesktopNeed::ForeignWindows;
        case rmConfiguration: return DesktopNeed::Dialog;
        default: return DesktopNeed::Saver;
    }
}

}  // namespace

LinuxRun PlanLinuxRun(const LinuxCommandLine& line, const char* morl_backend) {
    LinuxRun run;
    run.need = NeedOf(line);
    // An empty value counts as unset; a set one wins even over a background's "wayland".
    if (morl_backend && *morl_backend) {
        run.forced_backend = morl_backend;
    } else if (line.background) {
        run.forced_backend = "wayland";
    }
    run.single_instance = line.hack.mode == HackMode::Off && !line.background;
    run.takes_music_lock = line.plays_music && line.sound.value_or(true);
    // The need alone is not enough, because HackMode::Window also asks for Saver.
    run.ends_at_the_lock = run.need == DesktopNeed::Saver && line.hack.mode == HackMode::Off && !line.background;
    return run;
}

}  // namespace morl
