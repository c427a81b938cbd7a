// Fuzz target for the Linux program's command line: the input split at NUL bytes into the
// program path and up to seven arguments, read as the Linux program reads them, with
// $XSCREENSAVER_WINDOW unset. What must hold for any arguments:
// - reading never throws, and the answer on the terminal is the one its start asks for: the
//   usage or the version on standard output with exit code 0, one line on standard error
//   (two, the hint at --help, for an unrecognised option; an argument quoted in it keeps its
//   own line breaks) with exit code 1, or nothing;
// - adding Morl to XScreenSaver's list takes a line with nothing else on it;
// - a run keeps every argument but the options that set the run up (--sound, --no-sound,
//   --background, --output with its name or as --output=NAME), in order; a --background with
//   nothing else to run is the saver (/s);
// - a preview never plays music and always runs with the sound off, and a background plays
//   none unless --sound asks for it.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "morl/command_line.h"
#include "morl/linux_command_line.h"

namespace {

using namespace morl;

void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> arguments;
    std::size_t start = 0;
    while (arguments.size() < 8 && start <= input.size()) {
        const std::size_t end = std::min(input.find('\0', start), input.size());
        arguments.push_back(input.substr(start, end - start));
        start = end + 1;
    }

    const LinuxCommandLine line = ReadLinuxCommandLine(arguments, nullptr);
    std::ostringstream out;
    std::ostringstream err;
    const std::optional<int> code = AnswerOnTerminal(line, out, err);
    const auto lines = [](const std::string& text) { return std::count(text.begin(), text.end(), '\n'); };
    switch (line.start) {
        case LinuxStart::Usage:
        case LinuxStart::Version:
            Check(code == 0 && !out.str().empty() && err.str().empty());
            return 0;
        case LinuxStart::Refuse:
            // The argument is quoted as given, so a newline in it is one more on the terminal.
            Check(code == 1 && out.str().empty() && err.str().rfind("morl: " + line.error.message + "\n", 0) == 0);
            // An unknown option, and nothing else, is said to be one and gets the hint.
            Check((line.error.kind == LinuxErrorKind::UnknownOption) ==
                  (line.error.message.rfind("unrecognised option", 0) == 0));
            Check(line.error.kind != LinuxErrorKind::None);
            Check(lines(err.str()) ==
                  lines(line.error.message) + (line.error.kind == LinuxErrorKind::UnknownOption ? 2 : 1));
            return 0;
        case LinuxStart::Watch:
        case LinuxStart::WatchAtLogin:
            // A watch runs no mode: its idle time is what the accepted bounds allow.
            Check(!code && out.str().empty() && err.str().empty());
            Check(line.idle_time >= std::chrono::milliseconds(1200) && line.idle_time <= std::chrono::hours(24));
            return 0;
        case LinuxStart::NoWatchAtLogin: Check(!code && out.str().empty() && err.str().empty()); return 0;
        case LinuxStart::AddToXScreenSaver:
            // A command of its own: nothing on the line but the program and the option.
            Check(!code && out.str().empty() && err.str().empty());
            Check(std::all_of(arguments.begin() + 1, arguments.end(),
                              [](const std::string& argument) { return argument == "--add-to-xscreensaver"; }));
            return 0;
        case LinuxStart::Run: Check(!code && out.str().empty() && err.str().empty()); break;
    }

    // The run's options go, except where a window id is due: right after a --window-id, or
    // after a Windows-style preview letter in the place of argument 1, that is not itself such
    // a value. The argument after --output is its name, whatever it looks like.
    const auto either = [](const std::string& argument, const char* name) {
        return argument == std::string("-") + name || argument == std::string("--") + name;
    };
    std::vector<std::string> kept;
    bool value_due = false;
    bool name_due = false;
    for (std::size_t k = 0; k < arguments.size(); ++k) {
        const std::string& argument = arguments[k];
        if (name_due) {
            name_due = false;
            continue;
        }
        const bool value = value_due;
        value_due = false;
        if (k > 0 && !value) {
            if (argument == "--sound" || argument == "--no-sound" || either(argument, "background") ||
                argument.rfind("--output=", 0) == 0 || argument.rfind("-output=", 0) == 0) {
                continue;
            }
            if (either(argument, "output")) {
                name_due = true;
                continue;
            }
        }
        kept.push_back(argument);
        value_due = !value && k > 0 &&
                    (either(argument, "window-id") || (kept.size() == 2 && ReadCommandLine(kept).RunMode == rmPreview));
    }
    if (line.background && kept.size() == 1) kept.push_back("/s");
    Check(kept == line.arguments);
    const bool preview = line.hack.preview ||
                         (line.hack.mode == HackMode::Off && ReadCommandLine(line.arguments).RunMode == rmPreview);
    if (preview) Check(!line.plays_music && line.sound == false);
    if (line.background && line.sound != true) Check(!line.plays_music && line.sound == false);
    return 0;
}
