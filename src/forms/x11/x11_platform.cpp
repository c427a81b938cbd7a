#include "forms/x11/x11_platform.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/fl_ask.H>
#include <FL/x.H>
#include <X11/Xproto.h>
#include <X11/extensions/Xrender.h>
#include <cairo.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "forms/form.h"
#include "forms/window_role.h"
#include "forms/cairo/font_aliases.h"
#include "forms/x11/foreign_window.h"
#include "forms/desktop/key_symbols.h"
#include "forms/x11/foreign_form_window.h"
#include "forms/x11/x11_monitors.h"
#include "forms/x11/x11_window.h"
#include "rtl/errors.h"

namespace morl {

namespace {

// The WM_SIZE number: a foreign window that a form draws into changed its size.
constexpr std::uint32_t SizeMessage = 5;

// While the server is still busy with the last frame, a window's timer still ticks now and
// then, so that what the ticks keep going (the music's loop) goes on.
constexpr std::uint64_t PacedTickMs = 1000;

X11Platform* current_platform = nullptr;
int render_bad_picture = -1;  // the Render extension's BadPicture error code

// Xlib's own handler ends the program on any error, and FLTK's prints a line per error and
// carries on. Errors about a window that its owner destroyed mean that window is gone: the
// loop that draws into it ends quietly. Others are reported once each.
int HandleXError(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow || error->error_code == BadDrawable) {
        if (current_platform) current_platform->WindowErrored(error->resourceid);
        return 0;
    }
    // The server frees the pictures on a window with the window: releasing ours afterwards
    // is expected when a foreign window went away.
    if (error->error_code == render_bad_picture) return 0;
    // Likewise a pixmap asked for on a window that was already gone was never made (that
    // request failed with BadDrawable above): freeing it fails too.
    if (error->error_code == BadPixmap && error->request_code == X_FreePixmap) return 0;
    char text[256];
    XGetErrorText(display, error->error_code, text, sizeof text);
    std::fprintf(stderr, "morl: X error: %s (request %d)\n", text, error->request_code);
    return 0;
}

}  // namespace

X11Platform::X11Platform(Display* display) {
    display_ = display ? display : XOpenDisplay(nullptr);
    if (!display_) {
        const char* name = std::getenv("DISPLAY");
        throw Exception(std::string("cannot open the display '") + (name ? name : "") + "'; is DISPLAY set?");
    }
    // Before FLTK or cairo looks up any font.
    LoadFontAliases();
    fl_open_display(display_);
    // After FLTK, which installs handlers of its own.
    XSetErrorHandler(HandleXError);
    display_power_.emplace(display_);
    frame_marker_.emplace(display_);
    int render_event_base = 0;
    int render_error_base = 0;
    if (XRenderQueryExtension(display_, &render_event_base, &render_error_base)) {
        render_bad_picture = render_error_base + BadPicture;
    }
    int opcode = 0;
    int event_base = 0;
    int error_base = 0;
    // XWayland names itself by an extension in newer versions; before them, the Wayland
    // session around it is the sign.
    const char* wayland_display = std::getenv("WAYLAND_DISPLAY");
    first_motion_is_reference_ = XQueryExtension(display_, "XWAYLAND", &opcode, &event_base, &error_base) ||
                                 (wayland_display && *wayland_display);
    current_platform = this;
    Fl::add_system_handler(SystemEvent, this);
    if (pipe2(wake_pipe_, O_CLOEXEC | O_NONBLOCK) == 0) Fl::add_fd(wake_pipe_[0], FL_READ, WakeArrived, this);
    // Asked for before the first reading, so that no change falls between the two.
    randr_event_base_ = WatchMonitorChanges(display_, fl_screen);
    ArrangeServerMonitors();
}

void X11Platform::ArrangeServerMonitors() {
    std::size_t primary = 0;
    const std::vector<TRect> monitors = ReadMonitors(display_, fl_screen, primary);
    ArrangeDesktopMonitors(monitors, primary, DisplayWidth(display_, fl_screen), DisplayHeight(display_, fl_screen));
}

void X11Platform::FollowMonitorChanges() {
    // One change comes as several events (the screen, each CRTC, each output): one reading.
    if (!monitors_changed_) return;
    monitors_changed_ = false;
    ArrangeServerMonitors();
}

X11Platform::~X11Platform() {
    Fl::remove_system_handler(SystemEvent);
    if (wake_pipe_[0] >= 0) {
        Fl::remove_fd(wake_pipe_[0]);
        close(wake_pipe_[0]);
        close(wake_pipe_[1]);
    }
    if (EndSignalsFd() >= 0) Fl::remove_fd(EndSignalsFd());
    frame_marker_.reset();
    XSync(display_, False);
    if (current_platform == this) current_platform = nullptr;
}

void X11Platform::WatchEndSignals(int fd) { Fl::add_fd(fd, FL_READ, SignalArrived, this); }

void X11Platform::SignalArrived(int, void* data) {
    // A message box runs a loop of its own until it is closed: close it, so that loop ends too.
    if (Fl_Window* modal = Fl::modal()) modal->hide();
    static_cast<X11Platform*>(data)->EndSignalArrived();
}

void X11Platform::WakeArrived(int fd, void*) { DrainPipe(fd); }

template <typename Visit>
void X11Platform::ForEachOwnWindow(Visit visit) const {
    for (const auto& [handle, window] : Windows()) {
        if (window.native) visit(*static_cast<X11Window*>(window.native));
    }
}

void X11Platform::RegisterForeign(ForeignWindow& window) { foreign_[window.Id()] = &window; }

void X11Platform::UnregisterForeign(ForeignWindow& window) {
    const auto found = foreign_.find(window.Id());
    if (found != foreign_.end() && found->second == &window) foreign_.erase(found);
}

void X11Platform::WindowErrored(Window window) {
    // Called from inside Xlib: only flags may change here.
    const auto found = foreign_.find(window);
    if (found != foreign_.end()) found->second->Gone();
}

int X11Platform::SystemEvent(void* event, void* data) {
    auto* self = static_cast<X11Platform*>(data);
    XEvent* xevent = static_cast<XEvent*>(event);
    if (self->frame_marker_ && self->frame_marker_->Reached(*xevent)) return 1;
    if (TakeMonitorChange(*xevent, self->randr_event_base_)) {
        self->monitors_changed_ = true;
        return 1;
    }
    if (xevent->type == KeyPress || xevent->type == KeyRelease) {
        // While a window holds the keyboard grab every key is its own, whichever of our
        // windows the server reports it at (a cover on another monitor, the window under the
        // pointer). FLTK would hand it to the focus widget of another window (the dialog's
        // memo under the saver).
        X11Window* grabbing = nullptr;
        bool ours = false;
        self->ForEachOwnWindow([&](X11Window& window) {
            if (window.Grabbed()) grabbing = &window;
            if (window.XWindow() == xevent->xkey.window) ours = true;
        });
        if (grabbing && ours) {
            XKeyEvent key = xevent->xkey;
            // FLTK's key numbers are the X key symbols.
            const KeyMessage message = TranslateKey(static_cast<std::uint32_t>(XLookupKeysym(&key, 0)),
                                                    xevent->type == KeyPress, (key.state & Mod1Mask) != 0);
            grabbing->PostInput(message.message, message.virtual_key, 1);
            return 1;
        }
    }
    const auto found = self->foreign_.find(xevent->xany.window);
    if (found == self->foreign_.end()) return 0;
    ForeignWindow& window = *found->second;
    switch (xevent->type) {
        case DestroyNotify:
            if (xevent->xdestroywindow.window == window.Id()) window.Gone();
            break;
        case ConfigureNotify: window.Configured(xevent->xconfigure.width, xevent->xconfigure.height); break;
        case Expose:
            if (xevent->xexpose.count == 0) window.Exposed();
            break;
        default: break;
    }
    return 1;  // not FLTK's window: nothing for FLTK to do with it
}

std::unique_ptr<NativeWindow> X11Platform::CreateNativeWindow(TForm& form) {
    if (saver_target_ != 0 && WindowRole(form) == TWindowRole::Saver) {
        return std::make_unique<ForeignFormWindow>(*this, form, saver_target_);
    }
    return std::make_unique<X11Window>(*this, form);
}

void X11Platform::Wake() {
    if (!waiting_ || wake_pipe_[1] < 0) return;
    const char byte = 1;
    [[maybe_unused]] const auto written = write(wake_pipe_[1], &byte, 1);
}

bool X11Platform::PointerMovedTo(TPoint root_position) {
    if (root_position == last_pointer_) return false;
    last_pointer_ = root_position;
    if (!motion_seen_ && told_before_motion_) {
        // Events at the stale place come first (a window appearing under it); the first
        // elsewhere is where the pointer really was when its place was told: no move.
        const TPoint told{told_before_motion_->x + Origin().x, told_before_motion_->y + Origin().y};
        if (root_position == told) return false;
        motion_seen_ = true;
        pointer_offset_ = TPoint{told.x - root_position.x, told.y - root_position.y};
        return false;
    }
    motion_seen_ = true;
    return true;
}

void X11Platform::FlushDrawing() {
    FlushWindows();
    for (auto& [id, window] : foreign_) {
        if (cairo_surface_t* surface = window->Surface()) cairo_surface_flush(surface);
    }
    frame_marker_->MarkSent();
    XFlush(display_);
}

bool X11Platform::WaitForEvents(std::optional<std::uint64_t> until_ms) {
    FlushDrawing();
    const std::uint64_t now = NowMs();
    // With a time limit, FLTK waits on the display even while it has no window of its own (a
    // foreign window's events, a signal); without one it would return at once.
    const double seconds = !until_ms ? 1e20 : *until_ms > now ? static_cast<double>(*until_ms - now) / 1000.0 : 0.0;
    waiting_ = true;
    Fl::wait(seconds);
    waiting_ = false;
    FollowMonitorChanges();
    return true;
}

void X11Platform::PollEvents() {
    Fl::check();
    FollowMonitorChanges();
}

bool X11Platform::TimerMayTick(WindowHandle handle) {
    // A tick dropped is no frame lost to the eye: the next one draws the picture as it is then.
    // The occasional tick let through draws too; one a second cannot pile up.
    const std::uint64_t now = NowMs();
    std::uint64_t& last = last_tick_[handle];
    if (FramePending() && now - last < PacedTickMs) return false;
    last = now;
    return true;
}

void X11Platform::DispatchToForm(TForm& form, const TMsg& msg) {
    if (msg.message == SizeMessage) {
        if (on_target_resized) on_target_resized();
        return;
    }
    form.WndProc(msg);
}

TPoint X11Platform::GetCursorPos() const {
    Window root_return, child;
    int root_x = 0, root_y = 0, x = 0, y = 0;
    unsigned int mask = 0;
    XQueryPointer(display_, DefaultRootWindow(display_), &root_return, &child, &root_x, &root_y, &x, &y, &mask);
    return TPoint{root_x - Origin().x + pointer_offset_.x, root_y - Origin().y + pointer_offset_.y};
}

void X11Platform::CursorPosTold(TPoint at) {
    if (first_motion_is_reference_ && !motion_seen_) told_before_motion_ = at;
}

void X11Platform::CursorChanged() {
    const bool hidden = CursorHidden();
    ForEachOwnWindow([hidden](X11Window& window) { window.ApplyCursor(hidden); });
}

void X11Platform::ShowBox(const std::string& caption, const std::string& text) {
    fl_message_title(caption.c_str());
    fl_alert("%s", text.c_str());
}

}  // namespace morl
