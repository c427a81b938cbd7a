#pragma once
#include <wayland-client.h>

#include <cstdint>

struct xkb_context;
struct xkb_keymap;
struct xkb_state;

namespace morl {

// The keyboard and the pointer of a seat, taken up (and let go) as the seat says it has them,
// reported in the terms the platform needs: keys by their unshifted key symbol, pointer
// positions in the coordinates of the surface they are on.
class WaylandSeat {
public:
    class Handler {
    public:
        virtual ~Handler() = default;
        virtual void KeyChanged(wl_surface* focus, std::uint32_t key_symbol, bool down, bool alt_held) = 0;
        // The keyboard entered a surface, or left (nullptr).
        virtual void KeyboardFocusChanged(wl_surface* focus) = 0;
        // The pointer arrived on a surface (with the serial to set its cursor with), moved, or
        // a button changed; positions in the surface's coordinates.
        virtual void PointerEntered(wl_surface* surface, std::uint32_t serial, double x, double y) = 0;
        virtual void PointerMoved(wl_surface* surface, double x, double y) = 0;
        virtual void ButtonChanged(wl_surface* surface, std::uint32_t button, bool down) = 0;
    };

    WaylandSeat(wl_seat* seat, Handler& handler);
    ~WaylandSeat();
    WaylandSeat(const WaylandSeat&) = delete;
    WaylandSeat& operator=(const WaylandSeat&) = delete;

    wl_seat* Seat() const { return seat_; }
    wl_pointer* Pointer() const { return pointer_; }

private:
    static void Capabilities(void* data, wl_seat* seat, std::uint32_t capabilities);
    static void Name(void*, wl_seat*, const char*) {}
    static void Keymap(void* data, wl_keyboard*, std::uint32_t format, int fd, std::uint32_t size);
    static void KeyboardEnter(void* data, wl_keyboard*, std::uint32_t, wl_surface* surface, wl_array*);
    static void KeyboardLeave(void* data, wl_keyboard*, std::uint32_t, wl_surface*);
    static void Key(void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t key, std::uint32_t state);
    static void Modifiers(void* data, wl_keyboard*, std::uint32_t, std::uint32_t depressed, std::uint32_t latched,
                          std::uint32_t locked, std::uint32_t group);
    static void RepeatInfo(void*, wl_keyboard*, std::int32_t, std::int32_t) {}
    static void PointerEnter(void* data, wl_pointer*, std::uint32_t serial, wl_surface* surface, wl_fixed_t x,
                             wl_fixed_t y);
    static void PointerLeave(void* data, wl_pointer*, std::uint32_t, wl_surface*);
    static void PointerMotion(void* data, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y);
    static void PointerButton(void* data, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t button,
                              std::uint32_t state);
    void DropKeyboard();
    void DropPointer();

    wl_seat* seat_;
    Handler& handler_;
    wl_keyboard* keyboard_ = nullptr;
    wl_pointer* pointer_ = nullptr;
    wl_surface* keyboard_focus_ = nullptr;
    wl_surface* pointer_focus_ = nullptr;
    xkb_context* xkb_ = nullptr;
    xkb_keymap* keymap_ = nullptr;
    xkb_state* state_ = nullptr;
};

}  // namespace morl
