#include "forms/win32/gdi_device.h"

#include "forms/bitmap_rows.h"

#include <cstdlib>
#include <cstring>

namespace morl {

TColor ResolveSystemColor(TColor color) {
    return IsSystemColor(color) ? static_cast<TColor>(GetSysColor(static_cast<int>(color & 0xFF))) : color;
}

GdiDevice::~GdiDevice() {
    SetDC(nullptr);
    for (HDC keeper : font_keepers_) DeleteDC(keeper);
    if (memory_dc_) {
        SelectObject(memory_dc_, previous_section_);
        DeleteDC(memory_dc_);
    }
    if (section_) DeleteObject(section_);
    for (auto& [key, pen] : pens_) DeleteObject(pen);
    for (auto& [key, brush] : brushes_) DeleteObject(brush);
    for (auto& [key, font] : fonts_) DeleteObject(font);
}

void GdiDevice::SetDC(HDC dc) {
    if (dc == dc_) return;
    if (dc_ && original_font_) SelectObject(dc_, original_font_);
    selected_font_ = nullptr;
    original_font_ = nullptr;
    dc_ = dc;
}

void GdiDevice::UseFont(HFONT font) {
    if (font == selected_font_) return;
    HGDIOBJ previous = SelectObject(dc_, font);
    if (!original_font_) original_font_ = previous;
    selected_font_ = font;
}

HPEN GdiDevice::PenFor(const TPen& pen) {
    const auto key = std::make_pair(ResolveSystemColor(pen.Color), pen.Width);
    auto found = pens_.find(key);
    if (found == pens_.end()) found = pens_.emplace(key, CreatePen(PS_SOLID, pen.Width, key.first)).first;
    return found->second;
}

HBRUSH GdiDevice::BrushFor(TColor color) {
    const TColor rgb = ResolveSystemColor(color);
    auto found = brushes_.find(rgb);
    if (found == brushes_.end()) found = brushes_.emplace(rgb, CreateSolidBrush(rgb)).first;
    return found->second;
}

HFONT GdiDevice::FontFor(const TFont& font) {
    // Sizes in points become character heights at the screen's dots per inch, as the
    // negative height of a logical font asks for. Every font the program draws with (the
    // dialog's labels, the saver's glyphs) is in the ANSI character set, as the memo's is.
    const int height = font.PixelHeight != 0 ? -std::abs(font.PixelHeight)
                                             : -MulDiv(font.Size, GetDeviceCaps(dc_, LOGPIXELSY), 72);
    const auto key = std::make_tuple(font.Name, height, font.Style.Bold, font.Style.Italic, font.Style.Underline,
                                     font.Style.StrikeOut);
    auto found = fonts_.find(key);
    if (found == fonts_.end()) {
        const std::wstring face = Widen(font.Name);
        HFONT handle = CreateFontW(height, 0, 0, 0, font.Style.Bold ? FW_BOLD : FW_NORMAL, font.Style.Italic,
                                   font.Style.Underline, font.Style.StrikeOut, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                                   CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face.c_str());
        found = fonts_.emplace(key, handle).first;
        if (HDC keeper = CreateCompatibleDC(nullptr)) {
            SelectObject(keeper, handle);
            font_keepers_.push_back(keeper);
        }
    }
    return found->second;
}

void GdiDevice::UploadBitmap(const TBitmap& bitmap) {
    if (!section_ || section_width_ != bitmap.Width() || section_height_ != bitmap.Height()) {
        if (!memory_dc_) {
            memory_dc_ = CreateCompatibleDC(dc_);
        } else {
            SelectObject(memory_dc_, previous_section_);
        }
        if (section_) DeleteObject(section_);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = bitmap.Width();
        info.bmiHeader.biHeight = -bitmap.Height();  // top-down, as TBitmap keeps its rows
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;  // the format of window surfaces: blits become plain copies
        info.bmiHeader.biCompression = BI_RGB;
        section_ = CreateDIBSection(memory_dc_, &info, DIB_RGB_COLORS, &section_bits_, nullptr, 0);
        previous_section_ = SelectObject(memory_dc_, section_);
        section_width_ = bitmap.Width();
        section_height_ = bitmap.Height();
        uploaded_ = nullptr;
    }
    if (uploaded_ != &bitmap || uploaded_generation_ != bitmap.Generation() ||
        uploaded_version_ != bitmap.ContentVersion()) {
        GdiFlush();
        WidenBitmapRows(bitmap, section_bits_, static_cast<std::ptrdiff_t>(bitmap.Width()) * 4, 0);
        uploaded_ = &bitmap;
        uploaded_generation_ = bitmap.Generation();
        uploaded_version_ = bitmap.ContentVersion();
    }
}

void GdiDevice::Draw(std::int32_t x, std::int32_t y, const TBitmap& bitmap) {
    if (!dc_ || bitmap.Width() <= 0 || bitmap.Height() <= 0) return;
    UploadBitmap(bitmap);
    BitBlt(dc_, x, y, bitmap.Width(), bitmap.Height(), memory_dc_, 0, 0, SRCCOPY);
}

void GdiDevice::Ellipse(const TRect& rect, const TPen& pen, const TBrush& brush) {
    if (!dc_) return;
    HGDIOBJ old_pen = SelectObject(dc_, PenFor(pen));
    HGDIOBJ old_brush = SelectObject(
        dc_, brush.Style == TBrushStyle::bsClear ? GetStockObject(NULL_BRUSH) : static_cast<HGDIOBJ>(BrushFor(brush.Color)));
    ::Ellipse(dc_, rect.Left, rect.Top, rect.Right, rect.Bottom);
    SelectObject(dc_, old_brush);
    SelectObject(dc_, old_pen);
}

void GdiDevice::TextOut(std::int32_t x, std::int32_t y, const std::string& text, const TFont& font,
                        const TBrush& brush) {
    WriteText(nullptr, x, y, text, font, brush);
}

void GdiDevice::TextRect(const TRect& clip, std::int32_t x, std::int32_t y, const std::string& text,
                         const TFont& font, const TBrush& brush) {
    const RECT area{clip.Left, clip.Top, clip.Right, clip.Bottom};
    WriteText(&area, x, y, text, font, brush);
}

void GdiDevice::WriteText(const RECT* clip, std::int32_t x, std::int32_t y, const std::string& text,
                          const TFont& font, const TBrush& brush) {
    if (!dc_) return;
    UseFont(FontFor(font));
    SetTextColor(dc_, ResolveSystemColor(font.Color));
    if (brush.Style == TBrushStyle::bsClear) {
        SetBkMode(dc_, TRANSPARENT);
    } else {
        SetBkMode(dc_, OPAQUE);
        SetBkColor(dc_, ResolveSystemColor(brush.Color));
    }
    const std::wstring wide = Widen(text);
    ExtTextOutW(dc_, x, y, clip ? ETO_CLIPPED : 0, clip, wide.c_str(), static_cast<UINT>(wide.size()), nullptr);
}

void GdiDevice::FillRect(const TRect& rect, TColor color) {
    if (!dc_) return;
    const RECT area{rect.Left, rect.Top, rect.Right, rect.Bottom};
    ::FillRect(dc_, &area, BrushFor(color));
}

TPoint GdiDevice::TextExtent(const std::string& text, const TFont& font) {
    if (!dc_) return {};
    UseFont(FontFor(font));
    const std::wstring wide = Widen(text);
    SIZE size{};
    GetTextExtentPoint32W(dc_, wide.c_str(), static_cast<int>(wide.size()), &size);
    return TPoint{size.cx, size.cy};
}

}  // namespace morl
