#pragma once
#include <wayland-client.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "forms/desktop/desktop_platform.h"
#include "forms/wayland/output_monitors.h"
#include "forms/wayland/user_focus.h"
#include "forms/wayland/wayland_outputs.h"
#include "forms/wayland/seat_input.h"

struct zwlr_layer_shell_v1;
struct wp_fractional_scale_manager_v1;
struct wp_viewporter;
struct xdg_wm_base;
struct zxdg_output_manager_v1;

namespace morl {

class WaylandRegistry;
class WaylandWindow;

// How the forms without a border (the saver window, the covers) take their outputs: above
// everything with the keyboard (the saver), or on the background layer with no keyboard (a
// lock screen's or a desktop's moving background).
enum class WaylandLayer { Overlay, Background };

// The Linux desktop on a Wayland compositor: every form without a border covers one output (a
// layer surface where the compositor offers layer-shell, else a fullscreen xdg-shell toplevel),
// a form with one becomes an ordinary toplevel;
// they draw into shared-memory buffers with the shared cairo device, paced by the compositor's
// frame callbacks. Input and timers become the framework's messages in the shared queue. Error
// reports go to standard error only: the dialog, which shows boxes, runs on X11.
// The platform owns the parts that do each of this (the registry, the outputs, the seat's
// input, the user's focus, each window's pacing) and the windows by their surfaces.
class WaylandPlatform : public DesktopPlatform {
public:
    // Takes the connection given (it then owns it), or connects to the compositor named by
    // $WAYLAND_DISPLAY; throws when there is none, or it lacks what a saver needs. The forms
    // without a border take the given layer; a background takes no input at all.
    explicit WaylandPlatform(wl_display* display = nullptr, WaylandLayer layer = WaylandLayer::Overlay);
    ~WaylandPlatform() override;
    WaylandPlatform(const WaylandPlatform&) = delete;
    WaylandPlatform& operator=(const WaylandPlatform&) = delete;

    // Connects to the compositor named by $WAYLAND_DISPLAY and checks that it offers
    // layer-shell: the connection, for the platform to take, or nullptr and why not.
    static wl_display* ConnectUsable(std::string& why_not);

    // Chooses the output the saver window goes on, once, before any form is made: the one named,
    // or else the one the compositor gives a surface (the focused one); then the monitors are
    // arranged around it. Ends the run when the compositor has no output at all.
    void ChooseSaverOutput(const std::string& name = {});
    WaylandLayer Layer() const { return layer_; }
    // The output the saver window covers; nullptr when it went, or before it is chosen.
    const WaylandOutput* SaverOutput() const;

    // Platform.
    std::unique_ptr<NativeWindow> CreateNativeWindow(TForm& form) override;
    std::int32_t PixelsPerInch() const override;
    TPoint GetCursorPos() const override { return input_.PointerPosition(); }

    // For the windows.
    wl_display* Display() const { return display_; }
    wl_compositor* Compositor() const { return compositor_; }
    wl_shm* Shm() const { return shm_; }
    zwlr_layer_shell_v1* LayerShell() const { return layer_shell_; }
    xdg_wm_base* WmBase() const { return wm_base_; }
    // Where the compositor offers it: buffers in the output's true pixels, whatever its scale.
    wp_viewporter* Viewporter() const { return viewporter_; }
    // Where the compositor offers it (with a viewporter): the scale it wants each surface's
    // buffers in, a fraction where the output's is one.
    wp_fractional_scale_manager_v1* FractionalScales() const { return viewporter_ ? fractional_scales_ : nullptr; }
    const WaylandOutput* OutputByGlobal(std::uint32_t global) const { return outputs_.FindByGlobal(global); }
    // The output whose corner is at this point of the framework's screen; nullptr for none.
    const WaylandOutput* OutputAt(TPoint corner) const { return morl::OutputAt(outputs_.List(), SaverOutput(), corner); }
    // The framework's screen coordinates of an output's corner.
    TPoint CornerOf(const WaylandOutput& output) const { return morl::CornerOf(output, SaverOutput()); }
    // A window's pixels changed against its logical size (a new scale or mode): the compositor
    // enters the pointer anew, and the place it then reports is the same pointer in other
    // pixels, not a move.
    void RebasePointer() { input_.RebasePointer(); }
    // A layer surface of ours showed its first frame. Some compositors (sway 1.10) look for the
    // surface under the pointer as a layer surface maps but before its first buffer is in
    // their picture, and so tell the pointer's place (with the chance to hide the cursor) only
    // at the next input, which then is no move and whose click reaches nobody. They look again
    // when any other layer surface maps or unmaps: a pixel of ours on the background flashed
    // then brings the pointer's enter at once.
    void LayerSurfaceShown(const WaylandOutput* output);
    // A fullscreen toplevel of ours was activated by the compositor, or lost that state.
    void WindowActivated(WaylandWindow& window, bool activated) { focus_.WindowActivated(window, activated); }
    // A window's surfaces went (its output went, or it was hidden): what it held is no longer
    // taken from us by the user.
    void WindowGone(WaylandWindow& window) { focus_.WindowGone(window); }
    void RegisterSurface(wl_surface* surface, WaylandWindow& window) { surfaces_[surface] = &window; }
    void UnregisterSurface(wl_surface* surface) { surfaces_.erase(surface); }
    // Waits for the compositor's answers (a configure), dispatching them; false when it went, or
    // when the run is ending (SIGTERM ends the wait even while the compositor does not answer).
    bool Roundtrip();

protected:
    bool WaitForEvents(std::optional<std::uint64_t> until_ms) override;
    void PollEvents() override;
    bool TimerMayTick(WindowHandle window) override;
    void DispatchToForm(TForm& form, const TMsg& msg) override;

private:
    // Lets go of everything bound, then of the connection.
    void Disconnect();
    // Binds what a saver uses of the compositor's globals.
    void GlobalAnnounced(std::uint32_t name, const char* interface, std::uint32_t version);
    // Handles what the compositor sent, waiting up to the given time (negative: without end).
    void Pump(int timeout_ms);
    // The connection failed: every loop ends, and the run with an error.
    void ConnectionLost();
    void OutputsChanged();
    void TellOutputChanges();
    // The monitors as the outputs now are, around the saver's output, in its pixels.
    void ArrangeOutputs();
    // Once a layer surface shows its first frame while the pointer's place is not yet told:
    // see LayerSurfaceShown.
    void AskForPointerPlace();
    WaylandWindow* WindowOf(wl_surface* surface) const;
    // Whether our windows draw nothing: while an occasional tick is handled.
    void RestWindows(bool resting);
    // The window of the form that covers the saver's output (the saver itself), if shown.
    WaylandWindow* SaverWindow() const;
    // Once the events at hand are handled: when the keyboard, or the activated state, went from
    // our windows to something else (the overview, another window raised, a lock), the saver
    // is told it was deactivated. Passing between two of our windows is no such thing.
    void NoticeDeactivation();

    wl_display* display_ = nullptr;
    std::unique_ptr<WaylandRegistry> registry_;
    wl_compositor* compositor_ = nullptr;
    wl_shm* shm_ = nullptr;
    zwlr_layer_shell_v1* layer_shell_ = nullptr;
    xdg_wm_base* wm_base_ = nullptr;
    wp_viewporter* viewporter_ = nullptr;
    wp_fractional_scale_manager_v1* fractional_scales_ = nullptr;
    zxdg_output_manager_v1* output_manager_ = nullptr;
    WaylandOutputs outputs_;
    std::map<wl_surface*, WaylandWindow*> surfaces_;
    UserFocus focus_;
    SeatInput input_;

    bool outputs_changed_ = false;
    std::optional<std::uint32_t> saver_output_;  // the global of the saver's output, once known
    bool saver_output_chosen_ = false;
    WaylandLayer layer_;
    std::set<std::uint32_t> pointer_asked_on_;  // the outputs whose new layer surface asks for the pointer's place
};

}  // namespace morl
