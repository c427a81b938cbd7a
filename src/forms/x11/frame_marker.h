#pragma once
#include <X11/Xlib.h>

namespace morl {

// Tells when the X server has carried out everything sent up to the end of a frame, without a
// round trip. The server handles a client's requests in order: a property changed on a window
// of our own after the frame's requests reports itself (a PropertyNotify) only once every one
// of them is done. One mark is out at a time; drawing sent meanwhile is covered by the next.
class FrameMarker {
public:
    explicit FrameMarker(Display* display);
    ~FrameMarker();
    FrameMarker(const FrameMarker&) = delete;
    FrameMarker& operator=(const FrameMarker&) = delete;

    // After the frame's requests are queued: sets a mark behind them, unless one is out or
    // nothing was sent since the last.
    void MarkSent();
    // Takes the event that tells the mark was reached; false for any other event.
    bool Reached(const XEvent& event);
    // True while the server has not yet reached the last mark.
    bool Pending() const { return pending_; }

private:
    Display* display_;
    Window window_ = 0;
    Atom property_ = 0;
    unsigned long last_mark_request_ = 0;
    bool pending_ = false;
};

}  // namespace morl
