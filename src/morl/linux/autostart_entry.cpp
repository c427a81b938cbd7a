#include "morl/linux/autostart_entry.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "morl/linux/whole_file.h"

namespace morl {

namespace {

namespace fs = std::filesystem;

bool IsPlain(char ch) {
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
           std::strchr("/._-+,=:@", ch) != nullptr;
}

std::string Failed(const std::string& what, const fs::path& path, int error) {
    return "cannot " + what + " " + path.string() + ": " + std::strerror(error);
}

// Makes the folder and those above it that are missing, each for the user alone.
std::string MakeFolders(const fs::path& folder) {
    fs::path made;
    for (const fs::path& part : folder) {
        made /= part;
        if (mkdir(made.c_str(), 0700) != 0 && errno != EEXIST) return Failed("make the folder", made, errno);
    }
    struct stat status {};
    if (stat(folder.c_str(), &status) != 0) return Failed("open the folder", folder, errno);
    if (!S_ISDIR(status.st_mode)) return Failed("use the folder", folder, ENOTDIR);
    return {};
}

}  // namespace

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
           "Name=Morl idle watch\n"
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

std::string RemoveAutostartEntry(const std::string& path, bool& removed) {
    removed = unlink(path.c_str()) == 0;
    if (!removed && errno != ENOENT) return Failed("remove", path, errno);
    return {};
}

}  // namespace morl
