/*
 * Replaces a file through a draft: create, set mode, write, sync, close, rename. The first failure
 * skips the remaining steps except the close, and the draft is removed.
 */
#include "morl/linux/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace morl {

namespace {

bool WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t count = write(fd, text.data() + done, text.size() - done);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return false;
        // A short write goes on where it stopped: if 4 of 10 bytes went out, the next call offers
        // 6 from offset 4.
        done += static_cast<std::size_t>(count);
    }
    return true;
}

}  // namespace

std::string WriteWholeFile(const std::string& path, const std::string& text, mode_t mode) {
    std::string draft = path + ".XXXXXX";
    const int fd = mkstemp(draft.data());
    if (fd < 0) return "cannot write " + path + ": " + std::strerror(errno);
    bool ok = fchmod(fd, mode) == 0 && WriteAll(fd, text) && fsync(fd) == 0;
    // Saved now, because close may overwrite errno.
    int error = ok ? 0 : errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && rename(draft.c_str(), path.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        unlink(draft.c_str());
        return "cannot write " + path + ": " + std::strerror(error ? error : EIO);
    }
    return {};
}

}  // namespace morl
