// The least a Wayland saver's frame costs, for bench/run_all.py: a surface over the whole
// screen, as the saver's (an overlay layer-shell surface where the compositor has the protocol,
// else a fullscreen xdg-shell window), with 3 shared-memory buffers of the screen's size, one
// of them written whole (the 16 tiles of a quarter-size picture copied in) and committed 40
// times a second, and nothing else. Runs until killed.
//
// The kind of surface matters: headless sway shows a fullscreen window's buffer as it is, with
// no compositing (its server share then is nearly nothing), and composites a layer surface.
//
// Usage: wayland_buffer_floor WIDTH HEIGHT   (on $WAYLAND_DISPLAY)
#include <poll.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

#include "floor_screen.h"

namespace {

// What the registry offered, filled in by Global; a null pointer means the compositor did not
// announce that interface. The listeners get this object's address, so it must outlive the event
// loop, as main's local does.
struct Floor {
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    xdg_wm_base* wm_base = nullptr;
    zwlr_layer_shell_v1* layer_shell = nullptr;
    // Set by whichever shell's configure handler runs; no buffer may be attached before that.
    bool configured = false;
};

// One third of the shared memory pool, with the protocol object that names it to the compositor.
struct Buffer {
    wl_buffer* buffer = nullptr;
    std::uint32_t* pixels = nullptr;
    // True from the commit until the compositor's release event; writing pixels in between could
    // change a picture still being shown.
    bool busy = false;
};

// Called once for each global the compositor announces. Interfaces not matched here are ignored,
// and the last argument, the offered version, is not consulted.
void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
    auto* floor = static_cast<Floor*>(data);
    if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
        // Version 4 is the first whose surfaces accept wl_surface_damage_buffer, which the frame
        // loop uses.
        floor->compositor = static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 4));
    } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
        floor->shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    } else if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0) {
        floor->layer_shell =
            static_cast<zwlr_layer_shell_v1*>(wl_registry_bind(registry, name, &zwlr_layer_shell_v1_interface, 1));
    } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0) {
        floor->wm_base = static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
    }
}
void GlobalRemoved(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener registry_listener{Global, GlobalRemoved};

// A client that leaves pings unanswered may be treated as hung, so the reply goes out whenever
// events are dispatched.
void Ping(void*, xdg_wm_base* base, std::uint32_t serial) { xdg_wm_base_pong(base, serial); }
const xdg_wm_base_listener wm_base_listener{Ping};

// The serial must be acknowledged before the commit that brings the first buffer.
void SurfaceConfigure(void* data, xdg_surface* surface, std::uint32_t serial) {
    xdg_surface_ack_configure(surface, serial);
    static_cast<Floor*>(data)->configured = true;
}
const xdg_surface_listener surface_listener{SurfaceConfigure};

void ToplevelConfigure(void*, xdg_toplevel*, std::int32_t, std::int32_t, wl_array*) {}
void ToplevelClose(void*, xdg_toplevel*) { std::exit(0); }
// Bound at version 1: the members later versions added (more of them in newer releases) stay
// empty, as nothing sends them.
xdg_toplevel_listener ToplevelListener() {
    xdg_toplevel_listener listener{};
    listener.configure = ToplevelConfigure;
    listener.close = ToplevelClose;
    return listener;
}
const xdg_toplevel_listener toplevel_listener = ToplevelListener();

// The size the compositor proposes is ignored: the buffers keep the size given on the command
// line.
void LayerConfigure(void* data, zwlr_layer_surface_v1* surface, std::uint32_t serial, std::uint32_t, std::uint32_t) {
    zwlr_layer_surface_v1_ack_configure(surface, serial);
    static_cast<Floor*>(data)->configured = true;
}
void LayerClosed(void*, zwlr_layer_surface_v1*) { std::exit(0); }
const zwlr_layer_surface_v1_listener layer_listener{LayerConfigure, LayerClosed};

// The listener's data is the Buffer itself, so no search is needed to find which one came free.
void Released(void* data, wl_buffer*) { static_cast<Buffer*>(data)->busy = false; }
const wl_buffer_listener buffer_listener{Released};

}  // namespace

int main(int argc, char** argv) {
    const std::optional<FloorScreen> asked = ReadFloorScreen(argc, argv, "wayland_buffer_floor");
    if (!asked) return 2;
    const int width = asked->width;
    const int height = asked->height;
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "wayland_buffer_floor: no compositor\n");
        return 1;
    }
    Floor floor;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, &floor);
    // Waits until the compositor has answered everything sent so far, so all its initial globals
    // have reached Global before the check below.
    wl_display_roundtrip(display);
    if (!floor.compositor || !floor.shm || (!floor.wm_base && !floor.layer_shell)) {
        std::fprintf(stderr, "wayland_buffer_floor: the compositor lacks wl_compositor, wl_shm or a shell\n");
        return 1;
    }
    wl_surface* surface = wl_compositor_create_surface(floor.compositor);
    if (floor.layer_shell) {
        zwlr_layer_surface_v1* layer = zwlr_layer_shell_v1_get_layer_surface(
            floor.layer_shell, surface, nullptr, ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "wayland_buffer_floor");
        zwlr_layer_surface_v1_add_listener(layer, &layer_listener, &floor);
        // No size is ever set, which the protocol allows only when opposite edges are anchored;
        // the surface is then stretched between them.
        zwlr_layer_surface_v1_set_anchor(layer, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                                                    ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
        // With -1 the surface ignores the space panels reserve and reaches under or over them to
        // the screen's edges.
        zwlr_layer_surface_v1_set_exclusive_zone(layer, -1);
    } else {
        xdg_wm_base_add_listener(floor.wm_base, &wm_base_listener, nullptr);
        xdg_surface* shell_surface = xdg_wm_base_get_xdg_surface(floor.wm_base, surface);
        xdg_surface_add_listener(shell_surface, &surface_listener, &floor);
        xdg_toplevel* toplevel = xdg_surface_get_toplevel(shell_surface);
        xdg_toplevel_add_listener(toplevel, &toplevel_listener, nullptr);
        xdg_toplevel_set_fullscreen(toplevel, nullptr);
    }
    // A commit without a buffer: it asks the shell for the first configure event, which the loop
    // below waits for.
    wl_surface_commit(surface);
    while (!floor.configured) {
        if (wl_display_dispatch(display) < 0) return 1;
    }

    const int stride = width * 4;
    // For 1920x1080 the stride is 7680 bytes and the size 8294400, so the three buffers start at
    // 0, 8294400 and 16588800.
    const std::size_t size = static_cast<std::size_t>(stride) * height;
    const int memory = memfd_create("wayland_buffer_floor", MFD_CLOEXEC);
    // A new memfd is empty; growing it gives zeroed pages, without which touching the mapping
    // would raise SIGBUS.
    if (memory < 0 || ftruncate(memory, static_cast<off_t>(3 * size)) != 0) return 1;
    auto* mapped = static_cast<std::uint8_t*>(mmap(nullptr, 3 * size, PROT_READ | PROT_WRITE, MAP_SHARED, memory, 0));
    if (mapped == MAP_FAILED) return 1;
    // The compositor receives the descriptor and maps the same pages, so pixels written here need
    // no further copy to reach it.
    wl_shm_pool* pool = wl_shm_create_pool(floor.shm, memory, static_cast<std::int32_t>(3 * size));
    Buffer buffers[3];
    for (int k = 0; k < 3; ++k) {
        buffers[k].buffer = wl_shm_pool_create_buffer(pool, static_cast<std::int32_t>(k * size), width, height, stride,
                                                      WL_SHM_FORMAT_XRGB8888);
        buffers[k].pixels = reinterpret_cast<std::uint32_t*>(mapped + k * size);
        wl_buffer_add_listener(buffers[k].buffer, &buffer_listener, &buffers[k]);
    }
    // The division rounds down: a width of 1366 gives tiles of 341, four of which cover 1364
    // columns.
    const int tile_width = width / 4;
    const int tile_height = height / 4;
    std::vector<std::uint32_t> tile(static_cast<std::size_t>(tile_width) * tile_height);

    timespec next{};
    clock_gettime(CLOCK_MONOTONIC, &next);
    for (unsigned frame = 0;; ++frame) {
        // New pixels in every frame, as the plasma's are, copied 16 times into a free buffer.
        std::fill(tile.begin(), tile.end(), 0xFF000000u | (frame * 0x010203u));
        // The last idle buffer in the array wins, so the first frame uses buffers[2]. If all three
        // are busy, this frame is skipped and the schedule carries on.
        Buffer* free = nullptr;
        for (Buffer& buffer : buffers) {
            if (!buffer.busy) free = &buffer;
        }
        if (free) {
            for (int row = 0; row < 4 * tile_height; ++row) {
                // The modulo repeats the tile downwards. With 480x270 tiles on a 1920-wide screen,
                // row 271 reads tile row 1, and column 2 starts 960 pixels into the row.
                const std::uint32_t* source = tile.data() + static_cast<std::size_t>(row % tile_height) * tile_width;
                for (int column = 0; column < 4; ++column) {
                    std::memcpy(free->pixels + static_cast<std::size_t>(row) * width + column * tile_width, source,
                                sizeof(std::uint32_t) * tile_width);
                }
            }
            free->busy = true;
            wl_surface_attach(surface, free->buffer, 0, 0);
            // Attaching alone does not mark anything as changed; the damage tells the compositor
            // to redraw the whole surface.
            wl_surface_damage_buffer(surface, 0, 0, width, height);
            wl_surface_commit(surface);
        }
        // Requests are only queued until now, and the poll below does not send them.
        if (wl_display_flush(display) < 0) return 1;
        // Added to the previous deadline rather than to the current time, so late wake-ups do not
        // accumulate. From 980 ms, the sum of 1005 ms carries into the next second as 5 ms.
        next.tv_nsec += 25'000'000;
        if (next.tv_nsec >= 1'000'000'000) {
            next.tv_nsec -= 1'000'000'000;
            ++next.tv_sec;
        }
        // Until the next frame is due, the compositor's events (the buffers' releases).
        for (;;) {
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            // Going from 4.995 s to 5.010 s gives 1000 - 985 = 15 ms. A remainder under one
            // millisecond truncates to zero and ends the wait.
            const long long left_ms = (next.tv_sec - now.tv_sec) * 1000LL + (next.tv_nsec - now.tv_nsec) / 1'000'000;
            if (left_ms <= 0) break;
            while (wl_display_prepare_read(display) != 0) wl_display_dispatch_pending(display);
            pollfd waiting{wl_display_get_fd(display), POLLIN, 0};
            if (poll(&waiting, 1, static_cast<int>(left_ms)) > 0) {
                // Each successful prepare_read must be matched by a read or a cancel. Reading only
                // queues the events; Released runs in the dispatch below.
                if (wl_display_read_events(display) < 0) return 1;
            } else {
                // Reached on a timeout or a failed poll; the read intention has to be withdrawn
                // before the next prepare.
                wl_display_cancel_read(display);
            }
            if (wl_display_dispatch_pending(display) < 0) return 1;
        }
    }
}
