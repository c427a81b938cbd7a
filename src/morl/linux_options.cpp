#include "morl/linux_options.h"

namespace morl {

namespace {

using enum LinuxOptionId;
using enum UsageSection;
using enum OptionKind;

// The column the explanations start at, and the indent of their further lines.
constexpr std::size_t HelpColumn = 18;

void AddRow(std::string& usage, const LinuxOption& option) {
    std::string row = "  " + std::string(option.usage);
    row.append(row.size() < HelpColumn ? HelpColumn - row.size() : 1, ' ');
    for (const char ch : option.help) {
        row += ch;
        if (ch == '\n') row.append(HelpColumn, ' ');
    }
    usage += row + "\n";
}

}  // namespace

const std::vector<LinuxOption>& LinuxOptions() {
    static const std::vector<LinuxOption> options = {
        {WindowsMode, WindowsModes, {}, Flag, "/s", "the saver over the whole screen; a key, a click or a move\nends it"},
        {WindowsMode, WindowsModes, {}, Flag, "/c", "the settings dialog"},
        {WindowsMode, WindowsModes, {}, Flag, "/p ID", "a silent preview in the X window ID"},
        {Root, HackModes, {"-root", "--root"}, Flag, "-root",
         "the saver in the window named by $XSCREENSAVER_WINDOW, else\nin the root window; SIGTERM ends it"},
        {Window, HackModes, {"-window", "--window"}, Flag, "-window",
         "the saver in an ordinary 1280x720 window; q or Escape ends it"},
        {WindowId, HackModes, {"-window-id", "--window-id"}, Value, "--window-id ID",
         "a silent preview in the X window ID; with -root, the saver's\npicture there, silent (how the settings "
         "application previews)"},
        {Watch, IdleWatch, {"--watch"}, ValueOrEquals, "--watch MINUTES",
         "stay in the session and show the saver after MINUTES without\ninput, and again after each end; "
         "a fraction is fine (0.05 is\nthree seconds)"},
        {WatchAtLogin, IdleWatch, {"--watch-at-login"}, ValueOrEquals, "--watch-at-login MINUTES",
         "--watch MINUTES from the next login on (an\nautostart entry)"},
        {NoWatchAtLogin, IdleWatch, {"--no-watch-at-login"}, Flag, "--no-watch-at-login",
         "no --watch at login any more"},
        {AddToXScreenSaver, Options, {"--add-to-xscreensaver"}, Flag, "--add-to-xscreensaver",
         "add Morl to XScreenSaver's list in ~/.xscreensaver\n(made from the daemon's defaults if there is none) and exit"},
        {Sound, Options, {"--sound"}, Flag, "--sound", "music on for this run, whatever the dialog's setting"},
        {NoSound, Options, {"--no-sound"}, Flag, "--no-sound", "music off for this run"},
        {IgnoredHackOption, Options, {"-fps", "--fps", "-no-fps", "--no-fps"}, Flag, "-fps, -no-fps",
         "accepted, as XScreenSaver may pass them, and ignored"},
        {Output, Options, {"-output", "--output"}, ValueOrEquals, "--output NAME",
         "on Wayland: the saver on the output NAME, the plasma alone on\nthe others (default: the output the "
         "compositor chooses)"},
        {Background, Options, {"-background", "--background"}, Flag, "--background",
         "on Wayland: the picture as a moving background under the\nwindows, not ended by input, silent unless "
         "--sound"},
        {Help, Options, {"-h", "-help", "--help"}, Flag, "-h, --help", "print this help and exit"},
        {Version, Options, {"-version", "--version"}, Flag, "--version", "print the version and exit"},
    };
    return options;
}

const LinuxOption* FindLinuxOption(std::string_view argument) {
    for (const LinuxOption& option : LinuxOptions()) {
        for (const std::string_view spelling : option.spellings) {
            if (argument == spelling) return &option;
            if (option.kind == ValueOrEquals && argument.size() > spelling.size() && argument.starts_with(spelling) &&
                argument[spelling.size()] == '=') {
                return &option;
            }
        }
    }
    return nullptr;
}

std::string LinuxUsage() {
    std::string usage =
        "Usage: morl [OPTION]... [MODE [ID]]\n"
        "A screen saver: a warm plasma in cream and beige with two rings and flashing\n"
        "glyphs, to a calm piece of music while sound is on.\n"
        "\n";
    const struct {
        UsageSection section;
        const char* heading;
    } sections[] = {
        {WindowsModes, "Modes in the Windows style (no mode: the settings dialog):\n"},
        {HackModes, "Modes of an X11 screen-saver hack (one dash or two):\n"},
        {IdleWatch, "The saver after idle time, without a saver daemon (with --sound,\n--no-sound and --output for the saver):\n"},
        {Options, "Options:\n"},
    };
    for (const auto& section : sections) {
        usage += section.heading;
        for (const LinuxOption& option : LinuxOptions()) {
            if (option.section == section.section) AddRow(usage, option);
        }
    }
    usage +=
        "\n"
        "A window ID is decimal, or hexadecimal after 0x. The sound setting is kept in\n"
        "$XDG_CONFIG_HOME/morl/control.ini (by default ~/.config/morl/control.ini).\n"
        "Exit status: 0 on an ordinary end, 1 on an error. See morl(6).\n";
    return usage;
}

}  // namespace morl
