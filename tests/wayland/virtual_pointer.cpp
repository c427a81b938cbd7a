// Moves and clicks a pointer of its own on a wlroots compositor, for the end-to-end checks:
//   virtual_pointer STEP...
//   virtual_pointer -            (steps from standard input, a line at a time)
// where a step is "abs X Y W H" (to X/W, Y/H of the output layout), "rel DX DY", "click"
// (the left button pressed and released), "press" and "release" (the left button alone),
// "right" (a click of the right button) or "wait MS". The pointer lives for the whole run: a
// compositor's seat gains a pointer when it appears. Read from standard input, each line is
// answered "ok" once the compositor has had its events (or "error: ..." for a step it does not
// know), and the pointer lives until the input ends: a driver keeps one pointer for a session.
#include <linux/input-event-codes.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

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

const char* const kUsage =
    "usage: virtual_pointer [abs X Y W H | rel DX DY | click | press | release | right | wait MS]... | -\n";

class Pointer {
public:
    Pointer(wl_display* display, zwlr_virtual_pointer_v1* pointer) : display_(display), pointer_(pointer) {}

    // Performs the steps from words[k] on; false for a step it does not know (or too few numbers).
    bool Run(const std::vector<std::string>& words) {
        for (std::size_t k = 0; k < words.size(); ++k) {
            const std::string& step = words[k];
            const auto number = [&](std::size_t offset) { return std::atoi(words[k + offset].c_str()); };
            if (step == "abs" && k + 4 < words.size()) {
                zwlr_virtual_pointer_v1_motion_absolute(pointer_, Now(), static_cast<std::uint32_t>(number(1)),
                                                        static_cast<std::uint32_t>(number(2)),
                                                        static_cast<std::uint32_t>(number(3)),
                                                        static_cast<std::uint32_t>(number(4)));
                k += 4;
            } else if (step == "rel" && k + 2 < words.size()) {
                zwlr_virtual_pointer_v1_motion(pointer_, Now(), wl_fixed_from_int(number(1)),
                                               wl_fixed_from_int(number(2)));
                k += 2;
            } else if (step == "click" || step == "right") {
                const std::uint32_t button = step == "click" ? BTN_LEFT : BTN_RIGHT;
                Button(button, WL_POINTER_BUTTON_STATE_PRESSED);
                zwlr_virtual_pointer_v1_frame(pointer_);
                wl_display_roundtrip(display_);
                Button(button, WL_POINTER_BUTTON_STATE_RELEASED);
            } else if (step == "press" || step == "release") {
                Button(BTN_LEFT, step == "press" ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
            } else if (step == "wait" && k + 1 < words.size()) {
                wl_display_roundtrip(display_);
                usleep(static_cast<useconds_t>(number(1)) * 1000);
                ++k;
                continue;
            } else {
                return false;
            }
            zwlr_virtual_pointer_v1_frame(pointer_);
            wl_display_roundtrip(display_);
        }
        return true;
    }

private:
    void Button(std::uint32_t button, wl_pointer_button_state state) {
        zwlr_virtual_pointer_v1_button(pointer_, Now(), button, state);
    }

    wl_display* display_;
    zwlr_virtual_pointer_v1* pointer_;
};

// Steps a line at a time until the input ends, each line answered on standard output.
int RunFromInput(Pointer& pointer) {
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream split(line);
        std::vector<std::string> words;
        for (std::string word; split >> word;) words.push_back(word);
        if (pointer.Run(words)) {
            std::printf("ok\n");
        } else {
            std::printf("error: %s", kUsage);
        }
        std::fflush(stdout);
    }
    return 0;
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
    zwlr_virtual_pointer_v1* device = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager, seat);
    wl_display_roundtrip(display);
    Pointer pointer(display, device);
    int code = 0;
    if (argc == 2 && std::strcmp(argv[1], "-") == 0) {
        code = RunFromInput(pointer);
    } else if (!pointer.Run(std::vector<std::string>(argv + 1, argv + argc))) {
        std::fputs(kUsage, stderr);
        code = 2;
    }
    zwlr_virtual_pointer_v1_destroy(device);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return code;
}
