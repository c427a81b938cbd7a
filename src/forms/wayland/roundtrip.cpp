/*
 * Sends a sync request and runs a small event loop until its callback fires or another ending
 * comes first. Each pass prepares a read, flushes, polls, then reads or cancels, and dispatches
 * last, so listeners of other objects on the default queue run in here too.
 */
#include "forms/wayland/roundtrip.h"

#include <poll.h>

#include <cerrno>
#include <chrono>
#include <cstdint>

namespace morl {

RoundtripResult RoundtripOrEnd(wl_display* display, int timeout_ms, int end_fd) {
    using Clock = std::chrono::steady_clock;
    // One deadline serves all passes, so a stream of other events cannot stretch the wait.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms < 0 ? 0 : timeout_ms);
    bool answered = false;
    wl_callback* sync = wl_display_sync(display);
    static const wl_callback_listener listener = {
        [](void* data, wl_callback*, std::uint32_t) { *static_cast<bool*>(data) = true; },
    };
    // The listener writes to a local variable, so the callback must be destroyed before returning.
    wl_callback_add_listener(sync, &listener, &answered);
    RoundtripResult result = RoundtripResult::Answered;
    while (!answered) {
        // A connection that failed (a message that could not be sent or read, out of file
        // descriptors for instance) is never answered: no wait on it.
        if (wl_display_get_error(display) != 0) {
            result = RoundtripResult::Failed;
            break;
        }
        // Non-zero means events are already queued. They are dispatched before any poll, as the
        // answer may be among them.
        if (wl_display_prepare_read(display) != 0) {
            if (wl_display_dispatch_pending(display) < 0) {
                result = RoundtripResult::Failed;
                break;
            }
            continue;
        }
        // EAGAIN means the socket takes no more for now; the rest stays queued for a later flush.
        if (wl_display_flush(display) < 0 && errno != EAGAIN) {
            wl_display_cancel_read(display);
            result = RoundtripResult::Failed;
            break;
        }
        int wait = -1;
        if (timeout_ms >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            wait = left > 0 ? static_cast<int>(left) : 0;
        }
        // poll skips a negative descriptor, so having no end_fd needs no case of its own.
        pollfd fds[2] = {{wl_display_get_fd(display), POLLIN, 0}, {end_fd, POLLIN, 0}};
        // A signal makes this -1, and the loop goes round with the time left.
        const int ready = poll(fds, 2, wait);
        if (ready > 0 && (fds[0].revents & POLLIN)) {
            if (wl_display_read_events(display) < 0) {
                result = RoundtripResult::Failed;
                break;
            }
        } else {
            // A prepared read must end in a read or a cancel, or other reading threads would wait
            // for it.
            wl_display_cancel_read(display);
            if (ready > 0 && (fds[0].revents & (POLLERR | POLLHUP))) {
                result = RoundtripResult::Failed;
                break;
            }
        }
        // Checked before dispatching, so the end wins over an answer read in the same pass.
        if (ready > 0 && (fds[1].revents & POLLIN)) {
            result = RoundtripResult::Ended;
            break;
        }
        if (ready == 0 && timeout_ms >= 0) {
            result = RoundtripResult::TimedOut;
            break;
        }
        if (wl_display_dispatch_pending(display) < 0) {
            result = RoundtripResult::Failed;
            break;
        }
    }
    // Its answer, should it come later, finds no listener: the proxy is gone.
    wl_callback_destroy(sync);
    return result;
}

}  // namespace morl
