#pragma once

namespace morl {

// The system-wide marker that one instance of the saver runs: the named semaphore
// "SimpleSaverSemaphore", held for the life of the process.
class SaverSemaphore {
public:
    // Creates (or opens) the semaphore. A failure to create it is not an error: the run goes
    // on without the guard.
    SaverSemaphore();
    ~SaverSemaphore() = default;  // the process's exit gives the handle back
    SaverSemaphore(const SaverSemaphore&) = delete;
    SaverSemaphore& operator=(const SaverSemaphore&) = delete;

    // True when another instance already held the name; this instance must end at once.
    bool AnotherInstanceRuns() const { return already_existed_; }
    void Close();

private:
    void* handle_ = nullptr;
    bool already_existed_ = false;
};

}  // namespace morl
