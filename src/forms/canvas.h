#pragma once
#include <cstdint>
#include <string>

#include "forms/bitmap.h"
#include "forms/types.h"

namespace morl {

enum class TBrushStyle { bsSolid, bsClear };

struct TPen {
    TColor Color = clBlack;
    std::int32_t Width = 1;
};

struct TBrush {
    TColor Color = clWhite;
    TBrushStyle Style = TBrushStyle::bsSolid;
};

struct TFontStyles {
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    friend bool operator==(const TFontStyles&, const TFontStyles&) = default;
};

struct TFont {
    std::string Name = "MS Sans Serif";
    std::int32_t Size = 8;  // points; the backend turns them into pixels at its dots per inch
    TFontStyles Style;
    TColor Color = clBlack;
    // When non-zero, the character height in pixels; it takes precedence over Size.
    std::int32_t PixelHeight = 0;
};

// The drawing primitives a backend supplies for a window's client area (or any surface).
// The canvas passes its current pen, brush and font with each call.
class CanvasDevice {
public:
    virtual ~CanvasDevice() = default;
    virtual void Draw(std::int32_t x, std::int32_t y, const TBitmap& bitmap) = 0;
    virtual void Ellipse(const TRect& rect, const TPen& pen, const TBrush& brush) = 0;
    virtual void TextOut(std::int32_t x, std::int32_t y, const std::string& text, const TFont& font,
                         const TBrush& brush) = 0;
    virtual void FillRect(const TRect& rect, TColor color) = 0;
    virtual TPoint TextExtent(const std::string& text, const TFont& font) = 0;
    // Text drawn like TextOut but clipped to a rectangle.
    virtual void TextRect(const TRect& clip, std::int32_t x, std::int32_t y, const std::string& text,
                          const TFont& font, const TBrush& brush) = 0;
};

// A drawing surface with its pen, brush and font, as the handlers see it. Drawing on a canvas
// that has no device yet (its window is not created) does nothing.
class TCanvas {
public:
    TPen Pen;
    TBrush Brush;
    TFont Font;

    void Draw(std::int32_t x, std::int32_t y, const TBitmap& bitmap) {
        if (device_) device_->Draw(x, y, bitmap);
    }
    void Ellipse(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
        if (device_) device_->Ellipse(TRect{left, top, right, bottom}, Pen, Brush);
    }
    void TextOut(std::int32_t x, std::int32_t y, const std::string& text) {
        if (device_) device_->TextOut(x, y, text, Font, Brush);
    }
    void TextRect(const TRect& clip, std::int32_t x, std::int32_t y, const std::string& text) {
        if (device_) device_->TextRect(clip, x, y, text, Font, Brush);
    }
    void FillRect(const TRect& rect) {
        if (device_) device_->FillRect(rect, Brush.Color);
    }
    TPoint TextExtent(const std::string& text) { return device_ ? device_->TextExtent(text, Font) : TPoint{}; }

    void SetDevice(CanvasDevice* device) { device_ = device; }
    CanvasDevice* Device() const { return device_; }

private:
    CanvasDevice* device_ = nullptr;
};

}  // namespace morl
