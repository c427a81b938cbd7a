#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "forms/canvas.h"
#include "system/windows_api.h"

namespace morl {

// Canvas primitives on a GDI device context: a window's own DC, the preview host's DC or a
// memory DC in tests. Pens, brushes and fonts are created once per distinct setting and kept.
class GdiDevice : public CanvasDevice {
public:
    explicit GdiDevice(HDC dc = nullptr) : dc_(dc) {}
    ~GdiDevice() override;
    GdiDevice(const GdiDevice&) = delete;
    GdiDevice& operator=(const GdiDevice&) = delete;

    void SetDC(HDC dc);
    HDC DC() const { return dc_; }

    void Draw(std::int32_t x, std::int32_t y, const TBitmap& bitmap) override;
    void Ellipse(const TRect& rect, const TPen& pen, const TBrush& brush) override;
    void TextOut(std::int32_t x, std::int32_t y, const std::string& text, const TFont& font,
                 const TBrush& brush) override;
    void FillRect(const TRect& rect, TColor color) override;
    TPoint TextExtent(const std::string& text, const TFont& font) override;
    void TextRect(const TRect& clip, std::int32_t x, std::int32_t y, const std::string& text, const TFont& font,
                  const TBrush& brush) override;

    // The logical font the device draws a font with, created on first use and kept.
    HFONT FontFor(const TFont& font);

private:
    void WriteText(const RECT* clip, std::int32_t x, std::int32_t y, const std::string& text, const TFont& font,
                   const TBrush& brush);
    // Selects a font into the DC unless it is there already. The font stays selected after the
    // call: under Wine every selection of a font into a window's DC asks the X resource
    // database for the font's smoothing, which rereads the user's resource files.
    void UseFont(HFONT font);
    HPEN PenFor(const TPen& pen);
    HBRUSH BrushFor(TColor color);
    void UploadBitmap(const TBitmap& bitmap);

    HDC dc_;
    std::map<std::pair<TColor, std::int32_t>, HPEN> pens_;
    std::map<TColor, HBRUSH> brushes_;
    std::map<std::tuple<std::string, std::int32_t, bool, bool, bool, bool>, HFONT> fonts_;
    HFONT selected_font_ = nullptr;
    HGDIOBJ original_font_ = nullptr;  // the DC's own, put back when the device lets go of it
    // Each font also stays selected in a memory DC of its own, so the system keeps it realised:
    // Wine lets a realised font go soon after no DC holds it (it keeps ten), and the saver's
    // glyphs cycle through 32 sizes; realising one again loads the face from its file and runs
    // its hinting program.
    std::vector<HDC> font_keepers_;

    // One device-independent bitmap in a memory DC holds the last bitmap drawn, converted to
    // 32 bits per pixel; it is filled again only when that bitmap changed, so the 16 tiles of a
    // frame cost one conversion and 16 plain copies.
    HDC memory_dc_ = nullptr;
    HBITMAP section_ = nullptr;
    HGDIOBJ previous_section_ = nullptr;
    void* section_bits_ = nullptr;
    const TBitmap* uploaded_ = nullptr;
    std::uint64_t uploaded_generation_ = 0;
    std::uint64_t uploaded_version_ = 0;
    std::int32_t section_width_ = 0;
    std::int32_t section_height_ = 0;
};

// A system colour (clBtnFace and friends) as the RGB the system uses now.
TColor ResolveSystemColor(TColor color);

}  // namespace morl
