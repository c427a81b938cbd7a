#pragma once
#include <cstdint>

namespace morl {

// Shows an image of cairo's RGB24 pixels (0xXXRRGGBB words, rows `stride` bytes apart) on the
// page's canvas, pixel for pixel: the page uploads the memory as it is and its shader reads the
// channels in cairo's order, so nothing converts the frame on the way.
void ShowOnCanvas(const unsigned char* pixels, std::int32_t width, std::int32_t height, std::int32_t stride);

// The pointer's arrow over the canvas: hidden while the saver hides the cursor.
void ShowCanvasCursor(bool shown);

// The music of the page: the loop starts or stops (a page that cannot play sound stays silent).
void PlayPageMusic();
void StopPageMusic();

}  // namespace morl
