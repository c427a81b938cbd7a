/*
 * Turns the program's arguments into a hack mode, a target window and an error text.
 * ReadHackCommand first scans the whole line and interprets what it found afterwards, so the order
 * of -root and --window-id does not matter. Window ids from the line and from the environment both
 * go through ParseWindowId, and a refused one comes back quoted in the command's error instead of
 * as an exception.
 */
#include "morl/hack_command_line.h"

namespace morl {

namespace {

// "-name" or "--name".
bool IsOption(const std::string& argument, const std::string& name) {
    return argument == "-" + name || argument == "--" + name;
}

}  // namespace

std::string QuotedArgument(const std::string& text) {
    constexpr std::size_t Shown = 64;
    if (text.size() <= Shown) return "'" + text + "'";
    // A three-byte character starting at byte 63 has a continuation byte at 64, so the cut moves
    // back to 63.
    std::size_t cut = Shown;
    // Not inside a UTF-8 sequence: back to the start of the character there.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return "'" + text.substr(0, cut) + "...' (" + std::to_string(text.size()) + " bytes, cut)";
}

bool ParseWindowId(const std::string& text, std::uint32_t& id) {
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::string digits = hex ? text.substr(2) : text;
    // Ten digits at most keep value far below 64-bit overflow in either base; leading zeros count
    // towards the ten.
    if (digits.empty() || digits.size() > 10) return false;
    std::uint64_t value = 0;
    for (char ch : digits) {
        int digit;
        if (ch >= '0' && ch <= '9') digit = ch - '0';
        else if (hex && ch >= 'a' && ch <= 'f') digit = ch - 'a' + 10;
        else if (hex && ch >= 'A' && ch <= 'F') digit = ch - 'A' + 10;
        else return false;
        value = value * (hex ? 16 : 10) + static_cast<std::uint64_t>(digit);
    }
    // 4294967295 passes, 4294967296 does not. id is written on success alone, so a refused text
    // leaves the caller's value.
    if (value == 0 || value > 0xFFFFFFFFu) return false;
    id = static_cast<std::uint32_t>(value);
    return true;
}

HackCommand ReadHackCommand(const std::vector<std::string>& arguments, const char* xscreensaver_window) {
    HackCommand command;
    bool window_id = false;
    std::string window_id_value;
    for (std::size_t k = 1; k < arguments.size(); ++k) {
        const std::string& argument = arguments[k];
        if (IsOption(argument, "window-id") && !window_id) {
            window_id = true;
            window_id_value = k + 1 < arguments.size() ? arguments[k + 1] : std::string();
            // Steps over the value, so that in "--window-id -root" the second word is a bad id and
            // not a mode.
            ++k;
        } else if (command.mode == HackMode::Off && IsOption(argument, "root")) {
            command.mode = HackMode::Root;
        } else if (command.mode == HackMode::Off && IsOption(argument, "window")) {
            command.mode = HackMode::Window;
        }
    }
    if (window_id) {
        // The settings application's preview: the daemon's command with --window-id added,
        // and $XSCREENSAVER_WINDOW naming the same window.
        command.mode = command.mode == HackMode::Root ? HackMode::Root : HackMode::WindowId;
        command.preview = true;
        if (!ParseWindowId(window_id_value, command.window)) {
            command.error = window_id_value.empty() ? "--window-id needs a window id"
                                                    : NotAWindowId(QuotedArgument(window_id_value));
        }
    } else if (command.mode == HackMode::Root && xscreensaver_window &&
               !ParseWindowId(xscreensaver_window, command.window)) {
        command.error = "XSCREENSAVER_WINDOW is not a window id: " + QuotedArgument(xscreensaver_window);
    }
    return command;
}

std::string NotAWindowId(const std::string& quoted) {
    return quoted + " is not a window id (decimal, or hexadecimal after 0x)";
}

}  // namespace morl
