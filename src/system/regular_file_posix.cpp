#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "system/regular_file.h"

namespace morl {

std::optional<std::string> ReadRegularFile(const std::string& path, std::size_t limit) {
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer. It changes
    // nothing for a regular file, which is all that is read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    struct stat status {};
    std::optional<std::string> content;
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        content.emplace();
        content->resize(std::min<std::size_t>(limit, static_cast<std::size_t>(status.st_size)));
        std::size_t got = 0;
        // The file may grow or shrink while it is read: whatever is there up to the limit.
        while (got < limit) {
            if (got == content->size()) content->resize(std::min(limit, got + 65536));
            const ssize_t count = ::read(fd, content->data() + got, content->size() - got);
            if (count < 0 && errno == EINTR) continue;
            if (count < 0) {
                content.reset();
                break;
            }
            if (count == 0) break;
            got += static_cast<std::size_t>(count);
        }
        if (content) content->resize(got);
    }
    ::close(fd);
    return content;
}

}  // namespace morl
