// An ordinary window for the end-to-end checks: one xdg_toplevel titled "key_logger", a plain
// blue rectangle, that says on standard output everything its keyboard tells it, and where the
// pointer enters and moves:
//   ready            once the window has been configured and shows
//   keyboard         the seat has a keyboard (it may come later than the window)
//   enter            the window took the keyboard
//   leave            the window lost it
//   key CODE down    a key (its evdev code) went down while the window held the keyboard
//   key CODE up      ... and came up
//   pointer enter X Y    the pointer came over the window, at (X, Y) in it
//   pointer motion X Y   it moved to (X, Y)
// A check starts it beside the saver and asserts that a key typed at the saver reaches no
// other window. It takes up a keyboard that appears later (GNOME's seat has none until the
// first remote input), and runs until the compositor goes or it is killed. A driver learns from
// the pointer's lines when its compositor tells a new window where the pointer is: with
// --fullscreen the window asks to fill its output (and takes the size it is given), so that it
// maps under the pointer wherever the compositor would have placed a window of its own size.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "xdg-shell-client-protocol.h"

namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 300;
constexpr std::uint32_t kBlue = 0xff2040c0;

struct Logger {
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    xdg_wm_base* wm_base = nullptr;
    wl_seat* seat = nullptr;
    wl_keyboard* keyboard = nullptr;
    wl_pointer* pointer = nullptr;
    wl_surface* surface = nullptr;
    wl_buffer* buffer = nullptr;
    int width = kWidth;
    int height = kHeight;
    bool fullscreen = false;
    bool shown = false;
};

// Each line is flushed at once: the check reads it while the window lives.
void Say(const char* line) {
    std::fputs(line, stdout);
    std::fflush(stdout);
}

void KeymapIgnored(void*, wl_keyboard*, std::uint32_t, int fd, std::uint32_t) { close(fd); }
void Enter(void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) { Say("enter\n"); }
void Leave(void*, wl_keyboard*, std::uint32_t, wl_surface*) { Say("leave\n"); }
void Key(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t key, std::uint32_t state) {
    std::printf("key %u %s\n", key, state == WL_KEYBOARD_KEY_STATE_PRESSED ? "down" : "up");
    std::fflush(stdout);
}
void Modifiers(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {}
void RepeatInfo(void*, wl_keyboard*, std::int32_t, std::int32_t) {}
const wl_keyboard_listener kKeyboardListener = {KeymapIgnored, Enter, Leave, Key, Modifiers, RepeatInfo};

void SayPointer(const char* what, wl_fixed_t x, wl_fixed_t y) {
    std::printf("pointer %s %d %d\n", what, wl_fixed_to_int(x), wl_fixed_to_int(y));
    std::fflush(stdout);
}
void PointerEnter(void*, wl_pointer*, std::uint32_t, wl_surface*, wl_fixed_t x, wl_fixed_t y) {
    SayPointer("enter", x, y);
}
void PointerMotion(void*, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y) { SayPointer("motion", x, y); }
void PointerLeave(void*, wl_pointer*, std::uint32_t, wl_surface*) {}
void PointerButton(void*, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {}
void PointerAxis(void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {}
void PointerFrame(void*, wl_pointer*) {}
void PointerAxisSource(void*, wl_pointer*, std::uint32_t) {}
void PointerAxisStop(void*, wl_pointer*, std::uint32_t, std::uint32_t) {}
void PointerAxisDiscrete(void*, wl_pointer*, std::uint32_t, std::int32_t) {}

// The seat is bound at version 5 at most: the pointer sends no event of a later version, and
// those a newer libwayland declares stay null.
const wl_pointer_listener kPointerListener = [] {
    wl_pointer_listener events{};
    events.enter = PointerEnter;
    events.leave = PointerLeave;
    events.motion = PointerMotion;
    events.button = PointerButton;
    events.axis = PointerAxis;
    events.frame = PointerFrame;
    events.axis_source = PointerAxisSource;
    events.axis_stop = PointerAxisStop;
    events.axis_discrete = PointerAxisDiscrete;
    return events;
}();

// A keyboard and a pointer may come and go while the window lives: take them up whenever the
// seat has them.
void Capabilities(void* data, wl_seat* seat, std::uint32_t capabilities) {
    auto* logger = static_cast<Logger*>(data);
    const bool has_pointer = capabilities & WL_SEAT_CAPABILITY_POINTER;
    if (has_pointer && !logger->pointer) {
        logger->pointer = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(logger->pointer, &kPointerListener, logger);
    } else if (!has_pointer && logger->pointer) {
        wl_pointer_release(logger->pointer);
        logger->pointer = nullptr;
    }
    const bool has_keyboard = capabilities & WL_SEAT_CAPABILITY_KEYBOARD;
    if (has_keyboard && !logger->keyboard) {
        logger->keyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(logger->keyboard, &kKeyboardListener, logger);
        Say("keyboard\n");
    } else if (!has_keyboard && logger->keyboard) {
        wl_keyboard_release(logger->keyboard);
        logger->keyboard = nullptr;
    }
}
void SeatName(void*, wl_seat*, const char*) {}
const wl_seat_listener kSeatListener = {Capabilities, SeatName};

void Ping(void*, xdg_wm_base* base, std::uint32_t serial) { xdg_wm_base_pong(base, serial); }
const xdg_wm_base_listener kWmBaseListener = {Ping};

void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version) {
    auto* logger = static_cast<Logger*>(data);
    if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
        logger->compositor = static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 1));
    } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
        logger->shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0) {
        logger->wm_base = static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
        xdg_wm_base_add_listener(logger->wm_base, &kWmBaseListener, logger);
    } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !logger->seat) {
        const std::uint32_t bound = version < 5 ? version : 5;
        logger->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, bound));
        wl_seat_add_listener(logger->seat, &kSeatListener, logger);
    }
}
void GlobalRemove(void*, wl_registry*, std::uint32_t) {}

wl_buffer* BlueBuffer(wl_shm* shm, int width, int height) {
    const int stride = width * 4;
    const int size = stride * height;
    const int fd = memfd_create("key_logger", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, size) != 0) return nullptr;
    void* pixels = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED) {
        close(fd);
        return nullptr;
    }
    auto* pixel = static_cast<std::uint32_t*>(pixels);
    for (int k = 0; k < width * height; ++k) pixel[k] = kBlue;
    munmap(pixels, size);
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, size);
    wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_ARGB8888);
    wl_shm_pool_destroy(pool);
    close(fd);
    return buffer;
}

// The window keeps its own size whatever the compositor suggests (but for --fullscreen); each
// configure is answered with the buffer it has.
void Configure(void* data, xdg_surface* surface, std::uint32_t serial) {
    auto* logger = static_cast<Logger*>(data);
    xdg_surface_ack_configure(surface, serial);
    wl_surface_attach(logger->surface, logger->buffer, 0, 0);
    wl_surface_damage(logger->surface, 0, 0, logger->width, logger->height);
    wl_surface_commit(logger->surface);
    if (!logger->shown) {
        logger->shown = true;
        Say("ready\n");
    }
}
const xdg_surface_listener kSurfaceListener = {Configure};

// A fullscreen window takes the size it is given: a buffer of that size for the surface's
// configure that follows.
void ToplevelConfigure(void* data, xdg_toplevel*, std::int32_t width, std::int32_t height, wl_array*) {
    auto* logger = static_cast<Logger*>(data);
    if (!logger->fullscreen || width <= 0 || height <= 0 || (width == logger->width && height == logger->height)) {
        return;
    }
    wl_buffer* buffer = BlueBuffer(logger->shm, width, height);
    if (!buffer) return;  // the window keeps the buffer it has
    wl_buffer_destroy(logger->buffer);
    logger->buffer = buffer;
    logger->width = width;
    logger->height = height;
}
void ToplevelClose(void*, xdg_toplevel*) {}
void ToplevelBounds(void*, xdg_toplevel*, std::int32_t, std::int32_t) {}
void ToplevelCapabilities(void*, xdg_toplevel*, wl_array*) {}
const xdg_toplevel_listener kToplevelListener = {ToplevelConfigure, ToplevelClose, ToplevelBounds,
                                                 ToplevelCapabilities};

}  // namespace

int main(int argc, char** argv) {
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "key_logger: no compositor\n");
        return 1;
    }
    Logger logger;
    wl_registry* registry = wl_display_get_registry(display);
    static const wl_registry_listener listener = {Global, GlobalRemove};
    wl_registry_add_listener(registry, &listener, &logger);
    wl_display_roundtrip(display);
    if (!logger.compositor || !logger.shm || !logger.wm_base) {
        std::fprintf(stderr, "key_logger: the compositor lacks wl_compositor, wl_shm or xdg_wm_base\n");
        return 1;
    }
    logger.fullscreen = argc > 1 && std::strcmp(argv[1], "--fullscreen") == 0;
    logger.buffer = BlueBuffer(logger.shm, logger.width, logger.height);
    if (!logger.buffer) {
        std::fprintf(stderr, "key_logger: no memory for the window\n");
        return 1;
    }
    logger.surface = wl_compositor_create_surface(logger.compositor);
    xdg_surface* surface = xdg_wm_base_get_xdg_surface(logger.wm_base, logger.surface);
    xdg_surface_add_listener(surface, &kSurfaceListener, &logger);
    xdg_toplevel* toplevel = xdg_surface_get_toplevel(surface);
    xdg_toplevel_add_listener(toplevel, &kToplevelListener, &logger);
    xdg_toplevel_set_title(toplevel, "key_logger");
    xdg_toplevel_set_app_id(toplevel, "key_logger");
    if (logger.fullscreen) xdg_toplevel_set_fullscreen(toplevel, nullptr);
    wl_surface_commit(logger.surface);
    while (wl_display_dispatch(display) != -1) {
    }
    return 0;
}
