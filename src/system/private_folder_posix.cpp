#include "system/private_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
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

// Makes a folder for this user alone. A folder already there is left as it is, for the checks
// to judge; one made here is 0700 whatever the umask (a umask of 777 would leave a folder no
// later run could use).
void MakeOwnFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0700) == 0) ::chmod(path.c_str(), 0700);
}

// Where a runtime folder given as a symbolic link leads; the path itself otherwise. The
// target is what gets checked and used, so a link changed later redirects nothing.
std::string Resolved(const char* path) {
    char resolved[PATH_MAX];
    return ::realpath(path, resolved) ? std::string(resolved) : std::string(path);
}

// The user's own cache folder for the program: $XDG_CACHE_HOME/morl, or ~/.cache/morl; empty
// when neither names an absolute place.
std::string CacheFolder() {
    std::string cache_home;
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && cache[0] == '/') {
        cache_home = cache;
    } else if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
        cache_home = WithSeparator(home) + ".cache";
    } else {
        return std::string();
    }
    // A new account may have no cache folder yet: it is made private, as is usual for it.
    MakeOwnFolder(cache_home);
    return WithSeparator(cache_home) + "morl";
}

// The folder, made if need be, when it passes the checks; else empty, and the refusal said.
std::string OwnFolderOrWhyNot(const std::string& folder) {
    MakeOwnFolder(folder);
    if (const char* why = WhyNotPrivate(folder)) {
        SayRefused(folder, why);
        return std::string();
    }
    return folder + '/';
}

}  // namespace

bool IsPrivateFolder(const std::string& path) { return WhyNotPrivate(path) == nullptr; }

std::string PrivateFolder() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        const std::string folder = Resolved(runtime);
        const char* why = WhyNotPrivate(folder);
        if (!why) return WithSeparator(folder);
        SayRefused(runtime, why);
    }
    // Made private; one that is already there must have been made so, by this user. Another
    // user can make the one in the shared folder first, or leave something else in its place:
    // the user's own cache folder, which no one else can write, then serves.
    const char* tmpdir = std::getenv("TMPDIR");
    const std::string shared = WithSeparator(tmpdir && *tmpdir ? tmpdir : "/tmp") + "morl-" + std::to_string(::geteuid());
    if (const std::string folder = OwnFolderOrWhyNot(shared); !folder.empty()) return folder;
    const std::string cache = CacheFolder();
    return cache.empty() ? std::string() : OwnFolderOrWhyNot(cache);
}

std::string AdoptSessionRuntimeFolder(const std::string& base) {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) return std::string();
    const std::string folder = WithSeparator(base) + std::to_string(::geteuid());
    if (WhyNotPrivate(folder)) return std::string();
    ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    return folder;
}

}  // namespace morl
