#include "morl/linux_command_line.h"

#include <algorithm>

#include "morl/command_line.h"
#include "rtl/str_to_int.h"

namespace morl {

namespace {

const char* const UnknownPrefix = "unrecognised option '";

// The dash forms of the Windows-style letters: -s, -c, -p or -a, in either case, alone or
// followed by a colon and anything (as in -c:1234).
bool IsWindowsLetter(const std::string& argument) {
    if (argument.size() < 2 || argument[0] != '-') return false;
    const char letter = argument[1];
    const bool known = letter == 's' || letter == 'S' || letter == 'c' || letter == 'C' || letter == 'p' ||
                       letter == 'P' || letter == 'a' || letter == 'A';
    return known && (argument.size() == 2 || argument[2] == ':');
}

bool IsEither(const std::string& argument, const char* name) {
    return argument == std::string("-") + name || argument == std::string("--") + name;
}

// Options a daemon or a settings program may add to any hack's command line; they change
// nothing here.
bool IsIgnoredHackOption(const std::string& argument) { return IsEither(argument, "fps") || IsEither(argument, "no-fps"); }

}  // namespace

LinuxCommandLine ReadLinuxCommandLine(const std::vector<std::string>& arguments, const char* xscreensaver_window) {
    LinuxCommandLine line;
    if (!arguments.empty()) line.arguments.push_back(arguments[0]);
    bool value_next = false;  // the argument after --window-id, or a Windows-style preview's window
    bool output_next = false;  // the argument after --output
    for (std::size_t k = 1; k < arguments.size(); ++k) {
        const std::string& argument = arguments[k];
        if (output_next) {
            output_next = false;
            line.output = argument;
            continue;
        }
        const bool value = value_next;
        value_next = false;
        if (!value && (argument == "-h" || IsEither(argument, "help"))) {
            line.start = LinuxStart::Usage;
            return line;
        }
        if (!value && IsEither(argument, "version")) {
            line.start = LinuxStart::Version;
            return line;
        }
        if (!value && argument == "--sound") {
            line.sound = true;
            continue;
        }
        if (!value && argument == "--no-sound") {
            line.sound = false;
            continue;
        }
        if (!value && IsEither(argument, "output")) {
            output_next = true;
            continue;
        }
        if (!value && (argument.rfind("--output=", 0) == 0 || argument.rfind("-output=", 0) == 0)) {
            line.output = argument.substr(argument.find('=') + 1);
            continue;
        }
        if (!value && IsEither(argument, "background")) {
            line.background = true;
            continue;
        }
        line.arguments.push_back(argument);
        if (value) continue;
        if (IsEither(argument, "window-id")) {
            value_next = true;
        } else if (line.arguments.size() == 2 && ChooseRunMode(ReadCommandLine(line.arguments).Argument1) == rmPreview) {
            value_next = true;  // /p ID: the window may be written as any number
        } else if (argument.size() > 1 && argument[0] == '-' && !IsEither(argument, "root") &&
                   !IsEither(argument, "window") && !IsWindowsLetter(argument) && !IsIgnoredHackOption(argument)) {
            line.start = LinuxStart::Refuse;
            line.error = UnknownPrefix + argument + "'";
            return line;
        }
    }

    if (output_next || (line.output.empty() && std::any_of(arguments.begin() + (arguments.empty() ? 0 : 1),
                                                           arguments.end(), [](const std::string& argument) {
                                                               return argument.rfind("--output=", 0) == 0 ||
                                                                      argument.rfind("-output=", 0) == 0;
                                                           }))) {
        line.start = LinuxStart::Refuse;
        line.error = "--output needs the name of an output";
        return line;
    }
    // A background alone on the line is the saver's picture.
    if (line.background && line.arguments.size() == 1) line.arguments.push_back("/s");

    line.hack = ReadHackCommand(line.arguments, xscreensaver_window);
    if (!line.hack.error.empty()) {
        line.start = LinuxStart::Refuse;
        line.error = line.hack.error;
        return line;
    }
    if (line.hack.mode != HackMode::Off) {
        line.plays_music = !line.hack.preview;
    } else {
        const CommandLine windows = ReadCommandLine(line.arguments);
        if (windows.RunMode == rmPreview) {
            std::int32_t window = 0;
            if (!TryStrToInt(windows.Argument2, window)) {
                // The window as the user wrote it, not upper-cased.
                line.start = LinuxStart::Refuse;
                line.error = "'" + (line.arguments.size() > 2 ? line.arguments[2] : std::string()) +
                             "' is not a window id";
                return line;
            }
        }
        line.plays_music = windows.RunMode == rmSaver;
    }
    const bool preview = line.hack.preview || (line.hack.mode == HackMode::Off &&
                                               ReadCommandLine(line.arguments).RunMode == rmPreview);
    if (preview) line.sound = false;
    // A background is silent unless asked for sound.
    if (line.background && !line.sound) {
        line.sound = false;
        line.plays_music = false;
    }
    return line;
}

std::string LinuxUsage() {
    return "Usage: morl [OPTION]... [MODE [ID]]\n"
           "A screen saver: a warm plasma in cream and beige with two rings and flashing\n"
           "glyphs, to a calm piece of music while sound is on.\n"
           "\n"
           "Modes in the Windows style (no mode: the settings dialog):\n"
           "  /s              the saver over the whole screen; a key, a click or a move\n"
           "                  ends it\n"
           "  /c              the settings dialog\n"
           "  /p ID           a silent preview in the X window ID\n"
           "Modes of an X11 screen-saver hack (one dash or two):\n"
           "  -root           the saver in the window named by $XSCREENSAVER_WINDOW, else\n"
           "                  in the root window; SIGTERM ends it\n"
           "  -window         the saver in an ordinary 1280x720 window; q or Escape ends it\n"
           "  -window-id ID   a silent preview in the X window ID; with -root, the saver's\n"
           "                  picture there, silent (how the settings application previews)\n"
           "Options:\n"
           "  --sound         music on for this run, whatever the dialog's setting\n"
           "  --no-sound      music off for this run\n"
           "  -fps, -no-fps   accepted, as XScreenSaver may pass them, and ignored\n"
           "  --output NAME   on Wayland: the saver on the output NAME, the plasma alone on\n"
           "                  the others (default: the output the compositor chooses)\n"
           "  --background    on Wayland: the picture as a moving background under the\n"
           "                  windows, not ended by input, silent unless --sound\n"
           "  -h, --help      print this help and exit\n"
           "  --version       print the version and exit\n"
           "\n"
           "A window ID is decimal, or hexadecimal after 0x. The sound setting is kept in\n"
           "$XDG_CONFIG_HOME/morl/control.ini (by default ~/.config/morl/control.ini).\n"
           "Exit status: 0 on an ordinary end, 1 on an error. See morl(6).\n";
}

std::optional<int> AnswerOnTerminal(const LinuxCommandLine& line, std::ostream& out, std::ostream& err) {
    switch (line.start) {
        case LinuxStart::Usage: out << LinuxUsage(); return 0;
        case LinuxStart::Version: out << "morl " << MORL_VERSION << "\n"; return 0;
        case LinuxStart::Refuse:
            err << "morl: " << line.error << "\n";
            if (line.error.rfind(UnknownPrefix, 0) == 0) err << "Try 'morl --help' for more information.\n";
            return 1;
        case LinuxStart::Run: break;
    }
    return std::nullopt;
}

}  // namespace morl
