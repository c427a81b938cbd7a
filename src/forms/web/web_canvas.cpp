#include "forms/web/web_canvas.h"

#include <emscripten.h>

// The page's side lives in web/morl_page.js (Module.morl); these only hand the calls over.
EM_JS(void, morl_take_tile, (const unsigned char* rgba, int width, int height), {
    Module.morl.takeTile(HEAPU8, rgba, width, height);
});
EM_JS(void, morl_place_tile, (int x, int y), { Module.morl.placeTile(HEAPU8, x, y); });
EM_JS(void, morl_put_box, (const unsigned char* pixels, int width, int height, int left, int top, int right, int bottom), {
    Module.morl.putBox(HEAPU8, pixels, width, height, left, top, right - left, bottom - top);
});
EM_JS(void, morl_fill, (int left, int top, int width, int height, int red, int green, int blue), {
    Module.morl.fill(left, top, width, height, red, green, blue);
});
EM_JS(void, morl_frame_shown, (), { Module.morl.frameShown(); });
EM_JS(void, morl_show_cursor, (int shown), { Module.morl.showCursor(shown !== 0); });
EM_JS(void, morl_play_music, (), { Module.morl.playMusic(); });
EM_JS(void, morl_stop_music, (), { Module.morl.stopMusic(); });

namespace morl {

namespace {

class Canvas final : public ImageCopy {
public:
    void TakeTile(const std::uint8_t* rgba, std::int32_t width, std::int32_t height) override {
        morl_take_tile(rgba, width, height);
    }
    void PlaceTile(std::int32_t x, std::int32_t y) override { morl_place_tile(x, y); }
    void PutBox(const std::uint8_t* pixels, std::int32_t pixels_width, std::int32_t pixels_height,
                const TRect& box) override {
        morl_put_box(pixels, pixels_width, pixels_height, box.Left, box.Top, box.Right, box.Bottom);
    }
    void Fill(const TRect& box, std::uint8_t red, std::uint8_t green, std::uint8_t blue) override {
        morl_fill(box.Left, box.Top, box.Right - box.Left, box.Bottom - box.Top, red, green, blue);
    }
};

}  // namespace

ImageCopy& PageCanvas() {
    static Canvas canvas;
    return canvas;
}

void CanvasFrameShown() { morl_frame_shown(); }

void ShowCanvasCursor(bool shown) { morl_show_cursor(shown ? 1 : 0); }

void PlayPageMusic() { morl_play_music(); }

void StopPageMusic() { morl_stop_music(); }

}  // namespace morl
