#include "morl/linux_command_line.h"

#include <cmath>
#include <locale>
#include <sstream>

#include "morl/command_line.h"
#include "morl/linux_options.h"
#include "rtl/str_to_int.h"

namespace morl {

namespace {

const char* const UnknownPrefix = "unrecognised option ";

// The dash forms of the Windows-style letters: -s, -c, -p or -a, in either case, alone or
// followed by a colon and anything (as in -c:1234).
bool IsWindowsLetter(const std::string& argument) {
    if (argument.size() < 2 || argument[0] != '-') return false;
    const char letter = argument[1];
    const bool known = letter == 's' || letter == 'S' || letter == 'c' || letter == 'C' || letter == 'p' ||
                       letter == 'P' || letter == 'a' || letter == 'A';
    return known && (argument.size() == 2 || argument[2] == ':');
}

// The shortest and the longest idle time a watch takes, in minutes (the refusal names them): a
// second is enough for a test, and a day is longer than anyone leaves a session on purpose.
constexpr double FewestMinutes = 0.02;
constexpr double MostMinutes = 1440;

// Minutes as a plain decimal number ("5", "0.05"), read the same in every locale: digits and
// a point only (no sign, exponent, spaces or words), converted in the classic locale. (Not
// std::from_chars: the C++ library of the web build has it for integers only.)
std::optional<std::chrono::milliseconds> ReadMinutes(const std::string& text) {
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos) return std::nullopt;
    std::istringstream stream(text);
    stream.imbue(std::locale::classic());
    double minutes = 0;
    if (!(stream >> minutes) || stream.peek() != std::char_traits<char>::eof() ||
        !(minutes >= FewestMinutes && minutes <= MostMinutes)) {
        return std::nullopt;
    }
    return std::chrono::milliseconds(std::llround(minutes * 60000));
}

// The option's name as the usage writes it, without its value.
std::string NameOf(const LinuxOption& option) {
    return std::string(option.usage.substr(0, option.usage.find(' ')));
}

LinuxStart StartOf(LinuxOptionId id) {
    switch (id) {
        case LinuxOptionId::Watch: return LinuxStart::Watch;
        case LinuxOptionId::WatchAtLogin: return LinuxStart::WatchAtLogin;
        default: return LinuxStart::NoWatchAtLogin;
    }
}

}  // namespace

std::vector<std::string> SaverOptions(const LinuxCommandLine& line) {
    std::vector<std::string> options;
    if (line.sound) options.push_back(*line.sound ? "--sound" : "--no-sound");
    if (!line.output.empty()) options.insert(options.end(), {"--output", line.output});
    return options;
}

LinuxCommandLine ReadLinuxCommandLine(const std::vector<std::string>& arguments, const char* xscreensaver_window) {
    LinuxCommandLine line;
    if (!arguments.empty()) line.arguments.push_back(arguments[0]);
    bool value_next = false;   // the argument after --window-id, or a Windows-style preview's window
    bool output_next = false;  // the argument after --output
    bool output_given = false;
    const LinuxOption* watch = nullptr;  // --watch, --watch-at-login or --no-watch-at-login
    bool minutes_next = false;           // the argument after --watch or --watch-at-login
    bool add_to_xscreensaver = false;
    for (std::size_t k = 1; k < arguments.size(); ++k) {
        const std::string& argument = arguments[k];
        if (output_next) {
            output_next = false;
            line.output = argument;
            continue;
        }
        if (minutes_next) {
            minutes_next = false;
            line.watch_minutes = argument;
            continue;
        }
        if (value_next) {
            value_next = false;
            line.arguments.push_back(argument);
            continue;
        }
        const LinuxOption* option = FindLinuxOption(argument);
        switch (option ? option->id : LinuxOptionId::WindowsMode) {
            case LinuxOptionId::Help: line.start = LinuxStart::Usage; return line;
            case LinuxOptionId::Version: line.start = LinuxStart::Version; return line;
            case LinuxOptionId::Sound: line.sound = true; continue;
            case LinuxOptionId::NoSound: line.sound = false; continue;
            case LinuxOptionId::Background: line.background = true; continue;
            case LinuxOptionId::AddToXScreenSaver: add_to_xscreensaver = true; continue;
            case LinuxOptionId::Output:
                output_given = true;
                if (const std::size_t equals = argument.find('='); equals != std::string::npos) {
                    line.output = argument.substr(equals + 1);
                } else {
                    output_next = true;
                }
                continue;
            case LinuxOptionId::Watch:
            case LinuxOptionId::WatchAtLogin:
            case LinuxOptionId::NoWatchAtLogin:
                if (watch && watch != option) {
                    line.start = LinuxStart::Refuse;
                    line.error = NameOf(*watch) + " and " + NameOf(*option) + " go on separate command lines";
                    return line;
                }
                watch = option;
                if (option->id == LinuxOptionId::NoWatchAtLogin) continue;
                if (const std::size_t equals = argument.find('='); equals != std::string::npos) {
                    line.watch_minutes = argument.substr(equals + 1);
                } else {
                    minutes_next = true;
                }
                continue;
            case LinuxOptionId::WindowId: value_next = true; break;
            case LinuxOptionId::Root:
            case LinuxOptionId::Window:
            case LinuxOptionId::IgnoredHackOption:
            case LinuxOptionId::WindowsMode: break;
        }
        // What the Windows-style rules and the hack modes read.
        line.arguments.push_back(argument);
        if (option) continue;
        if (line.arguments.size() == 2 && ChooseRunMode(ReadCommandLine(line.arguments).Argument1) == rmPreview) {
            value_next = true;  // /p ID: the window may be written as any number
        } else if (argument.size() > 1 && argument[0] == '-' && !IsWindowsLetter(argument)) {
            line.start = LinuxStart::Refuse;
            line.error = "unrecognised option " + QuotedArgument(argument);
            return line;
        }
    }

    if (output_next || (output_given && line.output.empty())) {
        line.start = LinuxStart::Refuse;
        line.error = "--output needs the name of an output";
        return line;
    }
    if (add_to_xscreensaver) {
        line.start = LinuxStart::AddToXScreenSaver;
        if (watch || line.arguments.size() > 1 || line.background || line.sound || output_given) {
            line.start = LinuxStart::Refuse;
            line.error = "--add-to-xscreensaver goes on a command line of its own";
        }
        return line;
    }
    if (watch) {
        line.start = StartOf(watch->id);
        const std::optional<std::chrono::milliseconds> time = ReadMinutes(line.watch_minutes);
        if (watch->id != LinuxOptionId::NoWatchAtLogin && !time) {
            line.start = LinuxStart::Refuse;
            line.error = NameOf(*watch) + " needs minutes: a number from 0.02 to 1440";
        } else if (line.arguments.size() > 1 || line.background) {
            line.start = LinuxStart::Refuse;
            line.error = NameOf(*watch) + " takes no mode: the saver it shows is /s";
        }
        if (time) line.idle_time = *time;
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
            // No X window has the id 0 or a negative one.
            if (!TryStrToInt(windows.Argument2, window) || window <= 0) {
                // The window as the user wrote it, not upper-cased.
                line.start = LinuxStart::Refuse;
                line.error = NotAWindowId(QuotedArgument(line.arguments.size() > 2 ? line.arguments[2] : std::string()));
                return line;
            }
        }
        line.plays_music = windows.RunMode == rmSaver;
    }
    const bool preview = line.hack.preview || (line.hack.mode == HackMode::Off &&
                                               ReadCommandLine(line.arguments).RunMode == rmPreview);
    if (preview) line.sound = false;
    // A background is silent unless asked for sound.
    if (line.background && line.sound != true) {
        line.sound = false;
        line.plays_music = false;
    }
    return line;
}

std::string WatchMinutesPhrase(const LinuxCommandLine& line) {
    return line.watch_minutes + (line.watch_minutes == "1" ? " minute" : " minutes");
}

std::optional<int> AnswerOnTerminal(const LinuxCommandLine& line, std::ostream& out, std::ostream& err) {
    switch (line.start) {
        case LinuxStart::Usage: out << LinuxUsage(); return 0;
        case LinuxStart::Version: out << "morl " << MORL_VERSION << "\n"; return 0;
        case LinuxStart::Refuse:
            err << "morl: " << line.error << "\n";
            if (line.error.rfind(UnknownPrefix, 0) == 0) err << "Try 'morl --help' for more information.\n";
            return 1;
        case LinuxStart::Run:
        case LinuxStart::AddToXScreenSaver:
        case LinuxStart::Watch:
        case LinuxStart::WatchAtLogin:
        case LinuxStart::NoWatchAtLogin: break;
    }
    return std::nullopt;
}

}  // namespace morl
