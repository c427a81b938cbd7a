/*
 * Gives a form a client area backed by a cairo image, which Resize replaces whenever the size
 * changes. The form's requested bounds are kept apart from the current ones, so a maximised window
 * can return to them on the next normal Show. Drawing passes through the tracing device to the
 * cairo device, and repaints are posted as messages rather than done at once.
 */
#include "forms/offscreen/offscreen_window.h"

#include <algorithm>

#include "forms/form.h"
#include "forms/offscreen/offscreen_memo.h"
#include "forms/offscreen/offscreen_platform.h"

namespace morl {

OffscreenWindow::OffscreenWindow(OffscreenPlatform& platform, TForm& form)
    : QueuedWindow(platform, form),
      platform_(platform),
      device_(WindowDevice(platform)),
      traced_(device_, platform.trace, Handle()) {}

OffscreenWindow::~OffscreenWindow() {
    // The device must let go of the surface before it is destroyed.
    device_.SetTarget(nullptr);
    if (surface_) cairo_surface_destroy(surface_);
}

void OffscreenWindow::Show(TWindowState state) {
    shown_state_ = state;
    if (state == TWindowState::wsMaximized) {
        Resize(0, 0, platform_.ScreenWidth(), platform_.ScreenHeight());
    } else {
        Resize(normal_origin_.x, normal_origin_.y, normal_width_, normal_height_);
    }
    // Invalidate posts nothing for a hidden window, so the flag has to be set before it is called.
    visible_ = true;
    Invalidate();
    platform_.Activate(*this);
}

void OffscreenWindow::Hide() { visible_ = false; }

void OffscreenWindow::SetBounds(std::int32_t left, std::int32_t top, std::int32_t client_width,
                                std::int32_t client_height) {
    normal_origin_ = TPoint{left, top};
    normal_width_ = client_width;
    normal_height_ = client_height;
    // While shown maximised, the new bounds are only remembered; a hidden window is resized at
    // once.
    if (!(visible_ && shown_state_ == TWindowState::wsMaximized)) Resize(left, top, client_width, client_height);
}

void OffscreenWindow::Resize(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height) {
    left_ = left;
    top_ = top;
    // A move without a size change keeps the image and needs no repaint.
    if (width == width_ && height == height_ && surface_) return;
    width_ = width;
    height_ = height;
    // A new image: what was drawn before is dropped.
    device_.SetTarget(nullptr);
    if (surface_) cairo_surface_destroy(surface_);
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, std::max(width, 0), std::max(height, 0));
    device_.SetTarget(surface_);
    Invalidate();
}

void OffscreenWindow::SetClientSize(std::int32_t client_width, std::int32_t client_height) {
    normal_width_ = client_width;
    normal_height_ = client_height;
    if (!(visible_ && shown_state_ == TWindowState::wsMaximized)) Resize(left_, top_, client_width, client_height);
}

void OffscreenWindow::Invalidate() {
    if (visible_) platform_.PostPaint(Handle());
}

void OffscreenWindow::InvalidateRect(const TRect&) {
    // Counts requests even while the window is hidden; the rectangle is ignored and the whole
    // window repainted.
    ++platform_.invalidations;
    Invalidate();
}

std::unique_ptr<NativeMemo> OffscreenWindow::CreateMemo(TMemo& memo) {
    return std::make_unique<OffscreenMemo>(platform_, memo);
}

}  // namespace morl
