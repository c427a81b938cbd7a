#pragma once
#include <memory>

namespace morl {

class FileLock;

// The system-wide marker that one instance of the saver runs, held for the life of the
// process: on Windows the named semaphore "SimpleSaverSemaphore", elsewhere a lock on a file
// of the user's that the kernel gives back when the process ends.
class SaverSemaphore {
public:
    // Creates (or opens) the marker. A failure to create it is not an error: the run goes
    // on without the guard.
    SaverSemaphore();
    ~SaverSemaphore();  // the process's exit gives the handle back
    SaverSemaphore(const SaverSemaphore&) = delete;
    SaverSemaphore& operator=(const SaverSemaphore&) = delete;

    // True when another instance already held the name; this instance must end at once.
    bool AnotherInstanceRuns() const { return already_existed_; }
    void Close();

private:
#ifdef _WIN32
    void* handle_ = nullptr;  // the semaphore
#else
    std::unique_ptr<FileLock> lock_;
#endif
    bool already_existed_ = false;
};

}  // namespace morl
