#include "forms/wayland/wayland_seat.h"

#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>
#include <xkbcommon/xkbcommon.h>

namespace morl {

namespace {

void Axis(void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {}

}  // namespace

WaylandSeat::WaylandSeat(wl_seat* seat, Handler& handler)
    : seat_(seat), handler_(handler), xkb_(xkb_context_new(XKB_CONTEXT_NO_FLAGS)) {
    static const wl_seat_listener listener = {Capabilities, Name};
    wl_seat_add_listener(seat_, &listener, this);
}

WaylandSeat::~WaylandSeat() {
    DropKeyboard();
    DropPointer();
    if (xkb_) xkb_context_unref(xkb_);
    if (wl_seat_get_version(seat_) >= 5) wl_seat_release(seat_);
    else wl_seat_destroy(seat_);
}

void WaylandSeat::Capabilities(void* data, wl_seat* seat, std::uint32_t capabilities) {
    auto* self = static_cast<WaylandSeat*>(data);
    // A keyboard or pointer may come and go while the saver runs (a device plugged in): each
    // is taken up when it comes, and its first enter is no input.
    if ((capabilities & WL_SEAT_CAPABILITY_KEYBOARD) && !self->keyboard_) {
        static const wl_keyboard_listener listener = {Keymap, KeyboardEnter, KeyboardLeave, Key, Modifiers, RepeatInfo};
        self->keyboard_ = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(self->keyboard_, &listener, self);
    } else if (!(capabilities & WL_SEAT_CAPABILITY_KEYBOARD)) {
        self->DropKeyboard();
    }
    if ((capabilities & WL_SEAT_CAPABILITY_POINTER) && !self->pointer_) {
        // Version 4 of the seat sends none of the later pointer events (frames, axis details), so
        // they stay null, however many a newer libwayland declares.
        static const wl_pointer_listener listener = [] {
            wl_pointer_listener events{};
            events.enter = PointerEnter;
            events.leave = PointerLeave;
            events.motion = PointerMotion;
            events.button = PointerButton;
            events.axis = Axis;
            return events;
        }();
        self->pointer_ = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(self->pointer_, &listener, self);
    } else if (!(capabilities & WL_SEAT_CAPABILITY_POINTER)) {
        self->DropPointer();
    }
}

namespace {

// Lets go of an input device: with the request that tells the compositor where it knows it
// (version 3), else by destroying our side only.
template <typename Device>
void LetGo(Device*& device, std::uint32_t (*version)(Device*), void (*release)(Device*), void (*destroy)(Device*)) {
    if (device) {
        if (version(device) >= 3) release(device);
        else destroy(device);
    }
    device = nullptr;
}

}  // namespace

void WaylandSeat::DropKeyboard() {
    LetGo(keyboard_, wl_keyboard_get_version, wl_keyboard_release, wl_keyboard_destroy);
    keyboard_focus_ = nullptr;
    if (state_) xkb_state_unref(state_);
    if (keymap_) xkb_keymap_unref(keymap_);
    state_ = nullptr;
    keymap_ = nullptr;
}

void WaylandSeat::DropPointer() {
    LetGo(pointer_, wl_pointer_get_version, wl_pointer_release, wl_pointer_destroy);
    pointer_focus_ = nullptr;
}

void WaylandSeat::Keymap(void* data, wl_keyboard*, std::uint32_t format, int fd, std::uint32_t size) {
    auto* self = static_cast<WaylandSeat*>(data);
    if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 || !self->xkb_) {
        close(fd);
        return;
    }
    void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);
    if (text == MAP_FAILED) return;
    xkb_keymap* keymap = xkb_keymap_new_from_string(self->xkb_, static_cast<const char*>(text),
                                                    XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
    munmap(text, size);
    if (!keymap) return;
    if (self->state_) xkb_state_unref(self->state_);
    if (self->keymap_) xkb_keymap_unref(self->keymap_);
    self->keymap_ = keymap;
    self->state_ = xkb_state_new(keymap);
}

// Keys already held as the keyboard arrives are not pressed now: they do not count.
void WaylandSeat::KeyboardEnter(void* data, wl_keyboard*, std::uint32_t, wl_surface* surface, wl_array*) {
    auto* self = static_cast<WaylandSeat*>(data);
    self->keyboard_focus_ = surface;
    self->handler_.KeyboardFocusChanged(surface);
}

void WaylandSeat::KeyboardLeave(void* data, wl_keyboard*, std::uint32_t, wl_surface*) {
    auto* self = static_cast<WaylandSeat*>(data);
    self->keyboard_focus_ = nullptr;
    self->handler_.KeyboardFocusChanged(nullptr);
}

void WaylandSeat::Key(void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t key, std::uint32_t state) {
    auto* self = static_cast<WaylandSeat*>(data);
    // The key's symbol on its first level, as X reports a key's own symbol: 'q', not 'Q'.
    std::uint32_t symbol = 0;
    if (self->keymap_) {
        const xkb_keysym_t* symbols = nullptr;
        const xkb_keycode_t code = key + 8;  // evdev numbers to xkb's
        const xkb_layout_index_t layout = self->state_ ? xkb_state_key_get_layout(self->state_, code) : 0;
        if (xkb_keymap_key_get_syms_by_level(self->keymap_, code, layout == XKB_LAYOUT_INVALID ? 0 : layout, 0,
                                             &symbols) > 0) {
            symbol = symbols[0];
        }
    }
    const bool alt = self->state_ && xkb_state_mod_name_is_active(self->state_, XKB_MOD_NAME_ALT,
                                                                  XKB_STATE_MODS_EFFECTIVE) > 0;
    self->handler_.KeyChanged(self->keyboard_focus_, symbol, state == WL_KEYBOARD_KEY_STATE_PRESSED, alt);
}

void WaylandSeat::Modifiers(void* data, wl_keyboard*, std::uint32_t, std::uint32_t depressed, std::uint32_t latched,
                            std::uint32_t locked, std::uint32_t group) {
    auto* self = static_cast<WaylandSeat*>(data);
    if (self->state_) xkb_state_update_mask(self->state_, depressed, latched, locked, 0, 0, group);
}

void WaylandSeat::PointerEnter(void* data, wl_pointer*, std::uint32_t serial, wl_surface* surface, wl_fixed_t x,
                               wl_fixed_t y) {
    auto* self = static_cast<WaylandSeat*>(data);
    self->pointer_focus_ = surface;
    self->handler_.PointerEntered(surface, serial, wl_fixed_to_double(x), wl_fixed_to_double(y));
}

void WaylandSeat::PointerLeave(void* data, wl_pointer*, std::uint32_t, wl_surface*) {
    static_cast<WaylandSeat*>(data)->pointer_focus_ = nullptr;
}

void WaylandSeat::PointerMotion(void* data, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y) {
    auto* self = static_cast<WaylandSeat*>(data);
    if (self->pointer_focus_) {
        self->handler_.PointerMoved(self->pointer_focus_, wl_fixed_to_double(x), wl_fixed_to_double(y));
    }
}

void WaylandSeat::PointerButton(void* data, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t button,
                                std::uint32_t state) {
    auto* self = static_cast<WaylandSeat*>(data);
    if (self->pointer_focus_) {
        self->handler_.ButtonChanged(self->pointer_focus_, button, state == WL_POINTER_BUTTON_STATE_PRESSED);
    }
}

}  // namespace morl
