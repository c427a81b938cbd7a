/*
 * Reads and writes single settings in an INI file on POSIX systems. Each call resolves the path
 * and loads the whole file anew, so nothing is cached between calls. A write edits the text in
 * memory and puts it in place through a temporary file and a rename. Two writers at once don't mix
 * their text, but the later rename can undo the earlier one's change.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "forms/ini_file.h"
#include "forms/profile_text.h"

namespace morl {

namespace {

namespace fs = std::filesystem;

// A bare name lives in the program's configuration directory; a name with a directory is
// taken as it stands.
fs::path ResolvePath(const std::string& file_name) {
    if (file_name.find('/') != std::string::npos) return fs::path(file_name);
    fs::path base;
    // An empty variable counts as unset. With only HOME=/home/u, the name a.ini becomes
    // /home/u/.config/morl/a.ini.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config) {
        base = config;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = fs::path(home) / ".config";
    } else {
        base = ".";
    }
    return base / "morl" / file_name;
}

bool ReadWhole(const fs::path& path, std::string& text) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad();
}

// Writes the text beside the file and renames it over the file: the file is either the old
// one or the new one, never half written, whatever happens meanwhile.
bool ReplaceWhole(const fs::path& path, const std::string& text) {
    std::error_code error;
    // The error is not checked here, because mkstemp fails if the directory is still absent.
    fs::create_directories(path.parent_path(), error);
    // In the same directory, since a rename can't cross file systems. mkstemp fills in the X's in
    // place, so the string must be writable.
    std::string temporary = (path.parent_path() / ("." + path.filename().string() + ".XXXXXX")).string();
    const int fd = mkstemp(temporary.data());
    if (fd < 0) return false;
    bool ok = true;
    std::size_t written = 0;
    // write may take only part of the text or be interrupted by a signal, so this goes on from the
    // bytes already written.
    while (ok && written < text.size()) {
        const ssize_t count = write(fd, text.data() + written, text.size() - written);
        if (count < 0 && errno == EINTR) continue;
        ok = count > 0;
        if (ok) written += static_cast<std::size_t>(count);
    }
    struct stat existing {};
    // mkstemp makes the file private to its owner, so the old file's permission bits are carried
    // over.
    const mode_t mode = stat(path.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : 0644;
    ok = ok && fchmod(fd, mode) == 0;
    // Flushed before the rename, so the name doesn't come to point at data that a crash could
    // still lose.
    ok = ok && fsync(fd) == 0;
    // close stands first so that it runs even after a failed step.
    ok = close(fd) == 0 && ok;
    ok = ok && std::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) std::remove(temporary.c_str());
    return ok;
}

}  // namespace

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& default_value) const {
    std::string text;
    if (!ReadWhole(ResolvePath(file_name_), text)) return default_value;
    return FindProfileValue(text, section, key).value_or(default_value);
}

void TIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    const fs::path path = ResolvePath(file_name_);
    std::string text;
    std::error_code error;
    // An existing file that can't be read stops the write; going on with empty text would wipe its
    // other settings.
    if (fs::exists(path, error) && !ReadWhole(path, text)) {
        throw EIniFileException("Unable to write to " + file_name_);
    }
    if (!ReplaceWhole(path, SetProfileValue(text, section, key, value))) {
        throw EIniFileException("Unable to write to " + file_name_);
    }
}

}  // namespace morl
