#pragma once
#include <FL/Fl_Window.H>
#include <X11/Xlib.h>
#include <cairo.h>

#include <cstdint>
#include <memory>
#include <string>

#include "forms/cairo/cairo_device.h"
#include "forms/desktop/queued_window.h"

namespace morl {

class X11Platform;
class X11Window;

// The FLTK window behind a form: it turns FLTK's events into the framework's messages and
// paints the form when FLTK asks it to draw.
class FormWindow : public Fl_Window {
public:
    FormWindow(X11Window& owner, int width, int height);
    int handle(int event) override;
    void draw() override;
    // However the window was resized (by the form, or by the window manager), its surface follows.
    void resize(int x, int y, int width, int height) override;

private:
    // Posts a move when the pointer is somewhere new.
    void ReportMotion();

    X11Window& owner_;
};

// A form's window on the X server, drawn with the shared cairo device on an Xlib surface. A
// borderless maximised form (the saver) covers the primary monitor as an override-redirect
// window with the keyboard and the pointer grabbed; a borderless top-most form (a cover) is
// override-redirect at its bounds. Positions are the framework's: from the primary's corner.
class X11Window : public QueuedWindow {
public:
    X11Window(X11Platform& platform, TForm& form);
    ~X11Window() override;

    FormWindow& Widget() { return widget_; }
    X11Platform& Platform() const { return platform_; }
    // What the window shows: the form's background, its paint handler and its labels.
    void Paint();
    // Posts input that FLTK is handling, at the pointer's place on the screen.
    void PostInput(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam);
    void ApplyCursor(bool hidden);
    bool Grabbed() const { return grabbed_; }
    Window XWindow();

    void Show(TWindowState state) override;
    void Hide() override;
    void SetCaption(const std::string& caption) override;
    void SetBounds(std::int32_t left, std::int32_t top, std::int32_t client_width, std::int32_t client_height) override;
    void SetClientSize(std::int32_t client_width, std::int32_t client_height) override;
    TRect ClientRect() const override;
    void Invalidate() override;
    void InvalidateRect(const TRect& rect) override;
    std::unique_ptr<NativeMemo> CreateMemo(TMemo& memo) override;
    CanvasDevice& Device() override { return device_; }
    void Flush() override;
    // The surface exists once the X window does; it follows the window's size.
    void UpdateSurface();

private:
    void DropSurface();
    // A one-bit mask on the window's server, for the drawing device.
    cairo_surface_t* CreateBitmap(std::int32_t width, std::int32_t height);
    void Grab();
    void Ungrab();
    // Gives an override-redirect window the class and name that FLTK leaves out.
    void NameOverrideWindow();

    X11Platform& platform_;
    FormWindow widget_;
    CairoDevice device_;
    cairo_surface_t* surface_ = nullptr;
    std::string caption_;
    bool grabbed_ = false;
};

}  // namespace morl
