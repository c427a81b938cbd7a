#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "forms/types.h"

namespace morl {

// One drawing call as a window received it, for tests and for morl-render's trace.
struct DrawCall {
    enum class Kind { Draw, Ellipse, Text, FillRect };
    Kind kind = Kind::Draw;
    WindowHandle window = 0;
    TRect rect;           // Draw and Text: Left/Top hold the position; Ellipse, FillRect: the rectangle
    TColor color = 0;     // Ellipse: pen colour; Text: font colour; FillRect: fill colour
    std::int32_t size = 0;  // Text: font size in points
    std::string text;
};

struct DrawingTrace {
    bool enabled = false;
    std::vector<DrawCall> calls;

    void Record(DrawCall call) {
        if (enabled) calls.push_back(std::move(call));
    }
};

}  // namespace morl
