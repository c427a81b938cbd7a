#pragma once
#include <wayland-client.h>

#include <functional>

struct zwlr_layer_shell_v1;

namespace morl {

// Shows one pixel on the background layer of an output (nullptr: the compositor's choice),
// without input, just long enough to hear which output it entered, and takes it away again:
// that output, or nullptr when the compositor never said. Each wait for the compositor's
// answers is a call of roundtrip; its false ends the probe.
wl_output* FlashBackgroundPixel(wl_compositor* compositor, wl_shm* shm, zwlr_layer_shell_v1* layer_shell,
                                wl_output* on, const std::function<bool()>& roundtrip);

}  // namespace morl
