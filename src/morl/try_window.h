#pragma once
#include <cstdint>

#include "forms/platform.h"

namespace morl {

// The size of the window that shows the saver to try it (-window).
constexpr std::int32_t TryWindowWidth = 1280;
constexpr std::int32_t TryWindowHeight = 720;

// The saver's picture in an ordinary window titled "Morl", on a platform whose screen is
// already the window's size: it ends on q, Escape or the window's close button, not on other
// input. Returns the exit code.
int RunSaverInTryWindow(Platform& platform);

}  // namespace morl
