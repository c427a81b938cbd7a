#include "forms/wayland/user_focus.h"

namespace morl {

void UserFocus::KeyboardFocusChanged(wl_surface* focus) {
    // The keyboard leaving a surface of ours that is gone already (a cover whose output went:
    // the compositor closed it and we destroyed it before the leave came) is no turning away of
    // the user's. The keyboard was not taken from us: it is taken up again where it next enters.
    const bool left_a_closed_surface = !focus && keyboard_surface_ && !ours_(keyboard_surface_);
    keyboard_surface_ = focus;
    keyboard_ours_ = ours_(focus);
    if (left_a_closed_surface) keyboard_was_ours_ = false;
}

void UserFocus::WindowActivated(const WaylandWindow& window, bool activated) {
    if (activated) activated_.insert(&window);
    else activated_.erase(&window);
}

void UserFocus::WindowGone(const WaylandWindow& window) {
    if (activated_.erase(&window) > 0 && activated_.empty()) activation_was_ours_ = false;
}

bool UserFocus::TakeTurningAway() {
    const bool keyboard_left = keyboard_was_ours_ && !keyboard_ours_;
    const bool activation_left = activation_was_ours_ && activated_.empty();
    keyboard_was_ours_ = keyboard_ours_;
    activation_was_ours_ = !activated_.empty();
    return keyboard_left || activation_left;
}

}  // namespace morl
