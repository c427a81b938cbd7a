#include "morl/hack_command_line.h"

namespace morl {

namespace {

// "-name" or "--name".
bool IsOption(const std::string& argument, const std::string& name) {
    return argument == "-" + name || argument == "--" + name;
}

}  // namespace

bool ParseWindowId(const std::string& text, std::uint32_t& id) {
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::string digits = hex ? text.substr(2) : text;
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
    if (value == 0 || value > 0xFFFFFFFFu) return false;
    id = static_cast<std::uint32_t>(value);
    return true;
}

HackCommand ReadHackCommand(const std::vector<std::string>& arguments, const char* xscreensaver_window) {
    HackCommand command;
    for (std::size_t k = 1; k < arguments.size(); ++k) {
        const std::string& argument = arguments[k];
        if (IsOption(argument, "root")) {
            command.mode = HackMode::Root;
            if (xscreensaver_window && !ParseWindowId(xscreensaver_window, command.window)) {
                command.error = std::string("XSCREENSAVER_WINDOW is not a window id: '") + xscreensaver_window + "'";
            }
            return command;
        }
        if (IsOption(argument, "window-id")) {
            command.mode = HackMode::WindowId;
            const std::string value = k + 1 < arguments.size() ? arguments[k + 1] : std::string();
            if (!ParseWindowId(value, command.window)) {
                command.error = "--window-id needs a window id (decimal, or hexadecimal after 0x), not '" + value + "'";
            }
            return command;
        }
        if (IsOption(argument, "window")) {
            command.mode = HackMode::Window;
            return command;
        }
    }
    return command;
}

}  // namespace morl
