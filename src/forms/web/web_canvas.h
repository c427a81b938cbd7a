#pragma once
#include <cstdint>

#include "forms/cairo/followed_device.h"

namespace morl {

// The page's canvas as the copy of the saver's image: the page puts the tile and the boxes with
// putImageData straight from the program's memory, so nothing converts a full frame.
ImageCopy& PageCanvas();

// Counts a frame the canvas has caught up with (the checks and the bench read the count).
void CanvasFrameShown();

// The pointer's arrow over the canvas: hidden while the saver hides the cursor.
void ShowCanvasCursor(bool shown);

// The music of the page: the loop starts or stops (a page that cannot play sound stays silent).
void PlayPageMusic();
void StopPageMusic();

}  // namespace morl
