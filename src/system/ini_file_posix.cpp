#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "system/ini_file.h"
#include "system/profile_text.h"

namespace morl {

namespace {

namespace fs = std::filesystem;

// A bare name lives in the program's configuration directory; a name with a directory is
// taken as it stands.
fs::path ResolvePath(const std::string& file_name) {
    if (file_name.find('/') != std::string::npos) return fs::path(file_name);
    fs::path base;
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config) {
        base = config;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = fs::path(home) / ".config";
    } else {
        base = ".";
    }
    return base / "morl" / file_name;
}

// How a profile file stands on disk. Only a regular file is a profile file: anything else in
// its place (a directory, a FIFO, a device) reads as missing and cannot be written, as on
// Windows, where such things are not files at all.
enum class FileKind { Missing, Regular, ReadOnly, Other };

FileKind KindOf(const fs::path& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) return errno == ENOENT ? FileKind::Missing : FileKind::Other;
    if (!S_ISREG(status.st_mode)) return FileKind::Other;
    // A file without write permission is read-only, for root too, whom permissions do not stop:
    // the system's profile functions refuse to write a read-only file.
    const bool writable = (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 && access(path.c_str(), W_OK) == 0;
    return writable ? FileKind::Regular : FileKind::ReadOnly;
}

// How much of a profile file is read: the settings are a few lines, and a file grown huge (or
// a sparse one) must cost neither the memory nor the time to read it all. What lies past is
// kept as it is.
constexpr std::size_t MaxReadBytes = 4 * 1024 * 1024;

// The head of a profile file: at most MaxReadBytes, cut back to the end of its last whole line
// when the file goes on (there more is true). The file is opened without waiting (a FIFO would
// otherwise hold the open until a writer comes) and checked to be a regular file before
// anything is read.
bool ReadHead(const fs::path& path, std::string& text, bool& more) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat status {};
    bool ok = fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    text.clear();
    more = false;
    char buffer[8192];
    while (ok && text.size() < MaxReadBytes) {
        const ssize_t count = read(fd, buffer, std::min(sizeof buffer, MaxReadBytes - text.size()));
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) {
            ok = count == 0;
            break;
        }
        text.append(buffer, static_cast<std::size_t>(count));
    }
    if (ok && text.size() == MaxReadBytes) {
        char next = 0;
        ssize_t count = 0;
        while ((count = read(fd, &next, 1)) < 0 && errno == EINTR) {
        }
        more = count > 0;
        std::size_t cut = text.find_last_of("\r\n");
        // A CR LF split between the head and the rest goes whole to the rest, with its line.
        if (more && cut == text.size() - 1 && text[cut] == '\r' && next == '\n') {
            cut = cut == 0 ? std::string::npos : text.find_last_of("\r\n", cut - 1);
        }
        if (more && cut != std::string::npos) text.resize(cut + 1);
    }
    close(fd);
    return ok;
}

// Copies the file from the offset on to the end into fd.
bool CopyRest(const fs::path& path, std::size_t offset, int out) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 || lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0) {
        if (fd >= 0) close(fd);
        return false;
    }
    char buffer[65536];
    bool ok = true;
    while (ok) {
        const ssize_t count = read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) {
            ok = count == 0;
            break;
        }
        for (ssize_t written = 0; ok && written < count;) {
            const ssize_t step = write(out, buffer + written, static_cast<std::size_t>(count - written));
            if (step < 0 && errno == EINTR) continue;
            ok = step > 0;
            if (ok) written += step;
        }
    }
    close(fd);
    return ok;
}

// Where a write to the path lands: the file itself, or, when the path is a symbolic link
// (a settings file kept elsewhere and linked into place), the file the link leads to, which
// may not exist yet. The link stays as the user made it.
fs::path WriteTarget(fs::path path) {
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(path, error))) return path;
        const fs::path next = fs::read_symlink(path, error);
        if (error) return path;
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    return path;  // a loop of links: the rename fails on it as the open would
}

// The mode a newly created file gets: what the user's umask leaves of rw for everyone.
mode_t NewFileMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// Writes the text, then what the old file holds from rest_from on (when it is set), beside the
// file and renames it over the file: the file is either the old one or the new one, never half
// written, whatever happens meanwhile (a full disk, a file-size limit: the write fails and the
// new file goes). An existing file keeps its permissions; a new one gets those the umask allows.
bool ReplaceWhole(const fs::path& link, const std::string& text, std::optional<std::size_t> rest_from) {
    const fs::path path = WriteTarget(link);
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    std::string temporary = (path.parent_path() / ("." + path.filename().string() + ".XXXXXX")).string();
    const int fd = mkstemp(temporary.data());
    if (fd < 0) return false;
    bool ok = true;
    std::size_t written = 0;
    while (ok && written < text.size()) {
        const ssize_t count = write(fd, text.data() + written, text.size() - written);
        if (count < 0 && errno == EINTR) continue;
        ok = count > 0;
        if (ok) written += static_cast<std::size_t>(count);
    }
    if (ok && rest_from) ok = CopyRest(path, *rest_from, fd);
    struct stat existing {};
    const mode_t mode = stat(path.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : NewFileMode();
    ok = ok && fchmod(fd, mode) == 0;
    ok = ok && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    ok = ok && std::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) std::remove(temporary.c_str());
    return ok;
}

}  // namespace

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& default_value) const {
    std::string text;
    bool more = false;
    if (!ReadHead(ResolvePath(file_name_), text, more)) return default_value;
    return FindProfileValue(text, section, key).value_or(default_value);
}

void TIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    const fs::path path = ResolvePath(file_name_);
    std::string text;
    bool more = false;
    const FileKind kind = KindOf(path);
    const bool readable = kind == FileKind::Missing || (kind == FileKind::Regular && ReadHead(path, text, more));
    // In a file longer than what is read, a new section goes before the others, where the
    // next read finds it; the rest of the file follows as it was.
    const std::string head = SetProfileValue(text, section, key, value,
                                             more ? NewSectionPlace::BeforeFirstSection : NewSectionPlace::AtEnd);
    if (!readable || !ReplaceWhole(path, head, more ? std::optional<std::size_t>(text.size()) : std::nullopt)) {
        throw EIniFileException("Unable to write to " + file_name_);
    }
}

}  // namespace morl
