#include "forms/wayland/seat_input.h"

#include <linux/input-event-codes.h>

#include "forms/desktop/key_symbols.h"
#include "forms/messages.h"
#include "forms/wayland/wayland_window.h"

namespace morl {

namespace {

// A point of a surface in the output layout, in pixels of the saver's output.
TPoint LayoutPoint(const WaylandWindow& window, double x, double y) {
    const TPoint corner = window.Origin();
    return TPoint{corner.x + static_cast<std::int32_t>(x * window.Scale()),
                  corner.y + static_cast<std::int32_t>(y * window.Scale())};
}

}  // namespace

SeatInput::SeatInput(Windows windows) : windows_(std::move(windows)) {}

SeatInput::~SeatInput() = default;

void SeatInput::TakeSeat(wl_seat* seat) {
    WaylandSeat::Handler& handler = *this;
    seat_ = std::make_unique<WaylandSeat>(seat, handler);
}

void SeatInput::KeyChanged(wl_surface* focus, std::uint32_t key_symbol, bool down, bool alt_held) {
    // Exclusive keyboard focus may reach us before the surface has it: the saver's window.
    WaylandWindow* window = windows_.of_surface(focus);
    if (!window) window = windows_.saver();
    if (!window) return;
    const KeyMessage key = TranslateKey(key_symbol, down, alt_held);
    window->Post(key.message, key.virtual_key, 1, pointer_.Position());
}

void SeatInput::PointerEntered(wl_surface* surface, std::uint32_t serial, double x, double y) {
    WaylandWindow* window = windows_.of_surface(surface);
    if (!window) return;
    if (windows_.cursor_hidden() && Pointer()) {
        wl_pointer_set_cursor(Pointer(), serial, nullptr, 0, 0);
    }
    last_local_ = {x, y};
    // Arriving is no movement: the first place becomes the reference, later ones are moves
    // (from one output's surface to another's), but for the first after a new layout, which
    // keeps the pointer where GetCursorPos said it was.
    if (!pointer_.Placed() || pointer_rebase_) {
        pointer_rebase_ = false;
        pointer_.PlaceAt(LayoutPoint(*window, x, y));
        return;
    }
    PointerMoved(surface, x, y);
}

void SeatInput::PointerMoved(wl_surface* surface, double x, double y) {
    WaylandWindow* window = windows_.of_surface(surface);
    if (!window) return;
    last_local_ = {x, y};
    if (!pointer_.Placed()) {
        PointerEntered(surface, 0, x, y);
        return;
    }
    pointer_.MoveTo(LayoutPoint(*window, x, y));
    const TPoint position = pointer_.Position();
    const TPoint client{position.x - window->Origin().x, position.y - window->Origin().y};
    window->Post(wm::MouseMove, 0, MakeMouseLParam(client.x, client.y), position);
}

void SeatInput::ButtonChanged(wl_surface* surface, std::uint32_t button, bool down) {
    WaylandWindow* window = windows_.of_surface(surface);
    if (!window) return;
    std::uint32_t message = 0;
    switch (button) {
        case BTN_LEFT: message = down ? wm::LButtonDown : wm::LButtonUp; break;
        case BTN_RIGHT: message = down ? wm::RButtonDown : wm::RButtonUp; break;
        default: return;
    }
    // A click is judged inside the window: it carries its true place there.
    const TPoint client{static_cast<std::int32_t>(last_local_.first * window->Scale()),
                        static_cast<std::int32_t>(last_local_.second * window->Scale())};
    window->Post(message, 0, MakeMouseLParam(client.x, client.y), pointer_.Position());
}

}  // namespace morl
