#include "forms/wayland/wayland_window.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "forms/desktop/text_only_memo.h"
#include "forms/form.h"
#include "forms/memo.h"
#include "forms/wayland/damage.h"
#include "forms/wayland/wayland_platform.h"
#include "fractional-scale-v1-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace morl {

namespace {

void XdgSurfaceConfigure(void*, xdg_surface* surface, std::uint32_t serial) { xdg_surface_ack_configure(surface, serial); }

const xdg_surface_listener xdg_surface_listener_ = {XdgSurfaceConfigure};

}  // namespace

WaylandWindow::WaylandWindow(WaylandPlatform& platform, TForm& form)
    : QueuedWindow(platform, form), platform_(platform), device_(WindowDevice(platform)) {}

WaylandWindow::~WaylandWindow() { DestroySurfaces(); }

void WaylandWindow::Show(TWindowState) {
    if (surface_) return;
    surface_ = wl_compositor_create_surface(platform_.Compositor());
    platform_.RegisterSurface(surface_, *this);
    const TWindowRole role = WindowRole(Form());
    if (role != TWindowRole::Ordinary) {
        // The saver window on its output, a cover on the output at its corner: on the overlay
        // layer, or where the compositor has no layers, a toplevel made fullscreen there.
        const WaylandOutput* output =
            role == TWindowRole::Saver ? platform_.SaverOutput() : platform_.OutputAt(origin_);
        if (platform_.LayerShell()) MakeLayerSurface(output);
        else MakeFullscreenToplevel(output);
    } else {
        MakeToplevel();
    }
    wl_surface_commit(surface_);
    // The size comes with the first configure; nothing may be drawn before it.
    for (int round = 0; round < 50 && surface_ && !configured_; ++round) {
        if (!platform_.Roundtrip()) break;
    }
    Invalidate();
}

void WaylandWindow::CoverOutput(const WaylandOutput* output) {
    covers_output_ = true;
    if (output) {
        output_global_ = output->global;
        origin_ = platform_.CornerOf(*output);
    }
    // The whole surface is opaque (its buffers have no alpha): said, so that no compositor
    // blends it, nor draws what lies under it.
    wl_region* everything = wl_compositor_create_region(platform_.Compositor());
    wl_region_add(everything, 0, 0, INT32_MAX, INT32_MAX);
    wl_surface_set_opaque_region(surface_, everything);
    wl_region_destroy(everything);
    // With a viewport the buffer can hold the output's true pixels at any scale; without one,
    // the buffer is the logical size times the whole scale (set as each configure comes).
    if (platform_.Viewporter()) viewport_ = wp_viewporter_get_viewport(platform_.Viewporter(), surface_);
    // Where the compositor says which scale it wants the buffer in, that decides its size: the
    // output's true pixels, which the compositor then shows without resampling them.
    if (viewport_ && platform_.FractionalScales()) {
        fractional_scale_ = wp_fractional_scale_manager_v1_get_fractional_scale(platform_.FractionalScales(), surface_);
        static const wp_fractional_scale_v1_listener listener = {PreferredScale};
        wp_fractional_scale_v1_add_listener(fractional_scale_, &listener, this);
    }
}

void WaylandWindow::PreferredScale(void* data, wp_fractional_scale_v1*, std::uint32_t scale_120) {
    auto* self = static_cast<WaylandWindow*>(data);
    if (scale_120 == self->preferred_scale_120_) return;
    self->preferred_scale_120_ = scale_120;
    if (self->configured_) self->Configured(self->logical_width_, self->logical_height_);
}

void WaylandWindow::MakeLayerSurface(const WaylandOutput* output) {
    CoverOutput(output);
    const bool background = platform_.Layer() == WaylandLayer::Background;
    layer_surface_ = zwlr_layer_shell_v1_get_layer_surface(
        platform_.LayerShell(), surface_, output ? output->output : nullptr,
        background ? ZWLR_LAYER_SHELL_V1_LAYER_BACKGROUND : ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "morl");
    static const zwlr_layer_surface_v1_listener listener = {LayerConfigure, LayerClosed};
    zwlr_layer_surface_v1_add_listener(layer_surface_, &listener, this);
    zwlr_layer_surface_v1_set_anchor(layer_surface_,
                                     ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                                         ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
    zwlr_layer_surface_v1_set_size(layer_surface_, 0, 0);
    // Over panels and whatever else reserves room at the edges.
    zwlr_layer_surface_v1_set_exclusive_zone(layer_surface_, -1);
    zwlr_layer_surface_v1_set_keyboard_interactivity(
        layer_surface_, background ? ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE
                                   : ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE);
    if (background) {
        // Input goes through a background to whatever is below; nothing is.
        wl_region* nothing = wl_compositor_create_region(platform_.Compositor());
        wl_surface_set_input_region(surface_, nothing);
        wl_region_destroy(nothing);
    }
}

void WaylandWindow::MakeFullscreenToplevel(const WaylandOutput* output) {
    CoverOutput(output);
    xdg_surface_ = xdg_wm_base_get_xdg_surface(platform_.WmBase(), surface_);
    xdg_surface_add_listener(xdg_surface_, &xdg_surface_listener_, this);
    toplevel_ = xdg_surface_get_toplevel(xdg_surface_);
    static const xdg_toplevel_listener listener = {
        FullscreenConfigure,
        // Asked to close (the compositor's own shortcut, say): the user wants the saver gone.
        [](void* data, xdg_toplevel*) { static_cast<WaylandWindow*>(data)->Post(wm::Close, 0, 0, TPoint{}); },
        nullptr,
        nullptr,
    };
    xdg_toplevel_add_listener(toplevel_, &listener, this);
    xdg_toplevel_set_title(toplevel_, caption_.c_str());
    xdg_toplevel_set_app_id(toplevel_, "morl");
    xdg_toplevel_set_fullscreen(toplevel_, output ? output->output : nullptr);
}

void WaylandWindow::FullscreenConfigure(void* data, xdg_toplevel*, std::int32_t width, std::int32_t height,
                                        wl_array* states) {
    auto* self = static_cast<WaylandWindow*>(data);
    bool activated = false;
    for (std::size_t at = 0; at + sizeof(std::uint32_t) <= states->size; at += sizeof(std::uint32_t)) {
        std::uint32_t state = 0;
        std::memcpy(&state, static_cast<const char*>(states->data) + at, sizeof state);
        if (state == XDG_TOPLEVEL_STATE_ACTIVATED) activated = true;
    }
    // Before the compositor has made it fullscreen it may leave the size to us: the output's.
    if (width <= 0 || height <= 0) {
        if (const WaylandOutput* output = self->platform_.OutputByGlobal(self->output_global_)) {
            width = output->layout.Right - output->layout.Left;
            height = output->layout.Bottom - output->layout.Top;
        }
    }
    if (width > 0 && height > 0) self->Configured(width, height);
    self->platform_.WindowActivated(*self, activated);
}

void WaylandWindow::MakeToplevel() {
    xdg_surface_ = xdg_wm_base_get_xdg_surface(platform_.WmBase(), surface_);
    xdg_surface_add_listener(xdg_surface_, &xdg_surface_listener_, this);
    toplevel_ = xdg_surface_get_toplevel(xdg_surface_);
    static const xdg_toplevel_listener listener = {
        [](void* data, xdg_toplevel*, std::int32_t width, std::int32_t height, wl_array*) {
            auto* self = static_cast<WaylandWindow*>(data);
            self->Configured(width > 0 ? width : self->width_, height > 0 ? height : self->height_);
        },
        [](void* data, xdg_toplevel*) { static_cast<WaylandWindow*>(data)->Post(wm::Close, 0, 0, TPoint{}); },
        nullptr,  // bounds and capabilities: newer versions than the one bound
        nullptr,
    };
    xdg_toplevel_add_listener(toplevel_, &listener, this);
    xdg_toplevel_set_title(toplevel_, caption_.c_str());
    xdg_toplevel_set_app_id(toplevel_, "morl");
}

void WaylandWindow::LayerConfigure(void* data, zwlr_layer_surface_v1* surface, std::uint32_t serial,
                                   std::uint32_t width, std::uint32_t height) {
    zwlr_layer_surface_v1_ack_configure(surface, serial);
    auto* self = static_cast<WaylandWindow*>(data);
    self->Configured(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height));
}

void WaylandWindow::LayerClosed(void* data, zwlr_layer_surface_v1*) { static_cast<WaylandWindow*>(data)->Closed(); }

void WaylandWindow::Configured(std::int32_t logical_width, std::int32_t logical_height) {
    const WaylandOutput* output = covers_output_ ? platform_.OutputByGlobal(output_global_) : nullptr;
    logical_width_ = logical_width;
    logical_height_ = logical_height;
    std::int32_t width = 0;
    std::int32_t height = 0;
    // The buffer's size for a scale in 120ths, rounded half away from zero, as the compositor
    // rounds the surface's place in the output's pixels.
    const auto scaled = [&](std::int32_t length) {
        return static_cast<std::int32_t>((static_cast<std::int64_t>(length) * preferred_scale_120_ + 60) / 120);
    };
    if (viewport_ && output && output->pixel_width > 0 && output->layout.Right - output->layout.Left == logical_width &&
        output->layout.Bottom - output->layout.Top == logical_height) {
        // The whole output: its mode's pixels, shown at its logical size, whatever the scale.
        width = output->pixel_width;
        height = output->pixel_height;
    } else if (viewport_ && preferred_scale_120_ > 0) {
        // Any other window (an ordinary one) in the fraction the compositor asks for.
        width = scaled(logical_width);
        height = scaled(logical_height);
    } else {
        const std::int32_t whole = output ? output->scale : 1;
        width = logical_width * whole;
        height = logical_height * whole;
        if (!viewport_ && surface_) wl_surface_set_buffer_scale(surface_, whole);
    }
    if (viewport_ && logical_width > 0 && logical_height > 0) {
        wp_viewport_set_destination(viewport_, logical_width, logical_height);
    }
    const double scale = logical_width > 0 ? static_cast<double>(width) / logical_width : 1.0;
    if (configured_ && scale != scale_) platform_.RebasePointer();
    scale_ = scale;
    configured_ = true;
    if (width == buffers_.Width() && height == buffers_.Height() && buffers_.Made()) return;
    device_.SetTarget(nullptr);
    drawing_ = shown_ = nullptr;
    if (!buffers_.Make(platform_.Shm(), width, height)) {
        // Nothing could ever be drawn, nor would a key be seen on a window never shown.
        platform_.EndWithError("cannot make the drawing buffers of " + std::to_string(width) + "x" +
                               std::to_string(height) + " pixels: " + std::strerror(errno));
        return;
    }
    width_ = width;
    height_ = height;
    stale_.fill(TRect{});
    Invalidate();
}

void WaylandWindow::Closed() {
    // The form stays; it draws into nothing from now on.
    DestroySurfaces();
}

void WaylandWindow::DestroySurfaces() {
    device_.SetTarget(nullptr);
    drawing_ = shown_ = nullptr;
    if (frame_callback_) wl_callback_destroy(frame_callback_);
    frame_callback_ = nullptr;
    if (fractional_scale_) wp_fractional_scale_v1_destroy(fractional_scale_);
    fractional_scale_ = nullptr;
    preferred_scale_120_ = 0;
    if (viewport_) wp_viewport_destroy(viewport_);
    viewport_ = nullptr;
    if (layer_surface_) zwlr_layer_surface_v1_destroy(layer_surface_);
    if (toplevel_) xdg_toplevel_destroy(toplevel_);
    if (xdg_surface_) xdg_surface_destroy(xdg_surface_);
    layer_surface_ = nullptr;
    toplevel_ = nullptr;
    xdg_surface_ = nullptr;
    if (surface_) {
        platform_.UnregisterSurface(surface_);
        wl_surface_destroy(surface_);
    }
    surface_ = nullptr;
    buffers_.Release();
    configured_ = false;
    covers_output_ = false;
    platform_.WindowGone(*this);
}

void WaylandWindow::Hide() { DestroySurfaces(); }

void WaylandWindow::SetCaption(const std::string& caption) {
    caption_ = caption;
    if (toplevel_) xdg_toplevel_set_title(toplevel_, caption_.c_str());
}

void WaylandWindow::SetBounds(std::int32_t left, std::int32_t top, std::int32_t client_width,
                              std::int32_t client_height) {
    origin_ = TPoint{left, top};
    SetClientSize(client_width, client_height);
}

void WaylandWindow::SetClientSize(std::int32_t client_width, std::int32_t client_height) {
    // A window that covers an output takes its size; any other toplevel asks for this one.
    if (covers_output_) return;
    width_ = client_width;
    height_ = client_height;
}

void WaylandWindow::Invalidate() {
    if (surface_ && configured_) platform_.PostPaint(Handle());
}

std::unique_ptr<NativeMemo> WaylandWindow::CreateMemo(TMemo&) {
    return std::make_unique<TextOnlyMemo>(platform_.NewHandle());
}

bool WaylandWindow::FramePending() const {
    return surface_ && (frame_callback_ != nullptr || (!drawing_ && !buffers_.HasFree()));
}

bool WaylandWindow::BeginDrawing(const TRect& damage) {
    if (!surface_ || !configured_ || !buffers_.Made()) return false;
    // The occasional tick that keeps the music going while the compositor shows no frames
    // draws nothing: no frame of it could be shown, and the next tick draws the whole picture.
    if (resting_) return false;
    if (!drawing_) {
        drawing_ = buffers_.Free(shown_);
        if (!drawing_) {
            lost_drawing_ = true;
            return false;
        }
        // One device for the window's life: its caches stay across the buffers.
        device_.SetTarget(drawing_->surface);
    }
    damage_ = Union(damage_, Intersection(damage, TRect{0, 0, width_, height_}));
    return true;
}

void WaylandWindow::Draw(std::int32_t x, std::int32_t y, const TBitmap& bitmap) {
    if (BeginDrawing(TRect{x, y, x + bitmap.Width(), y + bitmap.Height()})) device_.Draw(x, y, bitmap);
}

// The damage of a ring or a text is the very box the device says it may change (the page's copy
// is sent the same boxes), so that a frame of rings damages no more than their pixels.
void WaylandWindow::Ellipse(const TRect& rect, const TPen& pen, const TBrush& brush) {
    TRect changed{};
    for (const TRect& box : device_.EllipseBoxes(rect, pen, brush)) changed = Union(changed, box);
    if (BeginDrawing(changed)) device_.Ellipse(rect, pen, brush);
}

void WaylandWindow::TextOut(std::int32_t x, std::int32_t y, const std::string& text, const TFont& font,
                            const TBrush& brush) {
    if (BeginDrawing(text_boxes_.Of(device_, x, y, text, font, brush))) device_.TextOut(x, y, text, font, brush);
}

void WaylandWindow::FillRect(const TRect& rect, TColor color) {
    if (BeginDrawing(rect)) device_.FillRect(rect, color);
}

void WaylandWindow::TextRect(const TRect& clip, std::int32_t x, std::int32_t y, const std::string& text,
                             const TFont& font, const TBrush& brush) {
    if (BeginDrawing(clip)) device_.TextRect(clip, x, y, text, font, brush);
}

void WaylandWindow::FrameDone(void* data, wl_callback* callback, std::uint32_t) {
    auto* self = static_cast<WaylandWindow*>(data);
    wl_callback_destroy(callback);
    self->frame_callback_ = nullptr;
    if (self->lost_drawing_) {
        self->lost_drawing_ = false;
        self->Invalidate();
    }
}

void WaylandWindow::Flush() {
    if (!drawing_ || frame_callback_ || !surface_) return;
    if (IsEmpty(damage_)) return;
    const std::size_t index = buffers_.IndexOf(drawing_);
    // The buffer missed what the frames shown since it was last sent changed: where this
    // frame did not draw, that comes from the frame on screen.
    if (shown_) {
        cairo_surface_flush(shown_->surface);
        cairo_t* cr = cairo_create(drawing_->surface);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr, shown_->surface, 0, 0);
        for (const TRect& part : Difference(stale_[index], damage_)) {
            cairo_rectangle(cr, part.Left, part.Top, part.Right - part.Left, part.Bottom - part.Top);
        }
        cairo_fill(cr);
        cairo_destroy(cr);
    }
    cairo_surface_flush(drawing_->surface);
    for (std::size_t other = 0; other < stale_.size(); ++other) {
        stale_[other] = other == index ? TRect{} : Union(stale_[other], damage_);
    }

    wl_surface_attach(surface_, drawing_->buffer, 0, 0);
    wl_surface_damage_buffer(surface_, damage_.Left, damage_.Top, damage_.Right - damage_.Left,
                             damage_.Bottom - damage_.Top);
    static const wl_callback_listener frame_listener = {FrameDone};
    frame_callback_ = wl_surface_frame(surface_);
    wl_callback_add_listener(frame_callback_, &frame_listener, this);
    wl_surface_commit(surface_);
    if (layer_surface_ && !shown_) platform_.LayerSurfaceShown(platform_.OutputByGlobal(output_global_));
    drawing_->busy = true;
    shown_ = drawing_;
    drawing_ = nullptr;
    damage_ = TRect{};
    if (lost_drawing_) {
        // Something drawn while no buffer was free is missing: the form paints itself anew.
        lost_drawing_ = false;
        Invalidate();
    }
}

}  // namespace morl
