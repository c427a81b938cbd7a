/*
 * Emulates an edit box in memory: characters arrive through Type, change the text, and show up at
 * the next Paint, which lays the text out afresh each time. The box registers itself with the
 * platform under its own handle for as long as it lives, so messages can be routed to it, and
 * focus is simply the platform's focused handle being equal to that handle.
 */
#include "forms/offscreen/offscreen_memo.h"

#include <sstream>
#include <vector>

#include "forms/offscreen/offscreen_platform.h"

namespace morl {

OffscreenMemo::OffscreenMemo(OffscreenPlatform& platform, TMemo& memo)
    : platform_(platform), memo_(memo), handle_(platform.NewHandle()) {
    platform_.RegisterMemo(*this);
}

OffscreenMemo::~OffscreenMemo() { platform_.UnregisterMemo(*this); }

void OffscreenMemo::SetFocus() { platform_.SetFocusedHandle(handle_); }

bool OffscreenMemo::Focused() const { return platform_.FocusedHandle() == handle_; }

void OffscreenMemo::Type(std::uint32_t character) {
    if (memo_.ReadOnly) return;
    if (character == '\b') {
        if (!text_.empty()) text_.pop_back();
    } else if (character == '\r') {
        text_ += "\r\n";
    } else if (character >= 32 && character < 127) {
        // Only printable ASCII is accepted; other control characters and bytes from 127 up are
        // dropped.
        text_ += static_cast<char>(character);
    }
}

namespace {

// Breaks a line into pieces no wider than the width, at blanks where it can.
std::vector<std::string> WrapLine(CanvasDevice& device, const std::string& line, const TFont& font,
                                  std::int32_t width) {
    std::vector<std::string> pieces;
    std::string current;
    std::size_t pos = 0;
    while (pos < line.size()) {
        const std::size_t blank = line.find(' ', pos);
        // The blank stays with the word before it, so joining the pieces gives back the line
        // unchanged.
        const std::size_t end = blank == std::string::npos ? line.size() : blank + 1;
        const std::string word = line.substr(pos, end - pos);
        // The check for a non-empty piece lets a word wider than the box stand on a piece of its
        // own, uncut, instead of pushing empty pieces.
        if (!current.empty() && device.TextExtent(current + word, font).x > width) {
            pieces.push_back(current);
            current.clear();
        }
        current += word;
        pos = end;
    }
    // An empty line still yields one empty piece, which makes Paint advance by a line.
    pieces.push_back(current);
    return pieces;
}

}  // namespace

void OffscreenMemo::Paint(CanvasDevice& device) const {
    const TRect box{memo_.Left, memo_.Top, memo_.Left + memo_.Width, memo_.Top + memo_.Height};
    device.FillRect(box, RgbColor(128, 128, 128));
    device.FillRect(TRect{box.Left + 1, box.Top + 1, box.Right - 1, box.Bottom - 1}, RgbColor(255, 255, 255));
    std::int32_t text_right = box.Right - 2;
    if (memo_.VerticalScrollBar) {
        text_right -= 16;
        device.FillRect(TRect{text_right, box.Top + 1, box.Right - 1, box.Bottom - 1}, RgbColor(224, 224, 224));
    }
    TBrush clear;
    clear.Style = TBrushStyle::bsClear;
    const TRect text_box{box.Left + 2, box.Top + 2, text_right, box.Bottom - 2};
    // 96 matches the offscreen platform's PixelsPerInch, so line spacing follows the size the text
    // is drawn at.
    const std::int32_t line_height = FontPixelHeight(memo_.Font, 96);
    std::istringstream lines(text_);
    std::int32_t y = text_box.Top;
    for (std::string line; std::getline(lines, line) && y < text_box.Bottom;) {
        // Lines end in "\r\n" and getline removes only the "\n".
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto pieces = memo_.WordWrap ? WrapLine(device, line, memo_.Font, text_box.Right - text_box.Left - 2)
                                           : std::vector<std::string>{line};
        for (const std::string& piece : pieces) {
            // Wrapped pieces may run past the bottom, since only whole lines are checked against
            // it; the clip rectangle cuts them off.
            device.TextRect(text_box, text_box.Left + 1, y, piece, memo_.Font, clear);
            y += line_height;
        }
    }
}

}  // namespace morl
