#pragma once

namespace morl {

// SIGTERM, SIGINT and SIGHUP turned into a byte on a pipe that a window system's loop watches
// next to its connection: the handler only writes (about all a handler may do), the loop ends
// the program. Should the program still run 100 ms after the signal (held in a wait that no
// signal interrupts), it exits with 0 then. One catcher at a time in a process.
class EndSignals {
public:
    EndSignals() = default;
    ~EndSignals();
    EndSignals(const EndSignals&) = delete;
    EndSignals& operator=(const EndSignals&) = delete;

    // Opens the pipe and routes the signals to it; false when it was open already or no pipe
    // can be had.
    bool Catch();
    // The end to watch; -1 until Catch.
    int ReadEnd() const { return pipe_[0]; }
    // Asks for the end as a signal would, from any thread (no grace time: the loop ends it).
    void Request() const;

private:
    int pipe_[2] = {-1, -1};
};

// Reads a non-blocking pipe until it is empty, so that watching it is quiet again.
void DrainPipe(int fd);

}  // namespace morl
