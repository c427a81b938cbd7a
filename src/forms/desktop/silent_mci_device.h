#pragma once
#include "forms/media_player.h"

namespace morl {

// A media device that plays nothing: every command succeeds, a played piece stays "playing"
// and never ends, so nothing is ever notified. It stands in where no music backend is
// plugged in; the saver runs exactly as with sound off.
class SilentMciDevice : public MciDevice {
public:
    std::uint32_t Open(const std::string&) override {
        mode_ = mci::ModeStop;
        return 0;
    }
    std::uint32_t Close() override {
        mode_ = mci::ModeNotReady;
        return 0;
    }
    std::uint32_t StatusMode(std::uint32_t& mode) override {
        mode = mode_;
        return 0;
    }
    std::uint32_t StatusPosition(std::uint32_t& position) override {
        position = 0;
        return 0;
    }
    std::uint32_t StatusLength(std::uint32_t& length) override {
        length = 0;
        return 0;
    }
    std::uint32_t Play(bool) override {
        mode_ = mci::ModePlay;
        return 0;
    }
    std::uint32_t SeekToStart() override { return 0; }
    std::uint32_t Stop(bool) override {
        mode_ = mci::ModeStop;
        return 0;
    }
    std::string ErrorText(std::uint32_t code) override { return "MCI error " + std::to_string(code); }

private:
    std::uint32_t mode_ = mci::ModeNotReady;
};

}  // namespace morl
