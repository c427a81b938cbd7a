#include "morl/linux/autostart_entry.h"

#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>

#include "morl/linux/whole_file.h"

namespace morl {

namespace {

namespace fs = std::filesystem;

// The ranges are ASCII, so an argument with a UTF-8 character beyond it gets quoted.
bool IsPlain(char ch) {
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
           std::strchr("/._-+,=:@", ch) != nullptr;
}

std::string Failed(const std::string& what, const fs::path& path, int error) {
    return "cannot " + what + " " + path.string() + ": " + std::strerror(error);
}

constexpr const char* EntryName = "Morl idle watch";

// Makes the folder and those above it that are missing, each for the user alone. Every folder
// on the way, from the root down, made or found, must be one that only the user (or the
// system) can change: an entry there runs at each login as the user.
std::string MakeFolders(const fs::path& folder) {
    std::error_code ignored;
    // Where the symbolic links on the way lead, so that the folders checked are those written.
    const fs::path real = fs::weakly_canonical(folder, ignored);
    fs::path made;
    for (const fs::path& part : real.empty() ? folder : real) {
        made /= part;
        if (mkdir(made.c_str(), 0700) != 0 && errno != EEXIST) return Failed("make the folder", made, errno);
        struct stat status {};
        if (lstat(made.c_str(), &status) != 0) return Failed("open the folder", made, errno);
        if (!S_ISDIR(status.st_mode)) return Failed("use the folder", made, ENOTDIR);
        if (const std::string why = OthersCanChange(status, geteuid()); !why.empty()) {
            return "will not write into " + made.string() + ": " + why;
        }
    }
    return {};
}

}  // namespace

std::string OthersCanChange(const struct stat& folder, uid_t user) {
    if (folder.st_uid != user && folder.st_uid != 0) {
        return "it belongs to another user (uid " + std::to_string(folder.st_uid) + ")";
    }
    // A folder others may write to is safe only with the sticky bit (as /tmp is): then none of
    // them can rename or remove what another owns there.
    if ((folder.st_mode & (S_IWGRP | S_IWOTH)) && !(folder.st_mode & S_ISVTX)) {
        return (folder.st_mode & S_IWOTH) ? "every user can write to it" : "its group can write to it";
    }
    return {};
}

std::string AutostartEntryPath(const char* xdg_config_home, const char* home) {
    fs::path config;
    if (xdg_config_home && xdg_config_home[0] == '/') {
        config = xdg_config_home;
    } else if (home && *home) {
        config = fs::path(home) / ".config";
    } else {
        return {};
    }
    return (config / "autostart" / "morl-watch.desktop").string();
}

std::string ExecArgument(const std::string& argument) {
    // An empty argument has to be quoted, or it would vanish from the Exec line.
    bool plain = !argument.empty();
    for (const char ch : argument) plain = plain && IsPlain(ch);
    if (plain) return argument;
    // The Exec line's own quoting first: inside double quotes these four take a backslash.
    std::string quoted = "\"";
    for (const char ch : argument) {
        if (std::strchr("\"`$\\", ch)) quoted += '\\';
        quoted += ch;
    }
    quoted += '"';
    // Then the escapes of every string value in the file, and a percent sign doubled, as the
    // field codes (%f, %u, ...) would take it otherwise.
    std::string value;
    // The two passes add up: one backslash in the argument becomes two in quoted and four in
    // value, and a$b ends as "a\\$b" with its double quotes. The order matters, since the
    // backslashes added by the quoting must be escaped too.
    for (const char ch : quoted) {
        switch (ch) {
            case '\\': value += "\\\\"; break;
            case '\n': value += "\\n"; break;
            case '\t': value += "\\t"; break;
            case '\r': value += "\\r"; break;
            case '%': value += "%%"; break;
            default: value += ch;
        }
    }
    return value;
}

std::string AutostartEntryText(const std::vector<std::string>& command) {
    std::string exec;
    for (const std::string& argument : command) exec += (exec.empty() ? "" : " ") + ExecArgument(argument);
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=" + std::string(EntryName) + "\n"
           "Comment=Shows the Morl screen saver after a time without input\n"
           "Exec=" + exec + "\n"
           "NoDisplay=true\n"
           "X-GNOME-Autostart-enabled=true\n";
}

std::string WriteAutostartEntry(const std::string& path, const std::string& text) {
    const fs::path entry(path);
    if (std::string error = MakeFolders(entry.parent_path()); !error.empty()) return error;
    // Readable as any desktop entry is; the folder above keeps it the user's.
    return WriteWholeFile(path, text, 0644);
}

std::optional<std::vector<std::string>> AutostartEntryCommand(const std::string& text) {
    GKeyFile* file = g_key_file_new();
    std::optional<std::vector<std::string>> command;
    if (g_key_file_load_from_data(file, text.data(), text.size(), G_KEY_FILE_NONE, nullptr)) {
        gchar* name = g_key_file_get_string(file, G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_NAME, nullptr);
        gchar* exec = g_key_file_get_string(file, G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_EXEC, nullptr);
        if (name && exec && std::strcmp(name, EntryName) == 0) {
            // The field codes' own escape first, as a launcher takes it: %% is a percent sign.
            std::string line;
            for (const char* at = exec; *at; ++at) {
                if (at[0] == '%' && at[1] == '%') ++at;
                line += *at;
            }
            gchar** argv = nullptr;
            if (g_shell_parse_argv(line.c_str(), nullptr, &argv, nullptr)) {
                command.emplace(argv, argv + g_strv_length(argv));
                g_strfreev(argv);
            }
        }
        g_free(exec);
        g_free(name);
    }
    g_key_file_free(file);
    return command;
}

bool IsOwnAutostartEntry(const std::string& text) {
    const std::optional<std::vector<std::string>> command = AutostartEntryCommand(text);
    return command && command->size() >= 3 && (*command)[1] == "--watch";
}

std::string RemoveAutostartEntry(const std::string& path, bool& removed) {
    removed = false;
    gchar* text = nullptr;
    gsize length = 0;
    GError* error = nullptr;
    if (!g_file_get_contents(path.c_str(), &text, &length, &error)) {
        const bool missing = g_error_matches(error, G_FILE_ERROR, G_FILE_ERROR_NOENT);
        const std::string failed = missing ? "" : "cannot remove " + path + ": " + error->message;
        g_error_free(error);
        return failed;
    }
    const bool own = IsOwnAutostartEntry(std::string(text, length));
    g_free(text);
    if (!own) return "left " + path + " as it is: it is not the entry that --watch-at-login writes";
    removed = unlink(path.c_str()) == 0;
    if (!removed && errno != ENOENT) return Failed("remove", path, errno);
    return {};
}

}  // namespace morl
