#pragma once
#include <X11/Xlib.h>
#include <cairo.h>

#include <cstdint>
#include <functional>
#include <string>

namespace morl {

class X11Platform;

// An X window that belongs to another program (a saver daemon's, a settings program's, the
// root window): its size read from it, a cairo surface on it, and its end noticed, through a
// DestroyNotify or an X error about it, instead of drawing into nothing.
class ForeignWindow {
public:
    // Exists() is false when the id names no window.
    ForeignWindow(X11Platform& platform, Window id);
    ~ForeignWindow();
    ForeignWindow(const ForeignWindow&) = delete;
    ForeignWindow& operator=(const ForeignWindow&) = delete;

    Window Id() const { return id_; }
    bool Exists() const { return !gone_; }
    // Mapped and viewable, asked of the server.
    bool Visible() const;
    std::int32_t Width() const { return width_; }
    std::int32_t Height() const { return height_; }
    // A surface on the window, or nullptr once it is gone.
    cairo_surface_t* Surface() const { return gone_ ? nullptr : surface_; }

    // For the platform's event handling.
    void Gone();
    void Configured(std::int32_t width, std::int32_t height);
    void Exposed();

    std::function<void()> on_gone;
    std::function<void()> on_resized;
    std::function<void()> on_exposed;

private:
    X11Platform& platform_;
    Window id_;
    bool gone_ = true;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    cairo_surface_t* surface_ = nullptr;
};

// Why nothing can be drawn into the window: the id names no window, an InputOnly window has no
// pixels at all, and a visual other than true or direct colour is not one cairo draws with.
// Empty when it can be drawn into.
std::string WhyNotDrawable(Display* display, Window id);

// Whether the id names a window on the server.
bool WindowExists(Display* display, Window id);

}  // namespace morl
