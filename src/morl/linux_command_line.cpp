#include "morl/linux_command_line.h"

#include <cmath>
#include <locale>
#include <sstream>
#include <utility>

#include "morl/command_line.h"
#include "morl/linux_options.h"
#include "rtl/str_to_int.h"

namespace morl {

namespace {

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

void Refuse(LinuxCommandLine& line, LinuxErrorKind kind, std::string message) {
    line.start = LinuxStart::Refuse;
    line.error = {kind, std::move(message)};
}

// What the options have said so far beside the line they fill in.
struct OptionsSeen {
    const LinuxOption* watch = nullptr;  // --watch, --watch-at-login or --no-watch-at-login
    bool output = false;
    bool add_to_xscreensaver = false;
};

// The value of an option that takes one: after '=' in its own argument where the option takes
// that, else the next argument (k moves on to it); none at the end of the line.
std::optional<std::string> TakeValue(const LinuxOption& option, const std::vector<std::string>& arguments,
                                     std::size_t& k) {
    const std::string& argument = arguments[k];
    if (option.kind == OptionKind::ValueOrEquals) {
        if (const std::size_t equals = argument.find('='); equals != std::string::npos) return argument.substr(equals + 1);
    }
    if (k + 1 < arguments.size()) return arguments[++k];
    return std::nullopt;
}

// Takes an option of the table and its value into the line; false when the reading ends there.
bool TakeOption(const LinuxOption& option, const std::string& argument, const std::optional<std::string>& value,
                LinuxCommandLine& line, OptionsSeen& seen) {
    switch (option.id) {
        case LinuxOptionId::Help: line.start = LinuxStart::Usage; return false;
        case LinuxOptionId::Version: line.start = LinuxStart::Version; return false;
        case LinuxOptionId::Sound: line.sound = true; return true;
        case LinuxOptionId::NoSound: line.sound = false; return true;
        case LinuxOptionId::Background: line.background = true; return true;
        case LinuxOptionId::AddToXScreenSaver: seen.add_to_xscreensaver = true; return true;
        case LinuxOptionId::Output:
            // Without a name the output is empty, which the end of the reading refuses.
            seen.output = true;
            line.output = value.value_or(std::string());
            return true;
        case LinuxOptionId::Watch:
        case LinuxOptionId::WatchAtLogin:
        case LinuxOptionId::NoWatchAtLogin:
            if (seen.watch && seen.watch != &option) {
                Refuse(line, LinuxErrorKind::Conflict,
                       NameOf(*seen.watch) + " and " + NameOf(option) + " go on separate command lines");
                return false;
            }
            seen.watch = &option;
            if (value) line.watch_minutes = *value;
            return true;
        case LinuxOptionId::WindowId:
        case LinuxOptionId::Root:
        case LinuxOptionId::Window:
        case LinuxOptionId::IgnoredHackOption:
        case LinuxOptionId::WindowsMode:
            // What the hack modes read, with the window id that follows --window-id.
            line.arguments.push_back(argument);
            if (value) line.arguments.push_back(*value);
            return true;
    }
    return true;
}

// Takes an argument the table does not spell into the line for the Windows-style rules; false
// (and the line refused) when it is an option after all. k moves on past the window of a
// Windows-style preview, which may be written as any number.
bool TakeWindowsArgument(const std::vector<std::string>& arguments, std::size_t& k, LinuxCommandLine& line) {
    const std::string& argument = arguments[k];
    line.arguments.push_back(argument);
    if (line.arguments.size() == 2 && ChooseRunMode(ReadCommandLine(line.arguments).Argument1) == rmPreview) {
        if (k + 1 < arguments.size()) line.arguments.push_back(arguments[++k]);
    } else if (argument.size() > 1 && argument[0] == '-' && !IsWindowsLetter(argument)) {
        Refuse(line, LinuxErrorKind::UnknownOption, "unrecognised option " + QuotedArgument(argument));
        return false;
    }
    return true;
}

// A watch, or turning it on or off for the logins to come: its minutes, and nothing else to run.
void FinishWatch(const LinuxOption& watch, LinuxCommandLine& line) {
    line.start = StartOf(watch.id);
    const std::optional<std::chrono::milliseconds> time = ReadMinutes(line.watch_minutes);
    if (watch.id != LinuxOptionId::NoWatchAtLogin && !time) {
        Refuse(line, LinuxErrorKind::BadValue, NameOf(watch) + " needs minutes: a number from 0.02 to 1440");
    } else if (line.arguments.size() > 1 || line.background) {
        Refuse(line, LinuxErrorKind::Conflict, NameOf(watch) + " takes no mode: the saver it shows is /s");
    }
    if (time) line.idle_time = *time;
}

// A mode: a hack's or the Windows-style one, and whether it plays the music.
void FinishRun(LinuxCommandLine& line, const char* xscreensaver_window) {
    // A background alone on the line is the saver's picture.
    if (line.background && line.arguments.size() == 1) line.arguments.push_back("/s");

    line.hack = ReadHackCommand(line.arguments, xscreensaver_window);
    if (!line.hack.error.empty()) {
        Refuse(line, LinuxErrorKind::BadValue, line.hack.error);
        return;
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
                Refuse(line, LinuxErrorKind::BadValue,
                       NotAWindowId(QuotedArgument(line.arguments.size() > 2 ? line.arguments[2] : std::string())));
                return;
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
    OptionsSeen seen;
    for (std::size_t k = 1; k < arguments.size(); ++k) {
        const LinuxOption* option = FindLinuxOption(arguments[k]);
        if (!option) {
            if (!TakeWindowsArgument(arguments, k, line)) return line;
            continue;
        }
        const std::string& argument = arguments[k];
        const std::optional<std::string> value =
            option->kind == OptionKind::Flag ? std::nullopt : TakeValue(*option, arguments, k);
        if (!TakeOption(*option, argument, value, line, seen)) return line;
    }

    if (seen.output && line.output.empty()) {
        Refuse(line, LinuxErrorKind::BadValue, "--output needs the name of an output");
    } else if (seen.add_to_xscreensaver) {
        line.start = LinuxStart::AddToXScreenSaver;
        if (seen.watch || line.arguments.size() > 1 || line.background || line.sound || seen.output) {
            Refuse(line, LinuxErrorKind::Conflict, "--add-to-xscreensaver goes on a command line of its own");
        }
    } else if (seen.watch) {
        FinishWatch(*seen.watch, line);
    } else {
        FinishRun(line, xscreensaver_window);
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
            err << "morl: " << line.error.message << "\n";
            if (line.error.kind == LinuxErrorKind::UnknownOption) err << "Try 'morl --help' for more information.\n";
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
