#pragma once
#include <wayland-client.h>

namespace morl {

enum class RoundtripResult {
    Answered,  // the compositor has handled everything sent before, and its events are handled
    TimedOut,  // no answer within the time given
    Ended,     // the other descriptor (the end signals' pipe) became readable first
    Failed,    // the connection failed
};

// A roundtrip that never waits on the compositor alone: it gives up after timeout_ms (negative:
// no limit), and as soon as end_fd (negative: none) has something to read, so that a compositor
// that stopped, or a socket that never answers, holds up neither a probe nor SIGTERM.
RoundtripResult RoundtripOrEnd(wl_display* display, int timeout_ms, int end_fd);

}  // namespace morl
