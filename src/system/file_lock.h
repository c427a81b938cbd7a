#pragma once
#include <chrono>
#include <string>

namespace morl {

// An exclusive lock on a file of the user's private folder (PrivateFolder()), held until the
// object goes, Release is called or the process dies (the kernel then lets go of it), and not
// passed on to programs the process starts. The file is created with mode 0600; a symbolic
// link, a pipe or anything else that is not a regular file in its place is refused, never
// followed or blocked on.
class FileLock {
public:
    enum class Result {
        Taken,        // this object holds the lock
        Busy,         // someone else holds it
        Unavailable,  // the lock file cannot be had at all
    };

    FileLock() = default;
    ~FileLock() { Release(); }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Takes the lock on the file at the path without waiting.
    Result TryTake(const std::string& path);
    // Tries again until the lock is taken or the longest wait has passed.
    Result Take(const std::string& path, std::chrono::milliseconds longest_wait);
    bool Held() const { return fd_ >= 0; }
    void Release();

private:
    int fd_ = -1;
};

// The path of a lock file of this name in the user's private folder; empty when there is no
// private folder.
std::string PrivateLockPath(const std::string& name);

}  // namespace morl
