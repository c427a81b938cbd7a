#pragma once
#include <cstdint>

namespace morl {

class X11Platform;

// What the preview does when its window changes size: keep the size measured at the start
// (the Windows-style preview), or start again at the new size (a settings program's preview).
enum class PreviewResize { KeepSize, FollowSize };

// Draws the preview's plasma into an existing X window until it is hidden or destroyed, the
// platform is asked to end, or it never existed; returns the process's exit code (0).
int RunX11Preview(X11Platform& platform, std::uint32_t window, PreviewResize resize);

}  // namespace morl
