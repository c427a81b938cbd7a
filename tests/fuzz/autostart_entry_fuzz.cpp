// Fuzz target for the autostart entry's writer: the input split at NUL bytes into a command of
// up to eight arguments (the program first), written as the entry --watch-at-login writes and
// read back. What must hold for any command in UTF-8 (a desktop entry is UTF-8 text):
// - the entry is one desktop entry whose command, read as a launcher reads its Exec line, is
//   the command written, argument for argument, and it is known as our own entry when it runs
//   a watch;
// - GLib's own launcher (GDesktopAppInfo) accepts it, and its command line, with the field
//   codes' escapes taken and split as GLib splits it, is again the command written (the
//   program put first is one that exists, as GLib looks for it).
#include <gio/gdesktopappinfo.h>
#include <glib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "morl/linux/autostart_entry.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

// The command GLib's launcher reads from the entry: nothing when it does not take the entry.
std::vector<std::string> LauncherCommand(const std::string& text) {
    std::vector<std::string> command;
    GKeyFile* file = g_key_file_new();
    if (g_key_file_load_from_data(file, text.data(), text.size(), G_KEY_FILE_NONE, nullptr)) {
        if (GDesktopAppInfo* info = g_desktop_app_info_new_from_keyfile(file)) {
            std::string line;
            for (const char* at = g_app_info_get_commandline(G_APP_INFO(info)); *at; ++at) {
                if (at[0] == '%' && at[1] == '%') ++at;
                line += *at;
            }
            gchar** argv = nullptr;
            if (g_shell_parse_argv(line.c_str(), nullptr, &argv, nullptr)) {
                command.assign(argv, argv + g_strv_length(argv));
                g_strfreev(argv);
            }
            g_object_unref(info);
        }
    }
    g_key_file_free(file);
    return command;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    if (!g_utf8_validate(input.data(), static_cast<gssize>(input.size()), nullptr)) return 0;
    std::vector<std::string> command;
    std::size_t start = 0;
    while (command.size() < 8 && start <= input.size()) {
        const std::size_t end = std::min(input.find('\0', start), input.size());
        command.push_back(input.substr(start, end - start));
        start = end + 1;
    }

    const std::string text = morl::AutostartEntryText(command);
    const auto read = morl::AutostartEntryCommand(text);
    Check(read.has_value());
    Check(*read == command);
    Check(morl::IsOwnAutostartEntry(text) == (command.size() >= 3 && command[1] == "--watch"));

    std::vector<std::string> launched = command;
    launched[0] = "/bin/true";
    Check(LauncherCommand(morl::AutostartEntryText(launched)) == launched);
    return 0;
}
