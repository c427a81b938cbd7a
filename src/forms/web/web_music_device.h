#pragma once
#include <cstdint>
#include <string>

#include "forms/desktop/silent_mci_device.h"
#include "forms/web/web_canvas.h"

namespace morl {

// The saver's music in the page: the piece, rendered at build time by the native synthesizer
// and encoded for the web, loops in the page's audio for as long as the player plays. The page
// joins the loop without a seam, so the piece never comes to an end the player would hear of.
class WebMusicDevice : public SilentMciDevice {
public:
    ~WebMusicDevice() override { StopPageMusic(); }
    std::uint32_t Play(bool notify) override {
        PlayPageMusic();
        return SilentMciDevice::Play(notify);
    }
    std::uint32_t Stop(bool notify) override {
        StopPageMusic();
        return SilentMciDevice::Stop(notify);
    }
    std::uint32_t Close() override {
        StopPageMusic();
        return SilentMciDevice::Close();
    }
};

}  // namespace morl
