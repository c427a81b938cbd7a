#include "forms/x11/foreign_window.h"

#include <X11/Xutil.h>
#include <cairo-xlib.h>

#include "forms/x11/x11_platform.h"

namespace morl {

std::string WhyNotDrawable(Display* display, Window id) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, id, &attributes)) return "there is no such window";
    if (attributes.c_class == InputOnly) return "it is an InputOnly window, which has nothing to draw on";
    const int visual_class = attributes.visual ? attributes.visual->c_class : -1;
    if (visual_class != TrueColor && visual_class != DirectColor) {
        return "its visual (depth " + std::to_string(attributes.depth) + ") has no true colour to draw with";
    }
    return "";
}

bool WindowExists(Display* display, Window id) {
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, id, &attributes) != 0;
}

ForeignWindow::ForeignWindow(X11Platform& platform, Window id) : platform_(platform), id_(id) {
    Display* display = platform_.XDisplay();
    XWindowAttributes attributes;
    // A failed query comes back as 0 (and as an X error, which our handler only records).
    if (!XGetWindowAttributes(display, id_, &attributes)) return;
    gone_ = false;
    width_ = attributes.width;
    height_ = attributes.height;
    // Only the events that any number of clients may select, so the owner keeps its input:
    // structure changes (size, destruction) and exposure.
    XSelectInput(display, id_, StructureNotifyMask | ExposureMask);
    surface_ = cairo_xlib_surface_create(display, id_, attributes.visual, width_, height_);
    platform_.RegisterForeign(*this);
    // The window may have gone between the query and the selection.
    XSync(display, False);
}

ForeignWindow::~ForeignWindow() {
    platform_.UnregisterForeign(*this);
    if (surface_) {
        cairo_surface_finish(surface_);
        cairo_surface_destroy(surface_);
    }
    if (!gone_) XSelectInput(platform_.XDisplay(), id_, NoEventMask);
}

bool ForeignWindow::Visible() const {
    if (gone_) return false;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(platform_.XDisplay(), id_, &attributes)) return false;
    return attributes.map_state == IsViewable;
}

void ForeignWindow::Gone() {
    if (gone_) return;
    gone_ = true;
    if (on_gone) on_gone();
}

void ForeignWindow::Configured(std::int32_t width, std::int32_t height) {
    if (gone_ || (width == width_ && height == height_)) return;
    width_ = width;
    height_ = height;
    cairo_xlib_surface_set_size(surface_, width_, height_);
    if (on_resized) on_resized();
}

void ForeignWindow::Exposed() {
    if (!gone_ && on_exposed) on_exposed();
}

}  // namespace morl
