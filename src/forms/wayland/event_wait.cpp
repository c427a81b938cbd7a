#include "forms/wayland/event_wait.h"

#include <poll.h>

namespace morl {

EventWait WaitForCompositor(wl_display* display, int end_fd, int timeout_ms) {
    EventWait wait;
    // A connection that failed is never answered: no wait on it.
    if (wl_display_get_error(display) != 0) {
        wait.failed = true;
        wait.read = false;
        return wait;
    }
    while (wl_display_prepare_read(display) != 0) {
        if (wl_display_dispatch_pending(display) < 0) {
            wait.failed = true;
            wait.read = false;
            return wait;
        }
    }
    wl_display_flush(display);
    // Messages are posted only from inside the dispatch below, after which the loop looks at
    // its queue again: nothing else needs to wake this wait.
    pollfd fds[2] = {{wl_display_get_fd(display), POLLIN, 0}, {end_fd, POLLIN, 0}};
    const int ready = poll(fds, 2, timeout_ms);
    if (ready > 0 && (fds[0].revents & POLLIN)) {
        if (wl_display_read_events(display) < 0) wait.failed = true;
    } else {
        wl_display_cancel_read(display);
    }
    if (ready > 0 && (fds[0].revents & (POLLERR | POLLHUP))) wait.failed = true;
    if (wl_display_dispatch_pending(display) < 0) wait.failed = true;
    wait.end_signal = (fds[1].revents & POLLIN) != 0;
    return wait;
}

}  // namespace morl
