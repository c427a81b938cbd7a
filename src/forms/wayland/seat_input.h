#pragma once
#include <wayland-client.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "forms/desktop/pointer_reference.h"
#include "forms/wayland/wayland_seat.h"

namespace morl {

class WaylandWindow;

// The seat's input as the framework's messages: keys to the window with the keyboard (or the
// saver's), the pointer's moves and clicks to the window under it, at places on the
// framework's screen.
class SeatInput : private WaylandSeat::Handler {
public:
    // What the input asks of the windows' owner.
    struct Windows {
        std::function<WaylandWindow*(wl_surface*)> of_surface;  // nullptr: none of ours
        std::function<WaylandWindow*()> saver;                  // the saver's window, if shown
        std::function<bool()> cursor_hidden;
        std::function<void(wl_surface*)> keyboard_focus_changed;
    };

    explicit SeatInput(Windows windows);
    ~SeatInput() override;
    SeatInput(const SeatInput&) = delete;
    SeatInput& operator=(const SeatInput&) = delete;

    // Takes the seat bound from the registry (it then owns it).
    void TakeSeat(wl_seat* seat);
    bool HasSeat() const { return seat_ != nullptr; }
    // Before the connection closes.
    void LetGoOfSeat() { seat_.reset(); }
    wl_pointer* Pointer() const { return seat_ ? seat_->Pointer() : nullptr; }
    bool PointerPlaced() const { return pointer_.Placed(); }
    TPoint PointerPosition() const { return pointer_.Position(); }
    // See WaylandPlatform::RebasePointer.
    void RebasePointer() { pointer_rebase_ = true; }

private:
    // WaylandSeat::Handler.
    void KeyChanged(wl_surface* focus, std::uint32_t key_symbol, bool down, bool alt_held) override;
    void KeyboardFocusChanged(wl_surface* focus) override { windows_.keyboard_focus_changed(focus); }
    void PointerEntered(wl_surface* surface, std::uint32_t serial, double x, double y) override;
    void PointerMoved(wl_surface* surface, double x, double y) override;
    void ButtonChanged(wl_surface* surface, std::uint32_t button, bool down) override;

    Windows windows_;
    std::unique_ptr<WaylandSeat> seat_;
    // Wayland tells the pointer's place only on our surfaces, and only once it moves there.
    PointerReference pointer_;
    std::pair<double, double> last_local_{0, 0};  // the pointer's place on its surface
    bool pointer_rebase_ = false;  // a window was laid out anew since the pointer last entered
};

}  // namespace morl
