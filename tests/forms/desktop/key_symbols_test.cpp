// Keys as the desktops name them (X key symbols, shared by FLTK and xkbcommon), turned into
// the Windows messages and virtual-key codes the saver's filter reads.
#include <gtest/gtest.h>

#include "forms/desktop/key_symbols.h"
#include "forms/messages.h"

namespace morl {
namespace {

TEST(KeySymbols, AltAndF10AreSystemKeysAndTheRestOrdinary) {
    struct Case {
        std::uint32_t key_symbol;
        bool alt;
        std::uint32_t message;
        std::uintptr_t virtual_key;
    };
    const Case cases[] = {
        {'a', false, wm::KeyDown, 'A'},          {'z', false, wm::KeyDown, 'Z'},
        {'7', false, wm::KeyDown, '7'},          {' ', false, wm::KeyDown, 0x20},
        {0xff1b, false, wm::KeyDown, 0x1B},      // Escape
        {0xff0d, false, wm::KeyDown, 0x0D},      // Return
        {0xff8d, false, wm::KeyDown, 0x0D},      // keypad Enter
        {0xffe1, false, wm::KeyDown, 0x10},      // left Shift
        {0xffe4, false, wm::KeyDown, 0x11},      // right Control
        {0xff51, false, wm::KeyDown, 0x25},      // Left
        {0xffff, false, wm::KeyDown, 0x2E},      // Delete
        {0xffbe, false, wm::KeyDown, 0x70},      // F1
        {0xffd5, false, wm::KeyDown, 0x87},      // F24
        {0xffc7, false, wm::SysKeyDown, 0x79},   // F10
        {0xffe9, false, wm::SysKeyDown, 0x12},   // left Alt
        {'x', true, wm::SysKeyDown, 'X'},
        {0x1008ff11, false, wm::KeyDown, 0},     // a volume key: still a key, with no code
    };
    for (const Case& c : cases) {
        const KeyMessage down = TranslateKey(c.key_symbol, true, c.alt);
        EXPECT_EQ(down.message, c.message) << std::hex << c.key_symbol;
        EXPECT_EQ(down.virtual_key, c.virtual_key) << std::hex << c.key_symbol;
        EXPECT_EQ(TranslateKey(c.key_symbol, false, c.alt).message, c.message + 1) << std::hex << c.key_symbol;
    }
}

}  // namespace
}  // namespace morl
