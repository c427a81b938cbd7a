/*
 * Learns which output a surface lands on by mapping one and listening for its enter event. It goes
 * in two steps, each driven by roundtrip: a commit without a buffer brings the configure, then a
 * commit with the pixel brings the enter. The listeners write into a local Probe, so both objects
 * are destroyed before the function returns.
 */
#include "forms/wayland/output_probe.h"

#include <cstdint>
#include <functional>

#include "forms/wayland/shm_buffers.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"

namespace morl {

wl_output* FlashBackgroundPixel(wl_compositor* compositor, wl_shm* shm, zwlr_layer_shell_v1* layer_shell,
                                wl_output* on, const std::function<bool()>& roundtrip) {
    // Released at return, after the surface that shows it is destroyed.
    ShmBuffers pixel;
    wl_surface* surface = wl_compositor_create_surface(compositor);
    wl_region* nothing = wl_compositor_create_region(compositor);
    // An empty region takes no input; the surface copies it, so it can be destroyed at once.
    wl_surface_set_input_region(surface, nothing);
    wl_region_destroy(nothing);
    zwlr_layer_surface_v1* layer = zwlr_layer_shell_v1_get_layer_surface(
        layer_shell, surface, on, ZWLR_LAYER_SHELL_V1_LAYER_BACKGROUND, "morl-probe");
    struct Probe {
        bool configured = false;
        wl_output* entered = nullptr;
    } probe;
    // Static because libwayland keeps the pointer to the table, not a copy.
    static const zwlr_layer_surface_v1_listener layer_listener = {
        [](void* data, zwlr_layer_surface_v1* layer_surface, std::uint32_t serial, std::uint32_t, std::uint32_t) {
            zwlr_layer_surface_v1_ack_configure(layer_surface, serial);
            static_cast<Probe*>(data)->configured = true;
        },
        [](void*, zwlr_layer_surface_v1*) {},
    };
    // The compositor is bound at version 4: a surface gets only enter and leave, however many events a newer
    // libwayland declares.
    static const wl_surface_listener surface_listener = [] {
        wl_surface_listener events{};
        events.enter = [](void* data, wl_surface*, wl_output* output) { static_cast<Probe*>(data)->entered = output; };
        events.leave = [](void*, wl_surface*, wl_output*) {};
        return events;
    }();
    zwlr_layer_surface_v1_add_listener(layer, &layer_listener, &probe);
    wl_surface_add_listener(surface, &surface_listener, &probe);
    zwlr_layer_surface_v1_set_size(layer, 1, 1);
    zwlr_layer_surface_v1_set_anchor(layer, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT);
    // Layer shell wants this first commit without a buffer; attaching one before the configure is
    // acknowledged is a protocol error.
    wl_surface_commit(surface);
    // The waiting is in the condition: at most 20 roundtrips, fewer once configured or when one
    // fails.
    for (int round = 0; round < 20 && !probe.configured && roundtrip(); ++round) {
    }
    if (probe.configured && pixel.Make(shm, 1, 1)) {
        wl_surface_attach(surface, pixel.Buffers()[0].buffer, 0, 0);
        wl_surface_damage_buffer(surface, 0, 0, 1, 1);
        wl_surface_commit(surface);
        for (int round = 0; round < 20 && !probe.entered && roundtrip(); ++round) {
        }
    }
    zwlr_layer_surface_v1_destroy(layer);
    wl_surface_destroy(surface);
    roundtrip();
    return probe.entered;
}

}  // namespace morl
