#pragma once
#include <string>

#include "morl/desktop_backend.h"
#include "morl/linux_command_line.h"

namespace morl {

// What a run of the Linux program decides from its command line and environment before any
// window shows.
struct LinuxRun {
    // What the run asks of its desktop.
    DesktopNeed need = DesktopNeed::Saver;
    // The backend the run must take (MORL_BACKEND; a background exists only on Wayland), or
    // empty for the first of the build's that can run here.
    std::string forced_backend;
    // Whether only one of it may run at a time. A hack mode keeps no single instance (a daemon
    // runs one per monitor, and each must draw), nor does a background (it runs beside the saver).
    bool single_instance = true;
    // Whether the run tries for the music lock: the saver itself, with sound not switched off
    // for the run. Only the first process of the user's to take it plays.
    bool takes_music_lock = false;
    // Whether the run ends when the desktop's lock screen comes up: the full-screen saver.
    bool ends_at_the_lock = false;
};

// The decisions for a command line that runs a mode; morl_backend is the value of MORL_BACKEND,
// or nullptr when it is unset.
LinuxRun PlanLinuxRun(const LinuxCommandLine& line, const char* morl_backend);

}  // namespace morl
