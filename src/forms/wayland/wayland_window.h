#pragma once
#include <wayland-client.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "forms/cairo/cairo_device.h"
#include "forms/cairo/text_boxes.h"
#include "forms/desktop/queued_window.h"
#include "forms/wayland/frame_pacer.h"
#include "forms/wayland/shm_buffers.h"
// Which surface a form gets, and the saver window among them, follow its role.
#include "forms/window_role.h"

struct zwlr_layer_surface_v1;
struct wp_fractional_scale_v1;
struct wp_viewport;
struct xdg_surface;
struct xdg_toplevel;

namespace morl {

class WaylandPlatform;
struct WaylandOutput;

// A form's window on a Wayland compositor. A form without a border covers the output at its
// corner: a layer surface, or where the compositor offers no layers a toplevel made fullscreen
// on it; any other form becomes an ordinary xdg-shell toplevel. The form draws into a buffer
// that the compositor does not hold; the frame goes to the
// compositor when the platform is about to wait, once the compositor has shown the last one.
class WaylandWindow : public QueuedWindow, private CanvasDevice {
public:
    WaylandWindow(WaylandPlatform& platform, TForm& form);
    ~WaylandWindow() override;
    WaylandWindow(const WaylandWindow&) = delete;
    WaylandWindow& operator=(const WaylandWindow&) = delete;

    wl_surface* Surface() const { return surface_; }
    // The window's pixels to one logical pixel of its surface: buffers and positions are in the
    // pixels of the output it covers (a whole scale, or a fraction where the compositor scales so).
    double Scale() const { return scale_; }
    TPoint Origin() const { return origin_; }
    // Whether the window waits for the compositor to show its last frame, or has no buffer to
    // draw the next into.
    bool FramePending() const;
    // Whether the window's timer may tick now: while it waits for a frame, only now and then.
    bool TimerMayTick(std::uint64_t now_ms) { return pacer_.TimerMayTick(FramePending(), now_ms); }
    // The window's tick is about to be handled: true (once) when it is an occasional one.
    bool TakeOccasionalTick() { return pacer_.TakeOccasionalTick(); }
    // While an occasional tick is handled, the window rests: it draws nothing.
    void Rest(bool resting) { resting_ = resting; }
    // Sends what was drawn since the last frame, when the compositor is ready for it.
    void Flush() override;
    // The output the window covered went away, or the compositor closed the window.
    void Closed();

    // NativeWindow.
    void Show(TWindowState state) override;
    void Hide() override;
    void SetCaption(const std::string& caption) override;
    void SetBounds(std::int32_t left, std::int32_t top, std::int32_t client_width, std::int32_t client_height) override;
    void SetClientSize(std::int32_t client_width, std::int32_t client_height) override;
    TRect ClientRect() const override { return TRect{0, 0, width_, height_}; }
    void Invalidate() override;
    std::unique_ptr<NativeMemo> CreateMemo(TMemo& memo) override;
    CanvasDevice& Device() override { return *this; }

private:
    // CanvasDevice: every call draws into the buffer being made and adds to its damage.
    void Draw(std::int32_t x, std::int32_t y, const TBitmap& bitmap) override;
    void Ellipse(const TRect& rect, const TPen& pen, const TBrush& brush) override;
    void TextOut(std::int32_t x, std::int32_t y, const std::string& text, const TFont& font,
                 const TBrush& brush) override;
    void FillRect(const TRect& rect, TColor color) override;
    TPoint TextExtent(const std::string& text, const TFont& font) override { return device_.TextExtent(text, font); }
    void TextRect(const TRect& clip, std::int32_t x, std::int32_t y, const std::string& text, const TFont& font,
                  const TBrush& brush) override;
    // The buffer to draw into; false when there is none (not shown, or all held).
    bool BeginDrawing(const TRect& damage);
    // The window covers the output (nullptr: the compositor's choice): its corner and pixels.
    void CoverOutput(const WaylandOutput* output);
    void MakeLayerSurface(const WaylandOutput* output);
    void MakeFullscreenToplevel(const WaylandOutput* output);
    void MakeToplevel();
    void Configured(std::int32_t logical_width, std::int32_t logical_height);
    static void PreferredScale(void* data, wp_fractional_scale_v1* scale, std::uint32_t scale_120);
    void DestroySurfaces();

    static void LayerConfigure(void* data, zwlr_layer_surface_v1* surface, std::uint32_t serial, std::uint32_t width,
                               std::uint32_t height);
    static void LayerClosed(void* data, zwlr_layer_surface_v1* surface);
    static void FullscreenConfigure(void* data, xdg_toplevel* toplevel, std::int32_t width, std::int32_t height,
                                    wl_array* states);
    static void FrameDone(void* data, wl_callback* callback, std::uint32_t time);

    WaylandPlatform& platform_;
    CairoDevice device_;
    TextBoxes text_boxes_;  // the damage of each text, measured once
    ShmBuffers buffers_;
    ShmBuffers::Buffer* drawing_ = nullptr;  // the buffer this frame is drawn into
    ShmBuffers::Buffer* shown_ = nullptr;    // the buffer the compositor shows
    TRect damage_{};                            // what this frame changed
    std::array<TRect, ShmBuffers::Count> stale_{};  // what each buffer misses of the frames shown since
    bool lost_drawing_ = false;                 // something was drawn while no buffer was free
    FramePacer pacer_;
    bool resting_ = false;  // an occasional tick is being handled: nothing is drawn

    wl_surface* surface_ = nullptr;
    zwlr_layer_surface_v1* layer_surface_ = nullptr;
    xdg_surface* xdg_surface_ = nullptr;
    xdg_toplevel* toplevel_ = nullptr;
    wl_callback* frame_callback_ = nullptr;
    bool configured_ = false;
    bool covers_output_ = false;  // a layer surface or a fullscreen toplevel: the output's size
    wp_viewport* viewport_ = nullptr;
    wp_fractional_scale_v1* fractional_scale_ = nullptr;
    std::uint32_t preferred_scale_120_ = 0;  // 0: the compositor has not said
    std::int32_t logical_width_ = 0;          // as last configured
    std::int32_t logical_height_ = 0;
    std::uint32_t output_global_ = 0;
    double scale_ = 1;
    TPoint origin_{};
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::string caption_;
};

}  // namespace morl
