#pragma once
#include <wayland-client.h>

namespace morl {

// What one wait on the compositor's connection came to.
struct EventWait {
    bool failed = false;      // the connection failed: it is never answered again
    bool read = true;         // false: it failed before the wait, and nothing was read
    bool end_signal = false;  // the end signals' pipe became readable
};

// Handles what the compositor sent, waiting up to timeout_ms (negative: without end) for more,
// or until end_fd (negative: none) is readable; what was sent before is flushed first.
EventWait WaitForCompositor(wl_display* display, int end_fd, int timeout_ms);

}  // namespace morl
