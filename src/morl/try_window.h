#pragma once
#include <cstdint>

namespace morl {

class DesktopPlatform;
class TApplication;

// The size of the window that shows the saver to try it (-window).
constexpr std::int32_t TryWindowWidth = 1280;
constexpr std::int32_t TryWindowHeight = 720;

// Starts the saver as every Linux saver mode does: the saver window made and shown, and the
// music file taken in turns with the other processes of the user's that may write it.
void StartDesktopSaver(TApplication& application);

// The saver's picture in an ordinary window titled "Morl", as something to look at: the
// screen it sees is the window's size, the cursor stays, and only q, Escape or the window's
// close button end it. Returns the exit code.
int RunSaverInTryWindow(DesktopPlatform& platform);

}  // namespace morl
