// Moves and clicks a pointer of its own on a wlroots compositor, for the end-to-end checks:
//   virtual_pointer STEP...
// where a step is "abs X Y W H" (to X/W, Y/H of the output layout), "rel DX DY", "click"
// (the left button), "right" (the right button) or "wait MS". The pointer lives for the whole
// run: a compositor's seat gains a pointer when it appears.
#include <linux/input-event-codes.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

namespace {

zwlr_virtual_pointer_manager_v1* manager = nullptr;
wl_seat* seat = nullptr;

void Global(void*, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
    if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0) {
        manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
    } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !seat) {
        seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    }
}

void GlobalRemove(void*, wl_registry*, std::uint32_t) {}

std::uint32_t Now() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint32_t>(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

int Usage() {
    std::fprintf(stderr, "usage: virtual_pointer [abs X Y W H | rel DX DY | click | right | wait MS]...\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "virtual_pointer: no compositor\n");
        return 1;
    }
    wl_registry* registry = wl_display_get_registry(display);
    static const wl_registry_listener listener = {Global, GlobalRemove};
    wl_registry_add_listener(registry, &listener, nullptr);
    wl_display_roundtrip(display);
    if (!manager) {
        std::fprintf(stderr, "virtual_pointer: the compositor has no virtual pointers\n");
        return 1;
    }
    zwlr_virtual_pointer_v1* pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager, seat);
    wl_display_roundtrip(display);
    for (int k = 1; k < argc; ++k) {
        const std::string step = argv[k];
        const auto number = [&](int offset) { return std::atoi(argv[k + offset]); };
        if (step == "abs" && k + 4 < argc) {
            zwlr_virtual_pointer_v1_motion_absolute(pointer, Now(), static_cast<std::uint32_t>(number(1)),
                                                    static_cast<std::uint32_t>(number(2)),
                                                    static_cast<std::uint32_t>(number(3)),
                                                    static_cast<std::uint32_t>(number(4)));
            k += 4;
        } else if (step == "rel" && k + 2 < argc) {
            zwlr_virtual_pointer_v1_motion(pointer, Now(), wl_fixed_from_int(number(1)), wl_fixed_from_int(number(2)));
            k += 2;
        } else if (step == "click" || step == "right") {
            const std::uint32_t button = step == "click" ? BTN_LEFT : BTN_RIGHT;
            zwlr_virtual_pointer_v1_button(pointer, Now(), button, WL_POINTER_BUTTON_STATE_PRESSED);
            zwlr_virtual_pointer_v1_frame(pointer);
            wl_display_roundtrip(display);
            zwlr_virtual_pointer_v1_button(pointer, Now(), button, WL_POINTER_BUTTON_STATE_RELEASED);
        } else if (step == "wait" && k + 1 < argc) {
            wl_display_roundtrip(display);
            usleep(static_cast<useconds_t>(number(1)) * 1000);
            ++k;
            continue;
        } else {
            return Usage();
        }
        zwlr_virtual_pointer_v1_frame(pointer);
        wl_display_roundtrip(display);
    }
    zwlr_virtual_pointer_v1_destroy(pointer);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return 0;
}
