#include "forms/x11/x11_window.h"

#include <FL/Fl.H>
#include <FL/x.H>
#include <X11/Xutil.h>
#include <cairo-xlib.h>

#include <cctype>

#include <chrono>
#include <thread>

#include "forms/form.h"
#include "forms/window_role.h"
#include "forms/desktop/key_symbols.h"
#include "forms/x11/x11_memo.h"
#include "forms/x11/x11_platform.h"

namespace morl {

namespace {

constexpr std::uint32_t MButtonDown = 519;
constexpr std::uint32_t MButtonUp = 520;

std::uint32_t ButtonMessage(int button, bool down) {
    switch (button) {
        case FL_LEFT_MOUSE: return down ? wm::LButtonDown : wm::LButtonUp;
        case FL_RIGHT_MOUSE: return down ? wm::RButtonDown : wm::RButtonUp;
        default: return down ? MButtonDown : MButtonUp;
    }
}

void CloseRequested(Fl_Widget*, void* data) {
    static_cast<X11Window*>(data)->PostInput(wm::Close, 0, 0);
}

}  // namespace

FormWindow::FormWindow(X11Window& owner, int width, int height) : Fl_Window(width, height), owner_(owner) {
    end();  // widgets made later belong here only when added on purpose (the memo)
}

int FormWindow::handle(int event) {
    switch (event) {
        case FL_ENTER:
            Fl_Window::handle(event);
            return 1;  // so that moves over the window are reported
        case FL_MOVE:
        case FL_DRAG:
            Fl_Window::handle(event);  // the memo sees them too
            ReportMotion();
            return 1;
        case FL_PUSH:
            ReportMotion();
            // A press on the memo belongs to the memo, as a click on a child window would.
            if (owner_.Form().MemoAt(TPoint{Fl::event_x(), Fl::event_y()})) return Fl_Window::handle(event);
            owner_.PostInput(ButtonMessage(Fl::event_button(), true), 0, MakeMouseLParam(Fl::event_x(), Fl::event_y()));
            return 1;
        case FL_RELEASE:
            ReportMotion();
            owner_.PostInput(ButtonMessage(Fl::event_button(), false), 0, MakeMouseLParam(Fl::event_x(), Fl::event_y()));
            return 1;
        case FL_KEYBOARD:
        case FL_SHORTCUT:
        case FL_KEYUP: {
            const KeyMessage key = TranslateKey(static_cast<std::uint32_t>(Fl::event_key()), event != FL_KEYUP, Fl::event_state(FL_ALT) != 0);
            owner_.PostInput(key.message, key.virtual_key, 1);
            return 1;
        }
        default: return Fl_Window::handle(event);
    }
}

void FormWindow::ReportMotion() {
    // Only a real motion of the pointer: FLTK also sends moves of its own, at the pointer's
    // unchanged place, whenever a window appears or goes. And FLTK holds a motion back until
    // the events after it are handled, so the move onto a button would come after its click:
    // the click reports the move first, as the system does, and the late one is then no
    // motion. Late, it would reach a window the click has just opened (the dialog's Test shows
    // the saver) in the coordinates of the window it was meant for.
    if (owner_.Platform().PointerMovedTo(TPoint{Fl::event_x_root(), Fl::event_y_root()})) {
        const TPoint offset = owner_.Platform().PointerOffset();
        owner_.PostInput(wm::MouseMove, 0, MakeMouseLParam(Fl::event_x() + offset.x, Fl::event_y() + offset.y));
    }
}

void FormWindow::resize(int x, int y, int width, int height) {
    Fl_Window::resize(x, y, width, height);
    owner_.UpdateSurface();
}

void FormWindow::draw() {
    // The form paints everything but its children; the memo draws itself on top.
    if (damage() & ~FL_DAMAGE_CHILD) owner_.Paint();
    draw_children();
}

X11Window::X11Window(X11Platform& platform, TForm& form)
    : QueuedWindow(platform, form), platform_(platform), widget_(*this, 1, 1), device_(WindowDevice(platform)) {
    widget_.callback(CloseRequested, this);
    device_.SetMaskFactory([this](std::int32_t width, std::int32_t height) { return CreateBitmap(width, height); });
}

X11Window::~X11Window() {
    Ungrab();
    DropSurface();
    // The memo's widget is owned by its NativeMemo; take it out before the window goes.
    while (widget_.children() > 0) widget_.remove(widget_.child(0));
}

void X11Window::PostInput(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) {
    const TPoint origin = platform_.Origin();
    Post(message, wparam, lparam, TPoint{Fl::event_x_root() - origin.x, Fl::event_y_root() - origin.y});
}

Window X11Window::XWindow() { return widget_.shown() ? fl_xid(&widget_) : 0; }

void X11Window::UpdateSurface() {
    const Window xid = widget_.shown() ? fl_xid(&widget_) : 0;
    if (surface_ && (xid == 0 || cairo_xlib_surface_get_drawable(surface_) != xid)) DropSurface();
    if (xid == 0) return;
    if (!surface_) {
        surface_ = cairo_xlib_surface_create(platform_.XDisplay(), xid, fl_visual->visual, widget_.w(), widget_.h());
        device_.SetTarget(surface_);
    } else if (cairo_xlib_surface_get_width(surface_) != widget_.w() ||
               cairo_xlib_surface_get_height(surface_) != widget_.h()) {
        cairo_xlib_surface_set_size(surface_, widget_.w(), widget_.h());
    }
}

namespace {
struct OwnedPixmap {
    Display* display;
    Pixmap pixmap;
};

void FreeOwnedPixmap(void* data) {
    auto* owned = static_cast<OwnedPixmap*>(data);
    XFreePixmap(owned->display, owned->pixmap);
    delete owned;
}

const cairo_user_data_key_t owned_pixmap_key{};
}  // namespace

cairo_surface_t* X11Window::CreateBitmap(std::int32_t width, std::int32_t height) {
    // X counts a pixmap's sides in 16 bits; a larger mask is left to cairo.
    if (!surface_ || width > 32767 || height > 32767) return nullptr;
    // A one-bit pixmap on the server: an eighth of the memory of cairo's own alpha masks, and
    // the server cuts an outline into it as it would into the window.
    Display* display = platform_.XDisplay();
    const Pixmap pixmap = XCreatePixmap(display, cairo_xlib_surface_get_drawable(surface_), width, height, 1);
    cairo_surface_t* bitmap =
        cairo_xlib_surface_create_for_bitmap(display, pixmap, cairo_xlib_surface_get_screen(surface_), width, height);
    // The pixmap goes with the surface, after the surface has let go of it.
    cairo_surface_set_user_data(bitmap, &owned_pixmap_key, new OwnedPixmap{display, pixmap}, FreeOwnedPixmap);
    return bitmap;
}

void X11Window::Paint() {
    UpdateSurface();
    Form().PaintWindow(device_);
    Flush();
}

void X11Window::Flush() {
    device_.Flush();
    if (surface_) cairo_surface_flush(surface_);
}

void X11Window::Show(TWindowState state) {
    const TWindowRole role = WindowRole(Form());
    // The saver, or a cover over another monitor: above everything, and no window manager
    // may move, decorate or stack it.
    if (role != TWindowRole::Ordinary) {
        widget_.border(0);
        widget_.set_override();
    }
    // Maximised means the primary monitor, the screen the framework reports.
    const TPoint origin = platform_.Origin();
    if (state == TWindowState::wsMaximized) {
        widget_.resize(origin.x, origin.y, platform_.ScreenWidth(), platform_.ScreenHeight());
    }
    widget_.show();
    if (role != TWindowRole::Ordinary) NameOverrideWindow();
    UpdateSurface();
    ApplyCursor(platform_.CursorHidden());
    if (role == TWindowRole::Saver) Grab();
    // Keys go to FLTK's focus widget: the window itself, unless the form's active control
    // (the dialog's memo) takes the focus as the form activates.
    Fl::focus(&widget_);
    Form().Activated();
}

void X11Window::NameOverrideWindow() {
    // FLTK gives a window that no window manager handles neither a class nor a name; the tools
    // that list windows, and the daemons that look for a saver's, read both.
    const char* name = widget_.xclass() ? widget_.xclass() : Fl_Window::default_xclass();
    if (!name || !*name) return;
    std::string res_name = name;
    std::string res_class = res_name;
    res_class[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(res_class[0])));
    XClassHint hint{res_name.data(), res_class.data()};
    Display* display = platform_.XDisplay();
    const Window xid = fl_xid(&widget_);
    XSetClassHint(display, xid, &hint);
    XStoreName(display, xid, caption_.empty() ? res_class.c_str() : caption_.c_str());
}

void X11Window::Hide() {
    Ungrab();
    // FLTK destroys the X window, and the server every picture on it: let go of them first.
    DropSurface();
    widget_.hide();  // the next show makes a new X window
}

void X11Window::DropSurface() {
    if (!surface_) return;
    device_.SetTarget(nullptr);
    cairo_surface_finish(surface_);
    cairo_surface_destroy(surface_);
    surface_ = nullptr;
}

void X11Window::Grab() {
    Display* display = platform_.XDisplay();
    const Window xid = fl_xid(&widget_);
    // The grabs fail until the server has mapped the window: try for a second at most.
    bool keyboard = false;
    bool pointer = false;
    for (int attempt = 0; attempt < 50 && !(keyboard && pointer); ++attempt) {
        XSync(display, False);
        if (!keyboard) keyboard = XGrabKeyboard(display, xid, True, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
        if (!pointer) {
            pointer = XGrabPointer(display, xid, True, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                                   GrabModeAsync, GrabModeAsync, None, None, CurrentTime) == GrabSuccess;
        }
        if (!(keyboard && pointer)) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    grabbed_ = keyboard || pointer;
}

void X11Window::Ungrab() {
    if (!grabbed_) return;
    XUngrabKeyboard(platform_.XDisplay(), CurrentTime);
    XUngrabPointer(platform_.XDisplay(), CurrentTime);
    XFlush(platform_.XDisplay());
    grabbed_ = false;
}

void X11Window::ApplyCursor(bool hidden) {
    if (widget_.shown()) widget_.cursor(hidden ? FL_CURSOR_NONE : FL_CURSOR_DEFAULT);
}

void X11Window::SetCaption(const std::string& caption) {
    caption_ = caption;
    widget_.copy_label(caption_.c_str());
}

void X11Window::SetBounds(std::int32_t left, std::int32_t top, std::int32_t client_width, std::int32_t client_height) {
    const TPoint origin = platform_.Origin();
    widget_.resize(left + origin.x, top + origin.y, client_width, client_height);
    UpdateSurface();
}

void X11Window::SetClientSize(std::int32_t client_width, std::int32_t client_height) {
    widget_.size(client_width, client_height);
    UpdateSurface();
}

TRect X11Window::ClientRect() const { return TRect{0, 0, widget_.w(), widget_.h()}; }

void X11Window::Invalidate() { widget_.redraw(); }

void X11Window::InvalidateRect(const TRect& rect) {
    widget_.damage(FL_DAMAGE_ALL, rect.Left, rect.Top, rect.Right - rect.Left, rect.Bottom - rect.Top);
}

std::unique_ptr<NativeMemo> X11Window::CreateMemo(TMemo& memo) {
    return std::make_unique<X11Memo>(platform_, widget_, memo);
}

}  // namespace morl
