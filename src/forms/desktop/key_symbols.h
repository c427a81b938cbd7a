#pragma once
#include <cstdint>

namespace morl {

// A key as the framework's messages carry it: the message number (WM_KEYDOWN, or
// WM_SYSKEYDOWN for Alt and F10 and any key pressed with Alt, as Windows reports them) and
// the Windows virtual-key code.
struct KeyMessage {
    std::uint32_t message = 0;
    std::uintptr_t virtual_key = 0;
};

// Translates a key, given by its X key symbol (as X, FLTK's Fl::event_key() and xkbcommon
// name it), going down or up, with Alt held or not. Letters come as their lower-case symbol.
KeyMessage TranslateKey(std::uint32_t key_symbol, bool down, bool alt_held);

// The same for a key given by its Windows virtual-key code (as a browser's key code is).
KeyMessage KeyMessageFor(std::uintptr_t virtual_key, bool down, bool alt_held);

}  // namespace morl
