#pragma once
#include <wayland-client.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "forms/end_signals.h"
#include "forms/queued_platform.h"
#include "forms/wayland/wayland_outputs.h"
#include "forms/wayland/wayland_seat.h"

struct zwlr_layer_shell_v1;
struct xdg_wm_base;
struct zxdg_output_manager_v1;

namespace morl {

class WaylandWindow;

// How the forms without a border (the saver window, the covers) take their outputs: above
// everything with the keyboard (the saver), or on the background layer with no keyboard (a
// lock screen's or a desktop's moving background).
enum class WaylandLayer { Overlay, Background };

// The Linux desktop on a Wayland compositor that offers layer-shell: every form without a
// border becomes a layer surface covering one output, a form with one an xdg-shell toplevel;
// they draw into shared-memory buffers with the shared cairo device, paced by the compositor's
// frame callbacks. Input and timers become the framework's messages in the shared queue.
class WaylandPlatform : public QueuedPlatform, private WaylandSeat::Handler {
public:
    // Connects to the compositor named by $WAYLAND_DISPLAY; throws when there is none, or it
    // lacks what a saver needs.
    WaylandPlatform();
    ~WaylandPlatform() override;
    WaylandPlatform(const WaylandPlatform&) = delete;
    WaylandPlatform& operator=(const WaylandPlatform&) = delete;

    // Why this platform cannot run here (no compositor, no layer-shell); empty when it can.
    static std::string WhyNotUsable();

    // SIGTERM, SIGINT and SIGHUP end the message loop instead of the process.
    void EndOnSignals();
    bool Ending() const { return ending_; }
    void RequestEnd();
    // The output the saver window goes on; by default the one the compositor gives a surface
    // (the focused one). Must be set before the screen is measured.
    void SetSaverOutput(std::string name) { saver_output_name_ = std::move(name); }
    void SetLayer(WaylandLayer layer) { layer_ = layer; }
    WaylandLayer Layer() const { return layer_; }
    void SetCursorHiding(bool enabled) { cursor_hiding_ = enabled; }
    // The screen the saver sees, for a saver in a window of its own: one monitor of this size.
    void SetScreenSize(std::int32_t width, std::int32_t height) { fixed_screen_ = TRect{0, 0, width, height}; }
    // Handles the compositor's events for the given time, or until the platform is ending.
    void Pause(std::uint32_t milliseconds);
    // The output the saver window covers; nullptr when it went.
    const WaylandOutput* SaverOutput();

    // Platform.
    std::unique_ptr<NativeWindow> CreateNativeWindow(TForm& form) override;
    std::int32_t ScreenWidth() const override;
    std::int32_t ScreenHeight() const override;
    std::int32_t PixelsPerInch() const override;
    std::vector<TMonitor> Monitors() const override;
    TPoint GetCursorPos() const override { return pointer_; }
    std::int32_t ShowCursor(bool show) override { return cursor_counter_ += show ? 1 : -1; }
    TColor ColorToRGB(TColor color) const override { return WindowsDefaultColorToRGB(color); }
    void ShowErrorBox(const std::string& caption, const std::string& text) override;

    // For the windows.
    wl_display* Display() const { return display_; }
    wl_compositor* Compositor() const { return compositor_; }
    wl_shm* Shm() const { return shm_; }
    zwlr_layer_shell_v1* LayerShell() const { return layer_shell_; }
    xdg_wm_base* WmBase() const { return wm_base_; }
    // The output whose corner is at this point of the framework's screen; nullptr for none.
    const WaylandOutput* OutputAt(TPoint corner) const;
    // The framework's screen coordinates of an output's corner.
    TPoint CornerOf(const WaylandOutput& output) const;
    void RegisterSurface(wl_surface* surface, WaylandWindow& window) { surfaces_[surface] = &window; }
    void UnregisterSurface(wl_surface* surface) { surfaces_.erase(surface); }
    WindowHandle NewHandle() { return next_handle_++; }
    // Waits for the compositor's answers (a configure), dispatching them; false when it went.
    bool Roundtrip();

protected:
    std::uint64_t NowMs() const override;
    bool WaitForEvents(std::optional<std::uint64_t> until_ms) override;
    void PollEvents() override;
    bool TimerMayTick(WindowHandle window) override;

private:
    static void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                       std::uint32_t version);
    static void GlobalRemove(void* data, wl_registry* registry, std::uint32_t name);
    // Handles what the compositor sent, waiting up to the given time (negative: without end).
    void Pump(int timeout_ms);
    void FlushWindows();
    void OutputsChanged();
    void TellOutputChanges();
    void FindSaverOutput();
    WaylandWindow* WindowOf(wl_surface* surface) const;
    // A point of a surface in the output layout, in pixels of the saver's output.
    static TPoint LayoutPoint(const WaylandWindow& window, double x, double y);
    // The pointer at a point of a surface, in the framework's screen coordinates.
    TPoint ScreenPoint(const WaylandWindow& window, double x, double y) const;

    // WaylandSeat::Handler.
    void KeyChanged(wl_surface* focus, std::uint32_t key_symbol, bool down, bool alt_held) override;
    void PointerEntered(wl_surface* surface, std::uint32_t serial, double x, double y) override;
    void PointerMoved(wl_surface* surface, double x, double y) override;
    void ButtonChanged(wl_surface* surface, std::uint32_t button, bool down) override;

    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_compositor* compositor_ = nullptr;
    wl_shm* shm_ = nullptr;
    zwlr_layer_shell_v1* layer_shell_ = nullptr;
    xdg_wm_base* wm_base_ = nullptr;
    zxdg_output_manager_v1* output_manager_ = nullptr;
    std::unique_ptr<WaylandSeat> seat_;
    WaylandOutputs outputs_;
    std::map<wl_surface*, WaylandWindow*> surfaces_;

    std::optional<TRect> fixed_screen_;
    std::string monitor_layout_;  // the monitors as last told to the forms
    bool outputs_changed_ = false;
    std::string saver_output_name_;
    std::optional<std::uint32_t> saver_output_;  // the global of the saver's output, once known
    bool saver_output_searched_ = false;
    WaylandLayer layer_ = WaylandLayer::Overlay;
    bool ending_ = false;
    bool cursor_hiding_ = true;
    std::int32_t cursor_counter_ = 0;
    // Wayland tells the pointer's place only on our surfaces, and only once it moves there:
    // the first place it reports becomes where GetCursorPos said it was before, and moves are
    // reported relative to it (in the middle of the 16-bit range that mouse messages carry).
    TPoint pointer_{16384, 16384};
    std::pair<double, double> last_local_{0, 0};  // the pointer's place on its surface
    std::optional<TPoint> first_pointer_;
    std::map<WindowHandle, std::uint64_t> last_paced_tick_;
    WindowHandle next_handle_ = 0x100;
    EndSignals end_signals_;
};

}  // namespace morl
