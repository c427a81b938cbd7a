#pragma once
#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "morl/hack_command_line.h"
#include "morl/linux_options.h"

namespace morl {

// What the Linux program makes of its command line before any window: run one of its modes,
// print its usage or version, or refuse the line.
// Or, instead of a mode: watch for idle time and show the saver then (--watch), or turn that
// on or off for the logins to come.
// Or add Morl to XScreenSaver's list.
enum class LinuxStart { Run, Usage, Version, Refuse, Watch, WatchAtLogin, NoWatchAtLogin, AddToXScreenSaver };

// Why a line is refused: an option nobody knows (the answer points at --help), a value that is
// missing or not one its option takes, or options that do not go together.
enum class LinuxErrorKind { None, UnknownOption, BadValue, Conflict };

struct LinuxCommandLineError {
    LinuxErrorKind kind = LinuxErrorKind::None;
    // As one line without the program's name.
    std::string message;
};

struct LinuxCommandLine {
    LinuxStart start = LinuxStart::Run;
    // Refuse: why.
    LinuxCommandLineError error;
    // The program path and the arguments for the Windows-style rules: everything but the
    // sound options, in order.
    std::vector<std::string> arguments;
    HackCommand hack;
    // The run's sound: --sound or --no-sound (the last one counts), off in every preview.
    std::optional<bool> sound;
    // Whether this run is the saver itself and may play the music: /s, -root from the daemon
    // and -window; never a preview, never the dialog (whose Test must not take the music from
    // a saver the daemon starts meanwhile).
    bool plays_music = false;
    // --output NAME: the output (monitor) the saver goes on, where the desktop names them.
    std::string output;
    // --background: the saver's picture as a moving background (Wayland), silent unless
    // --sound, not ended by input; alone on the line it is the saver's mode.
    bool background = false;
    // --watch and --watch-at-login: the minutes as written, and as a time.
    std::string watch_minutes;
    std::chrono::milliseconds idle_time{0};
};

// The options a watcher passes on to each saver it starts: the run's sound, its output.
std::vector<std::string> SaverOptions(const LinuxCommandLine& line);

// The watch's minutes as the user wrote them, with the word: "1 minute", "0.5 minutes".
std::string WatchMinutesPhrase(const LinuxCommandLine& line);

// Reads the Linux program's command line (the program path first). -h, --help, --version and
// the first option it does not know end the reading. Options start with a dash; the
// Windows-style letters /s, /c, /p and their dash forms (-s, -c:1234, ...) keep their rules,
// and so do words without a dash. xscreensaver_window is the value of $XSCREENSAVER_WINDOW,
// or nullptr when it is unset.
LinuxCommandLine ReadLinuxCommandLine(const std::vector<std::string>& arguments, const char* xscreensaver_window);

// Answers what needs no window: the usage on out (exit 0), the version on out (exit 0), or a
// refusal on err in one line, with a hint at --help for an unknown option (exit 1). Nothing
// for a line that runs a mode or a watch.
std::optional<int> AnswerOnTerminal(const LinuxCommandLine& line, std::ostream& out, std::ostream& err);

}  // namespace morl
