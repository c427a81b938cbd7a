#pragma once
#include <wayland-client.h>

#include <functional>
#include <set>

namespace morl {

class WaylandWindow;

// Which of our windows the user is with: the keyboard's focus and the activated toplevels.
// The user turned away when either went from our windows to something else (the overview,
// another window raised, a lock); passing between two of our windows is no such thing, and a
// compositor without a keyboard, or without activation, never takes away what it never gave.
class UserFocus {
public:
    // ours: whether a surface is one of our windows'.
    explicit UserFocus(std::function<bool(wl_surface*)> ours) : ours_(std::move(ours)) {}

    // The keyboard entered this surface, or left (nullptr).
    void KeyboardFocusChanged(wl_surface* focus);
    // A toplevel of ours was activated by the compositor, or lost that state.
    void WindowActivated(const WaylandWindow& window, bool activated);
    // A window's surfaces went: what it held is no longer taken from us by the user.
    void WindowGone(const WaylandWindow& window);
    // Once the events at hand are handled: whether the user turned away since the last time.
    bool TakeTurningAway();

private:
    std::function<bool(wl_surface*)> ours_;
    bool keyboard_ours_ = false;
    bool keyboard_was_ours_ = false;
    wl_surface* keyboard_surface_ = nullptr;  // where the keyboard last entered; only compared
    std::set<const WaylandWindow*> activated_;
    bool activation_was_ours_ = false;
};

}  // namespace morl
