#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace morl {

// The modes and options of the Linux program's command line, as one table that both the
// parser and the usage (--help) read, so that neither knows of an option the other lacks.
enum class LinuxOptionId {
    WindowsMode,        // /s, /c, /p ID: read by the Windows-style rules, not by spelling
    Root,               // -root
    Window,             // -window
    WindowId,           // --window-id ID
    Sound,              // --sound
    NoSound,            // --no-sound
    IgnoredHackOption,  // -fps, -no-fps
    Output,             // --output NAME
    Background,         // --background
    Watch,              // --watch MINUTES
    WatchAtLogin,       // --watch-at-login MINUTES
    NoWatchAtLogin,     // --no-watch-at-login
    AddToXScreenSaver,  // --add-to-xscreensaver
    Help,               // -h, --help
    Version,            // --version
};

enum class UsageSection { WindowsModes, HackModes, IdleWatch, Options };

// What an option's spelling is followed by.
enum class OptionKind {
    Flag,           // nothing: the option alone
    Value,          // a value: the next argument, whatever it looks like (--window-id ID)
    ValueOrEquals,  // a value: the next argument, or after '=' in the same one (--output=NAME)
};

struct LinuxOption {
    LinuxOptionId id;
    UsageSection section;
    // Every spelling the parser takes for the option, exactly; none for a Windows-style mode.
    std::vector<std::string_view> spellings;
    // Whether a value follows, and how; a Windows-style mode is read by its own rules (Flag).
    OptionKind kind;
    // How the usage names it, and what it does (a line break goes on below, indented).
    std::string_view usage;
    std::string_view help;
};

// Every mode and option, in the order the usage lists them.
const std::vector<LinuxOption>& LinuxOptions();

// The option an argument spells (an option that takes its value after '=' also matches
// "--name=..."); nullptr for anything else.
const LinuxOption* FindLinuxOption(std::string_view argument);

// The usage text for --help, every row of the table in its section.
std::string LinuxUsage();

}  // namespace morl
