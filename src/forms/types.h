#pragma once
#include <cstdint>

namespace morl {

// A colour as the framework stores it: 0x00BBGGRR for plain colours, or a system colour
// (high byte 0x80, low byte the system colour index) that the backend resolves.
using TColor = std::uint32_t;

constexpr TColor RgbColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return static_cast<TColor>(red) | (static_cast<TColor>(green) << 8) | (static_cast<TColor>(blue) << 16);
}
constexpr std::uint8_t RedOf(TColor color) { return static_cast<std::uint8_t>(color & 0xFF); }
constexpr std::uint8_t GreenOf(TColor color) { return static_cast<std::uint8_t>((color >> 8) & 0xFF); }
constexpr std::uint8_t BlueOf(TColor color) { return static_cast<std::uint8_t>((color >> 16) & 0xFF); }
constexpr bool IsSystemColor(TColor color) { return (color & 0xFF000000u) == 0x80000000u; }

constexpr TColor clBlack = RgbColor(0, 0, 0);
constexpr TColor clWhite = RgbColor(255, 255, 255);
constexpr TColor clBtnFace = 0x8000000Fu;  // the system's button-face colour (index 15)

// A colour as the default colours of a current Windows desktop give it, for backends whose
// system has no colour scheme of the same kind (the stills and the Linux desktop).
constexpr TColor WindowsDefaultColorToRGB(TColor color) {
    if (!IsSystemColor(color)) return color;
    switch (color & 0xFF) {
        case 15: return RgbColor(240, 240, 240);  // button face
        case 5: return RgbColor(255, 255, 255);   // window
        case 8: return RgbColor(0, 0, 0);         // window text
        default: return RgbColor(240, 240, 240);
    }
}

struct TPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TRect {
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Right = 0;
    std::int32_t Bottom = 0;
    friend bool operator==(const TRect&, const TRect&) = default;
    bool Contains(TPoint p) const { return p.x >= Left && p.x < Right && p.y >= Top && p.y < Bottom; }
};

// One monitor of the virtual screen: its rectangle in virtual-screen coordinates (the primary
// monitor's top-left corner is (0, 0)) and whether it is the primary one.
struct TMonitor {
    TRect BoundsRect;
    bool Primary = false;
    std::int32_t Left() const { return BoundsRect.Left; }
    std::int32_t Top() const { return BoundsRect.Top; }
    std::int32_t Width() const { return BoundsRect.Right - BoundsRect.Left; }
    std::int32_t Height() const { return BoundsRect.Bottom - BoundsRect.Top; }
    friend bool operator==(const TMonitor&, const TMonitor&) = default;
};

// Opaque native window identity; the offscreen backend numbers its windows, Win32 stores HWNDs.
using WindowHandle = std::uintptr_t;

}  // namespace morl
