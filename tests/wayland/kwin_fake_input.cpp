// Input for the end-to-end checks on KWin, which offers no virtual keyboard or pointer of the
// wlroots kind but its own org_kde_kwin_fake_input (to clients of its own user, with
// KWIN_WAYLAND_NO_PERMISSION_CHECKS=1):
//   kwin_fake_input STEP...
//   kwin_fake_input -            (steps from standard input, a line at a time)
// where a step is "abs X Y" (to X, Y of the whole screen), "rel DX DY", "click", "press",
// "release" (the left button) or "key CODE" (an evdev key code pressed and released). Read
// from standard input, each line is answered "ok" once KWin has had its events, or "error: ..."
// for a step it does not know. KWin's pointer exists only while such a client is connected:
// a driver keeps one for the whole run.
#include <linux/input-event-codes.h>
#include <wayland-client.h>

#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "fake-input-client-protocol.h"

namespace {

// Motion in absolute coordinates came with version 3, keys with version 4.
constexpr std::uint32_t kVersion = 4;

org_kde_kwin_fake_input* fake_input = nullptr;
std::uint32_t offered_version = 0;

void Global(void*, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version) {
    if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && !fake_input) {
        offered_version = version;
        const std::uint32_t bound = version < kVersion ? version : kVersion;
        fake_input = static_cast<org_kde_kwin_fake_input*>(
            wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, bound));
    }
}

void GlobalRemove(void*, wl_registry*, std::uint32_t) {}

const char* const kUsage = "usage: kwin_fake_input [abs X Y | rel DX DY | click | press | release | key CODE]... | -\n";

// Performs the steps; false for a step it does not know (or too few numbers).
bool Run(wl_display* display, const std::vector<std::string>& words) {
    for (std::size_t k = 0; k < words.size(); ++k) {
        const std::string& step = words[k];
        const auto number = [&](std::size_t offset) { return std::atoi(words[k + offset].c_str()); };
        if (step == "abs" && k + 2 < words.size()) {
            org_kde_kwin_fake_input_pointer_motion_absolute(fake_input, wl_fixed_from_int(number(1)),
                                                            wl_fixed_from_int(number(2)));
            k += 2;
        } else if (step == "rel" && k + 2 < words.size()) {
            org_kde_kwin_fake_input_pointer_motion(fake_input, wl_fixed_from_int(number(1)),
                                                   wl_fixed_from_int(number(2)));
            k += 2;
        } else if (step == "click") {
            org_kde_kwin_fake_input_button(fake_input, BTN_LEFT, WL_POINTER_BUTTON_STATE_PRESSED);
            wl_display_roundtrip(display);
            org_kde_kwin_fake_input_button(fake_input, BTN_LEFT, WL_POINTER_BUTTON_STATE_RELEASED);
        } else if (step == "press" || step == "release") {
            org_kde_kwin_fake_input_button(
                fake_input, BTN_LEFT, step == "press" ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
        } else if (step == "key" && k + 1 < words.size()) {
            const auto code = static_cast<std::uint32_t>(number(1));
            org_kde_kwin_fake_input_keyboard_key(fake_input, code, WL_KEYBOARD_KEY_STATE_PRESSED);
            wl_display_roundtrip(display);
            org_kde_kwin_fake_input_keyboard_key(fake_input, code, WL_KEYBOARD_KEY_STATE_RELEASED);
            ++k;
        } else {
            return false;
        }
        wl_display_roundtrip(display);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "kwin_fake_input: no compositor\n");
        return 1;
    }
    wl_registry* registry = wl_display_get_registry(display);
    static const wl_registry_listener listener = {Global, GlobalRemove};
    wl_registry_add_listener(registry, &listener, nullptr);
    wl_display_roundtrip(display);
    if (!fake_input) {
        std::fprintf(stderr, "kwin_fake_input: the compositor offers no fake input (KWin offers it with "
                             "KWIN_WAYLAND_NO_PERMISSION_CHECKS=1, to its own user)\n");
        return 1;
    }
    if (offered_version < kVersion) {
        std::fprintf(stderr, "kwin_fake_input: fake input version %u has no keys\n", offered_version);
        return 1;
    }
    org_kde_kwin_fake_input_authenticate(fake_input, "morl end-to-end checks", "input for the checks");
    wl_display_roundtrip(display);
    int code = 0;
    if (argc == 2 && std::strcmp(argv[1], "-") == 0) {
        std::string line;
        while (std::getline(std::cin, line)) {
            std::istringstream split(line);
            std::vector<std::string> words;
            for (std::string word; split >> word;) words.push_back(word);
            if (Run(display, words)) {
                std::printf("ok\n");
            } else {
                std::printf("error: %s", kUsage);
            }
            std::fflush(stdout);
        }
    } else if (!Run(display, std::vector<std::string>(argv + 1, argv + argc))) {
        std::fputs(kUsage, stderr);
        code = 2;
    }
    org_kde_kwin_fake_input_destroy(fake_input);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return code;
}
