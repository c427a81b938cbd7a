/*
 * Translates an FLTK key code into the Windows virtual key number and key message that forms
 * expect. TranslateKey looks the number up in VirtualKey, then chooses between the ordinary and
 * the system message from that number and the state of Alt. A key without a number still produces
 * a message, with virtual key 0.
 */
#include "forms/x11/key_messages.h"

#include <FL/Enumerations.H>

#include "forms/messages.h"

namespace morl {

namespace {

std::uintptr_t VirtualKey(int key) {
    // Letters take their upper case code: 'a' gives 0x41.
    if (key >= 'a' && key <= 'z') return static_cast<std::uintptr_t>(key - 'a' + 'A');
    if ((key >= '0' && key <= '9') || key == ' ') return static_cast<std::uintptr_t>(key);
    // F1 maps to 0x70 and F10 to 0x79, the value TranslateKey tests for.
    if (key >= FL_F + 1 && key <= FL_F + 24) return static_cast<std::uintptr_t>(0x70 + key - FL_F - 1);
    switch (key) {
        case FL_BackSpace: return 0x08;
        case FL_Tab: return 0x09;
        case FL_Enter: case FL_KP_Enter: return 0x0D;
        case FL_Shift_L: case FL_Shift_R: return 0x10;
        case FL_Control_L: case FL_Control_R: return 0x11;
        case FL_Alt_L: case FL_Alt_R: return 0x12;
        case FL_Pause: return 0x13;
        case FL_Caps_Lock: return 0x14;
        case FL_Escape: return 0x1B;
        case FL_Page_Up: return 0x21;
        case FL_Page_Down: return 0x22;
        case FL_End: return 0x23;
        case FL_Home: return 0x24;
        case FL_Left: return 0x25;
        case FL_Up: return 0x26;
        case FL_Right: return 0x27;
        case FL_Down: return 0x28;
        case FL_Print: return 0x2C;
        case FL_Insert: return 0x2D;
        case FL_Delete: return 0x2E;
        case FL_Meta_L: return 0x5B;
        case FL_Meta_R: return 0x5C;
        case FL_Menu: return 0x5D;
        default: return 0;  // a key Windows has no code for here: still a key
    }
}

}  // namespace

KeyMessage TranslateKey(int fltk_key, bool down, bool alt_held) {
    const std::uintptr_t virtual_key = VirtualKey(fltk_key);
    // Alt is recognised by its own code, so its release is a SysKeyUp even when alt_held is
    // already false.
    const bool system = virtual_key == 0x12 || virtual_key == 0x79 || alt_held;  // Alt, F10, Alt+key
    KeyMessage key;
    key.virtual_key = virtual_key;
    if (down) key.message = system ? wm::SysKeyDown : wm::KeyDown;
    else key.message = system ? wm::SysKeyUp : wm::KeyUp;
    return key;
}

}  // namespace morl
