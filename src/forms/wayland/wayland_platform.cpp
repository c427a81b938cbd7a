#include "forms/wayland/wayland_platform.h"


#include <cmath>
#include <cstdlib>
#include <cstring>

#include "forms/cairo/font_aliases.h"
#include "forms/form.h"
#include "forms/wayland/event_wait.h"
#include "forms/wayland/output_monitors.h"
#include "forms/wayland/output_probe.h"
#include "forms/wayland/roundtrip.h"
#include "forms/wayland/saver_output.h"
#include "forms/wayland/wayland_log.h"
#include "forms/wayland/wayland_registry.h"
#include "forms/wayland/wayland_window.h"
#include "rtl/errors.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"
#include "fractional-scale-v1-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace morl {

namespace {

const xdg_wm_base_listener wm_base_listener = {
    [](void*, xdg_wm_base* base, std::uint32_t serial) { xdg_wm_base_pong(base, serial); },
};

// How long a compositor may take to answer before the probe gives it up: a socket that accepts
// and never answers (or speaks something else) must not hold the program.
constexpr int ProbeAnswerMs = 3000;

}  // namespace

wl_display* WaylandPlatform::ConnectUsable(std::string& why_not) {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    if (!name || !*name) {
        why_not = "WAYLAND_DISPLAY is not set";
        return nullptr;
    }
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        why_not = std::string("cannot connect to the compositor '") + name + "'";
        return nullptr;
    }
    // A saver's surfaces go on the overlay layer where the compositor offers layer-shell, else
    // they are toplevels made fullscreen (GNOME, weston, cage): either will do.
    bool shell = false;
    RoundtripResult answer = RoundtripResult::Failed;
    {
        const WaylandRegistry registry(display, [&shell](std::uint32_t, const char* interface, std::uint32_t) {
            if (IsInterface(interface, zwlr_layer_shell_v1_interface) || IsInterface(interface, xdg_wm_base_interface)) {
                shell = true;
            }
        });
        answer = RoundtripOrEnd(display, ProbeAnswerMs, -1);
    }
    if (answer != RoundtripResult::Answered) {
        wl_display_disconnect(display);
        why_not = answer == RoundtripResult::TimedOut
                      ? std::string("the compositor '") + name + "' did not answer within " +
                            std::to_string(ProbeAnswerMs / 1000) + " s"
                      : std::string("the connection to the compositor '") + name + "' failed";
        return nullptr;
    }
    if (!shell) {
        wl_display_disconnect(display);
        why_not = std::string("the compositor '") + name + "' offers neither layer-shell nor xdg-shell windows";
        return nullptr;
    }
    return display;
}

WaylandPlatform::WaylandPlatform(wl_display* display, WaylandLayer layer)
    : focus_([this](wl_surface* surface) { return WindowOf(surface) != nullptr; }),
      input_(SeatInput::Windows{
          [this](wl_surface* surface) { return WindowOf(surface); },
          [this] { return SaverWindow(); },
          [this] { return CursorHidden(); },
          [this](wl_surface* focus) { focus_.KeyboardFocusChanged(focus); },
      }),
      layer_(layer) {
    CaptureWaylandLog();
    display_ = display ? display : wl_display_connect(nullptr);
    if (!display_) {
        const char* name = std::getenv("WAYLAND_DISPLAY");
        throw Exception(std::string("cannot connect to the Wayland compositor '") + (name ? name : "") + "'");
    }
    // Before cairo looks up any font.
    LoadFontAliases();
    outputs_.on_changed = [this] { OutputsChanged(); };
    outputs_.on_removed = [this](std::uint32_t global) {
        // The saver's own output went: the saver has nothing left to cover.
        if (saver_output_ && *saver_output_ == global) RequestEnd();
    };
    registry_ = std::make_unique<WaylandRegistry>(
        display_, [this](std::uint32_t name, const char* interface, std::uint32_t version) {
            GlobalAnnounced(name, interface, version);
        },
        [this](std::uint32_t name) { outputs_.Remove(name); });
    // The globals, then what each output tells of itself.
    bool answered = true;
    for (int round = 0; round < 3 && answered; ++round) {
        answered = RoundtripOrEnd(display_, ProbeAnswerMs, -1) == RoundtripResult::Answered;
    }
    if (!answered) {
        Disconnect();
        throw Exception("the Wayland compositor did not answer");
    }
    const char* missing = !compositor_ || !shm_           ? "no shared-memory surfaces"
                          : !layer_shell_ && !wm_base_        ? "neither layer-shell nor xdg-shell windows"
                          : !layer_shell_ && layer == WaylandLayer::Background
                              ? "no layer-shell, which a background needs"
                              : nullptr;
    if (missing) {
        Disconnect();
        throw Exception(std::string("the Wayland compositor offers ") + missing);
    }
}

WaylandPlatform::~WaylandPlatform() { Disconnect(); }

void WaylandPlatform::Disconnect() {
    // What was made of the globals goes before the globals, and they before the connection.
    input_.LetGoOfSeat();
    outputs_.Clear();
    registry_.reset();
    if (display_) {
        wl_display_flush(display_);
        wl_display_disconnect(display_);
        display_ = nullptr;
    }
}

void WaylandPlatform::GlobalAnnounced(std::uint32_t name, const char* interface, std::uint32_t version) {
    WaylandRegistry& registry = *registry_;
    if (IsInterface(interface, wl_compositor_interface)) {
        compositor_ = registry.Bind(name, wl_compositor_interface, version, 4, wl_compositor_destroy);
    } else if (IsInterface(interface, wl_shm_interface)) {
        shm_ = registry.Bind(name, wl_shm_interface, version, 1, wl_shm_destroy);
    } else if (IsInterface(interface, zwlr_layer_shell_v1_interface)) {
        layer_shell_ = registry.Bind(name, zwlr_layer_shell_v1_interface, version, 4, zwlr_layer_shell_v1_destroy);
    } else if (IsInterface(interface, xdg_wm_base_interface)) {
        wm_base_ = registry.Bind(name, xdg_wm_base_interface, version, 2, xdg_wm_base_destroy);
        xdg_wm_base_add_listener(wm_base_, &wm_base_listener, this);
    } else if (IsInterface(interface, wp_viewporter_interface)) {
        viewporter_ = registry.Bind(name, wp_viewporter_interface, version, 1, wp_viewporter_destroy);
    } else if (IsInterface(interface, wp_fractional_scale_manager_v1_interface)) {
        fractional_scales_ = registry.Bind(name, wp_fractional_scale_manager_v1_interface, version, 1,
                                           wp_fractional_scale_manager_v1_destroy);
    } else if (IsInterface(interface, zxdg_output_manager_v1_interface)) {
        output_manager_ =
            registry.Bind(name, zxdg_output_manager_v1_interface, version, 3, zxdg_output_manager_v1_destroy);
        outputs_.SetManager(output_manager_);
    } else if (IsInterface(interface, wl_output_interface)) {
        outputs_.Add(registry.Handle(), name, version);
    } else if (IsInterface(interface, wl_seat_interface) && !input_.HasSeat() && layer_ != WaylandLayer::Background) {
        // A background takes no input: it holds no seat, so keys and the pointer go past it.
        input_.TakeSeat(static_cast<wl_seat*>(registry.BindOwned(name, wl_seat_interface, version, 4)));
    }
}

std::unique_ptr<NativeWindow> WaylandPlatform::CreateNativeWindow(TForm& form) {
    return std::make_unique<WaylandWindow>(*this, form);
}

void WaylandPlatform::ChooseSaverOutput(const std::string& name) {
    if (saver_output_chosen_) return;
    saver_output_chosen_ = true;
    // Without layer-shell no surface could ask unseen: the first output the compositor names.
    std::function<wl_output*()> probe_focused;
    if (layer_shell_) {
        // Where the compositor would put a surface of ours.
        probe_focused = [this] {
            return FlashBackgroundPixel(compositor_, shm_, layer_shell_, nullptr, [this] { return Roundtrip(); });
        };
    }
    saver_output_ = PickSaverOutput(outputs_, name, probe_focused);
    // A surface on no output is closed at once: the saver would run unseen, holding its single
    // instance against every later one.
    if (!saver_output_) EndWithError("the compositor has no output to show the saver on");
    // The monitors as the saver first sees them: changes are told from here on.
    outputs_changed_ = false;
    ArrangeOutputs();
}

void WaylandPlatform::LayerSurfaceShown(const WaylandOutput* output) {
    // Flashed after the events at hand are handled: not from inside a window's flush.
    if (input_.Pointer() && !input_.PointerPlaced()) pointer_asked_on_.insert(output ? output->global : 0);
}

void WaylandPlatform::AskForPointerPlace() {
    std::set<std::uint32_t> asked;
    asked.swap(pointer_asked_on_);
    for (const std::uint32_t global : asked) {
        if (input_.PointerPlaced() || !layer_shell_) return;
        const WaylandOutput* output = outputs_.FindByGlobal(global);
        if (global != 0 && !output) continue;  // the output went meanwhile
        FlashBackgroundPixel(compositor_, shm_, layer_shell_, output ? output->output : nullptr,
                             [this] { return Roundtrip(); });
    }
}

const WaylandOutput* WaylandPlatform::SaverOutput() const {
    return saver_output_ ? outputs_.FindByGlobal(*saver_output_) : nullptr;
}

void WaylandPlatform::ArrangeOutputs() {
    std::size_t primary = 0;
    const std::vector<TRect> in_layout = MonitorsOf(outputs_.List(), SaverOutput(), primary);
    // Without an output, a screen of the size a saver expects at least.
    ArrangeDesktopMonitors(in_layout, primary, 1024, 768);
}

std::int32_t WaylandPlatform::PixelsPerInch() const {
    const WaylandOutput* saver = SaverOutput();
    // Text keeps its size on the glass at any scale.
    return static_cast<std::int32_t>(std::lround(96 * (saver ? saver->PixelsPerLogical() : 1.0)));
}

void WaylandPlatform::OutputsChanged() {
    // Told outside the compositor's events: working out the monitors may ask it things.
    outputs_changed_ = true;
}

void WaylandPlatform::TellOutputChanges() {
    if (!outputs_changed_ || !saver_output_chosen_) return;
    outputs_changed_ = false;
    // The forms hear of it when the monitors they see change: an output came, went or was resized.
    ArrangeOutputs();
}

void WaylandPlatform::ConnectionLost() {
    const int error = wl_display_get_error(display_);
    std::string why = error ? std::string("lost the connection to the compositor: ") + std::strerror(error)
                            : std::string("the compositor closed the connection");
    if (!LastWaylandLog().empty()) why += " (" + LastWaylandLog() + ")";
    EndWithError(why);
}

bool WaylandPlatform::Roundtrip() {
    if (Ending()) return false;
    // Whatever the compositor does, SIGTERM ends the wait.
    switch (RoundtripOrEnd(display_, -1, EndSignalsFd())) {
        case RoundtripResult::Answered: return true;
        case RoundtripResult::Ended: EndSignalArrived(); return false;
        case RoundtripResult::TimedOut:
        case RoundtripResult::Failed: ConnectionLost(); return false;
    }
    return false;
}

void WaylandPlatform::Pump(int timeout_ms) {
    FlushWindows();
    if (!pointer_asked_on_.empty()) AskForPointerPlace();
    const EventWait wait = WaitForCompositor(display_, EndSignalsFd(), timeout_ms);
    if (wait.failed) ConnectionLost();
    if (!wait.read) return;
    NoticeDeactivation();
    TellOutputChanges();
    if (wait.end_signal) EndSignalArrived();
}

bool WaylandPlatform::WaitForEvents(std::optional<std::uint64_t> until_ms) {
    const std::uint64_t now = NowMs();
    const int timeout = !until_ms ? -1 : *until_ms > now ? static_cast<int>(*until_ms - now) : 0;
    Pump(timeout);
    return true;
}

void WaylandPlatform::PollEvents() { Pump(0); }

bool WaylandPlatform::TimerMayTick(WindowHandle handle) {
    const RegisteredWindow* registered = FindRegistered(handle);
    if (!registered || !registered->native) return true;
    return static_cast<WaylandWindow*>(registered->native)->TimerMayTick(NowMs());
}

void WaylandPlatform::DispatchToForm(TForm& form, const TMsg& msg) {
    const RegisteredWindow* registered = msg.message == wm::Timer && msg.hwnd != 0 ? FindRegistered(msg.hwnd) : nullptr;
    auto* ticking = registered ? static_cast<WaylandWindow*>(registered->native) : nullptr;
    if (!ticking || !ticking->TakeOccasionalTick()) {
        DesktopPlatform::DispatchToForm(form, msg);
        return;
    }
    // An occasional tick draws on none of our windows: a saver's tick draws its covers too.
    RestWindows(true);
    DesktopPlatform::DispatchToForm(form, msg);
    RestWindows(false);
}

void WaylandPlatform::RestWindows(bool resting) {
    // Every window of ours still there (the tick may have closed some, or made some).
    for (const auto& [handle, registered] : Windows()) {
        if (registered.native) static_cast<WaylandWindow*>(registered.native)->Rest(resting);
    }
}

WaylandWindow* WaylandPlatform::WindowOf(wl_surface* surface) const {
    const auto found = surfaces_.find(surface);
    return found == surfaces_.end() ? nullptr : found->second;
}

WaylandWindow* WaylandPlatform::SaverWindow() const {
    for (const auto& [surface, window] : surfaces_) {
        if (WindowRole(window->Form()) == TWindowRole::Saver) return window;
    }
    return nullptr;
}

void WaylandPlatform::NoticeDeactivation() {
    if (!focus_.TakeTurningAway()) return;
    if (WaylandWindow* saver = SaverWindow()) saver->Post(wm::ActivateApp, 0, 0, input_.PointerPosition());
}

}  // namespace morl
