#include "forms/desktop/key_symbols.h"

#include "forms/messages.h"

namespace morl {

namespace {

// The X key symbols of the keys that Windows gives codes of their own (X11's keysymdef.h;
// FLTK's key numbers and xkbcommon's XKB_KEY_ values are the same).
namespace keysym {
constexpr std::uint32_t BackSpace = 0xff08;
constexpr std::uint32_t Tab = 0xff09;
constexpr std::uint32_t Return = 0xff0d;
constexpr std::uint32_t Pause = 0xff13;
constexpr std::uint32_t Escape = 0xff1b;
constexpr std::uint32_t Home = 0xff50;
constexpr std::uint32_t Left = 0xff51;
constexpr std::uint32_t Up = 0xff52;
constexpr std::uint32_t Right = 0xff53;
constexpr std::uint32_t Down = 0xff54;
constexpr std::uint32_t Page_Up = 0xff55;
constexpr std::uint32_t Page_Down = 0xff56;
constexpr std::uint32_t End = 0xff57;
constexpr std::uint32_t Print = 0xff61;
constexpr std::uint32_t Insert = 0xff63;
constexpr std::uint32_t Menu = 0xff67;
constexpr std::uint32_t KP_Enter = 0xff8d;
constexpr std::uint32_t F1 = 0xffbe;
constexpr std::uint32_t F24 = 0xffd5;
constexpr std::uint32_t Shift_L = 0xffe1;
constexpr std::uint32_t Shift_R = 0xffe2;
constexpr std::uint32_t Control_L = 0xffe3;
constexpr std::uint32_t Control_R = 0xffe4;
constexpr std::uint32_t Caps_Lock = 0xffe5;
constexpr std::uint32_t Meta_L = 0xffe7;
constexpr std::uint32_t Meta_R = 0xffe8;
constexpr std::uint32_t Alt_L = 0xffe9;
constexpr std::uint32_t Alt_R = 0xffea;
constexpr std::uint32_t Delete = 0xffff;
}  // namespace keysym

std::uintptr_t VirtualKey(std::uint32_t key) {
    if (key >= 'a' && key <= 'z') return key - 'a' + 'A';
    if ((key >= '0' && key <= '9') || key == ' ') return key;
    if (key >= keysym::F1 && key <= keysym::F24) return 0x70 + key - keysym::F1;
    switch (key) {
        case keysym::BackSpace: return 0x08;
        case keysym::Tab: return 0x09;
        case keysym::Return: case keysym::KP_Enter: return 0x0D;
        case keysym::Shift_L: case keysym::Shift_R: return 0x10;
        case keysym::Control_L: case keysym::Control_R: return 0x11;
        case keysym::Alt_L: case keysym::Alt_R: return 0x12;
        case keysym::Pause: return 0x13;
        case keysym::Caps_Lock: return 0x14;
        case keysym::Escape: return 0x1B;
        case keysym::Page_Up: return 0x21;
        case keysym::Page_Down: return 0x22;
        case keysym::End: return 0x23;
        case keysym::Home: return 0x24;
        case keysym::Left: return 0x25;
        case keysym::Up: return 0x26;
        case keysym::Right: return 0x27;
        case keysym::Down: return 0x28;
        case keysym::Print: return 0x2C;
        case keysym::Insert: return 0x2D;
        case keysym::Delete: return 0x2E;
        case keysym::Meta_L: return 0x5B;
        case keysym::Meta_R: return 0x5C;
        case keysym::Menu: return 0x5D;
        default: return 0;  // a key Windows has no code for here: still a key
    }
}

}  // namespace

KeyMessage TranslateKey(std::uint32_t key_symbol, bool down, bool alt_held) {
    return KeyMessageFor(VirtualKey(key_symbol), down, alt_held);
}

KeyMessage KeyMessageFor(std::uintptr_t virtual_key, bool down, bool alt_held) {
    const bool system = virtual_key == 0x12 || virtual_key == 0x79 || alt_held;  // Alt, F10, Alt+key
    KeyMessage key;
    key.virtual_key = virtual_key;
    if (down) key.message = system ? wm::SysKeyDown : wm::KeyDown;
    else key.message = system ? wm::SysKeyUp : wm::KeyUp;
    return key;
}

}  // namespace morl
