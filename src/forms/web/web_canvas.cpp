#include "forms/web/web_canvas.h"

#include <emscripten.h>

// The page's side lives in web/morl_page.js (Module.morl); these only hand the calls over.
EM_JS(void, morl_show_on_canvas, (const unsigned char* pixels, int width, int height, int stride), {
    Module.morl.show(HEAPU8, pixels, width, height, stride);
});
EM_JS(void, morl_show_cursor, (int shown), { Module.morl.showCursor(shown !== 0); });
EM_JS(void, morl_play_music, (), { Module.morl.playMusic(); });
EM_JS(void, morl_stop_music, (), { Module.morl.stopMusic(); });

namespace morl {

void ShowOnCanvas(const unsigned char* pixels, std::int32_t width, std::int32_t height, std::int32_t stride) {
    morl_show_on_canvas(pixels, width, height, stride);
}

void ShowCanvasCursor(bool shown) { morl_show_cursor(shown ? 1 : 0); }

void PlayPageMusic() { morl_play_music(); }

void StopPageMusic() { morl_stop_music(); }

}  // namespace morl
