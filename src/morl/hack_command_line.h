#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace morl {

// An argument as a one-line error quotes it: in single quotes, and cut after its first 64
// bytes (at a character's boundary) with the whole length said, so that a huge argument does
// not flood the terminal.
std::string QuotedArgument(const std::string& text);

// The X11 screen-saver conventions the Linux program follows besides the Windows-style
// command line: -root (the daemon's window or the root window), -window-id (a settings
// program's preview) and -window (an ordinary window to try the saver in).
enum class HackMode { Off, Root, WindowId, Window };

struct HackCommand {
    HackMode mode = HackMode::Off;
    // Root: the daemon's window from $XSCREENSAVER_WINDOW (or from --window-id), 0 for the
    // root window. WindowId: the window to draw the preview into.
    std::uint32_t window = 0;
    // A preview in another program's window: --window-id, alone or with -root (the settings
    // application runs the daemon's command with --window-id added). Previews stay silent.
    bool preview = false;
    // Not empty when the command cannot be carried out; the text says why.
    std::string error;
};

// Reads the hack options from the arguments (the program path first). Each may be written
// with one dash or two, anywhere on the line. --window-id makes the run a preview in that
// window: with -root as well the saver's picture, otherwise the preview's plasma. Else -root
// or -window, the first found, decides. xscreensaver_window is the value of
// $XSCREENSAVER_WINDOW, or nullptr when it is unset. HackMode::Off leaves the arguments to
// the Windows-style rules.
HackCommand ReadHackCommand(const std::vector<std::string>& arguments, const char* xscreensaver_window);

// An X window id as daemons and settings programs write it: "0x" and hexadecimal digits, or
// decimal digits. False for anything else, for 0 and for values beyond 32 bits.
bool ParseWindowId(const std::string& text, std::uint32_t& id);

// The refusal of a window id as written (already quoted), saying what is wanted instead.
std::string NotAWindowId(const std::string& quoted);

}  // namespace morl
