#include "forms/x11/frame_marker.h"

#include <X11/Xatom.h>

namespace morl {

FrameMarker::FrameMarker(Display* display) : display_(display) {
    // Never mapped and without input: a place for the mark that no one else sees or changes.
    XSetWindowAttributes attributes{};
    attributes.event_mask = PropertyChangeMask;
    window_ = XCreateWindow(display_, DefaultRootWindow(display_), -1, -1, 1, 1, 0, 0, InputOnly, CopyFromParent,
                            CWEventMask, &attributes);
    property_ = XInternAtom(display_, "_MORL_FRAME_MARK", False);
    // As if a mark had just been set: nothing was drawn yet.
    last_mark_request_ = NextRequest(display_) - 1;
}

FrameMarker::~FrameMarker() {
    if (window_) XDestroyWindow(display_, window_);
}

void FrameMarker::MarkSent() {
    // NextRequest is the number the next request will carry: one past the mark means nothing
    // was asked of the server since.
    if (pending_ || NextRequest(display_) == last_mark_request_ + 1) return;
    last_mark_request_ = NextRequest(display_);
    XChangeProperty(display_, window_, property_, XA_CARDINAL, 32, PropModeReplace, nullptr, 0);
    pending_ = true;
}

bool FrameMarker::Reached(const XEvent& event) {
    if (event.type != PropertyNotify || event.xproperty.window != window_) return false;
    if (event.xproperty.atom == property_ && event.xproperty.serial >= last_mark_request_) pending_ = false;
    return true;
}

}  // namespace morl
