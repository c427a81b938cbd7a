#include "system/private_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <set>

namespace morl {

namespace {

std::string WithSeparator(std::string path) {
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

void SayRefused(const std::string& folder, const char* why) {
    static std::set<std::string> said;
    if (!said.insert(folder + '\n' + why).second) return;
    std::fprintf(stderr, "morl: not using the folder %s: %s\n", folder.c_str(), why);
}

// Why a folder cannot hold the user's private files; nullptr when it can.
const char* WhyNotPrivate(const std::string& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) return "it does not exist";
    if (!S_ISDIR(status.st_mode)) return "it is not a folder";
    if (status.st_uid != ::geteuid()) return "it belongs to another user";
    if ((status.st_mode & 077) != 0) return "other users may enter it";
    if (::access(path.c_str(), W_OK | X_OK) != 0) return "it is not writable";
    return nullptr;
}

}  // namespace

bool IsPrivateFolder(const std::string& path) { return WhyNotPrivate(path) == nullptr; }

std::string PrivateFolder() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        const char* why = WhyNotPrivate(runtime);
        if (!why) return WithSeparator(runtime);
        SayRefused(runtime, why);
    }
    const char* tmpdir = std::getenv("TMPDIR");
    const std::string folder = WithSeparator(tmpdir && *tmpdir ? tmpdir : "/tmp") + "morl-" + std::to_string(::geteuid());
    // Made private; one that is already there must have been made so, by this user.
    ::mkdir(folder.c_str(), 0700);
    if (const char* why = WhyNotPrivate(folder)) {
        SayRefused(folder, why);
        return std::string();
    }
    return folder + '/';
}

}  // namespace morl
