/*
 * Keeps one record per monitor of the compositor. Add binds the output and attaches listeners,
 * whose events then fill the record, and the done event tells the owner through on_changed. The
 * xdg-output manager may come before or after the outputs, since Add and SetManager both go
 * through Describe. The listeners hold plain pointers to the records, so a record must stay at its
 * address until its proxies are destroyed.
 */
#include "forms/wayland/wayland_outputs.h"

#include <algorithm>

#include "xdg-output-unstable-v1-client-protocol.h"

namespace morl {

namespace {

void OutputGeometry(void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                    const char*, const char*, std::int32_t) {}

void OutputMode(void* data, wl_output*, std::uint32_t flags, std::int32_t width, std::int32_t height, std::int32_t) {
    // Modes not in use may be announced too; they must not overwrite the size.
    if (!(flags & WL_OUTPUT_MODE_CURRENT)) return;
    auto* output = static_cast<WaylandOutput*>(data);
    output->pixel_width = width;
    output->pixel_height = height;
}

void OutputDone(void* data, wl_output*);

void OutputScale(void* data, wl_output*, std::int32_t factor) {
    // At least 1, because OutputDone divides by it.
    static_cast<WaylandOutput*>(data)->scale = std::max(factor, 1);
}

void OutputName(void* data, wl_output*, const char* name) { static_cast<WaylandOutput*>(data)->name = name; }

void OutputDescription(void*, wl_output*, const char*) {}

// The entries must stand in the protocol's event order; the last two events exist from version 4
// on.
const wl_output_listener output_listener = {OutputGeometry, OutputMode, OutputDone, OutputScale, OutputName,
                                            OutputDescription};

// Moves the box and keeps its size, as the two come in separate events: (0,0,1280,720) moved to
// (1920, 0) becomes (1920,0,3200,720).
void XdgPosition(void* data, zxdg_output_v1*, std::int32_t x, std::int32_t y) {
    auto* output = static_cast<WaylandOutput*>(data);
    const std::int32_t width = output->layout.Right - output->layout.Left;
    const std::int32_t height = output->layout.Bottom - output->layout.Top;
    output->layout = TRect{x, y, x + width, y + height};
}

void XdgSize(void* data, zxdg_output_v1*, std::int32_t width, std::int32_t height) {
    auto* output = static_cast<WaylandOutput*>(data);
    output->layout.Right = output->layout.Left + width;
    output->layout.Bottom = output->layout.Top + height;
}

// Changes are reported from wl_output's done event instead.
void XdgDone(void*, zxdg_output_v1*) {}

void XdgName(void* data, zxdg_output_v1*, const char* name) {
    auto* output = static_cast<WaylandOutput*>(data);
    // A name from wl_output wins: it is not replaced here, and OutputName overwrites one set here.
    if (output->name.empty()) output->name = name;
}

void XdgDescription(void*, zxdg_output_v1*, const char*) {}

const zxdg_output_v1_listener xdg_output_listener = {XdgPosition, XdgSize, XdgDone, XdgName, XdgDescription};

void OutputDone(void* data, wl_output*) {
    auto* output = static_cast<WaylandOutput*>(data);
    output->done = true;
    // Without xdg-output, the layout is the outputs side by side at their logical size.
    if (output->layout.Right == output->layout.Left) {
        // A 3840x2160 mode at scale 2 gives a logical size of 1920x1080.
        output->layout.Right = output->layout.Left + output->pixel_width / output->scale;
        output->layout.Bottom = output->layout.Top + output->pixel_height / output->scale;
    }
    if (output->owner && output->owner->on_changed) output->owner->on_changed();
}

}  // namespace

WaylandOutputs::~WaylandOutputs() { Clear(); }

// The callbacks are dropped first, so that Remove calls neither of them; they have to be set again
// if the object is used further.
void WaylandOutputs::Clear() {
    on_changed = nullptr;
    on_removed = nullptr;
    while (!outputs_.empty()) Remove(outputs_.back()->global);
}

// Outputs added before the manager was known get their xdg-output now; Describe passes over those
// that have one.
void WaylandOutputs::SetManager(zxdg_output_manager_v1* manager) {
    manager_ = manager;
    for (auto& output : outputs_) Describe(*output);
}

void WaylandOutputs::Add(wl_registry* registry, std::uint32_t global, std::uint32_t version) {
    auto output = std::make_unique<WaylandOutput>();
    output->global = global;
    // The version is at most what the compositor offers, as asking for more is a protocol error,
    // and at most 4, the last one whose events the listener table covers.
    output->output = static_cast<wl_output*>(
        wl_registry_bind(registry, global, &wl_output_interface, std::min<std::uint32_t>(version, 4)));
    // The record lives on the heap, so this address still holds after the pointer moves into the
    // vector and when the vector grows.
    wl_output_add_listener(output->output, &output_listener, output.get());
    output->owner = this;
    Describe(*output);
    outputs_.push_back(std::move(output));
}

void WaylandOutputs::Describe(WaylandOutput& output) {
    if (!manager_ || output.xdg_output) return;
    output.xdg_output = zxdg_output_manager_v1_get_xdg_output(manager_, output.output);
    zxdg_output_v1_add_listener(output.xdg_output, &xdg_output_listener, &output);
}

bool WaylandOutputs::Remove(std::uint32_t global) {
    const auto found = std::find_if(outputs_.begin(), outputs_.end(),
                                    [global](const auto& output) { return output->global == global; });
    if (found == outputs_.end()) return false;
    // The record can still be found during this call, but is gone by the time on_changed runs. The
    // callback must not add or remove outputs, which would invalidate the iterator.
    if (on_removed) on_removed(global);
    WaylandOutput& output = **found;
    if (output.xdg_output) zxdg_output_v1_destroy(output.xdg_output);
    // The release request exists from version 3 and tells the compositor too; destroy only drops
    // the proxy on this side.
    if (wl_output_get_version(output.output) >= 3) wl_output_release(output.output);
    else wl_output_destroy(output.output);
    // Erased after its proxies are destroyed, so no event can reach a freed record.
    outputs_.erase(found);
    if (on_changed) on_changed();
    return true;
}

// The result, here and in the two lookups below, is valid only until that output is removed;
// nullptr means no match.
const WaylandOutput* WaylandOutputs::Find(const wl_output* wl) const {
    for (const auto& output : outputs_) {
        if (output->output == wl) return output.get();
    }
    return nullptr;
}

// Names arrive by event, so a new output cannot be found by its name until that event is handled.
const WaylandOutput* WaylandOutputs::FindByName(const std::string& name) const {
    for (const auto& output : outputs_) {
        if (output->name == name) return output.get();
    }
    return nullptr;
}

const WaylandOutput* WaylandOutputs::FindByGlobal(std::uint32_t global) const {
    for (const auto& output : outputs_) {
        if (output->global == global) return output.get();
    }
    return nullptr;
}

}  // namespace morl
