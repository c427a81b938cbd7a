#pragma once
#include <cstdint>

#include "forms/events.h"

namespace morl {

class TForm;

// A timer owned by a form; its ticks arrive as timer messages to the owner's window, so
// they pass the message loop like every other event.
class TTimer : public TObject {
public:
    TTimer(TForm& owner, std::uint32_t id) : owner_(owner), id_(id) {}

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    std::uint32_t Interval() const { return interval_; }
    void SetInterval(std::uint32_t interval_ms);
    std::uint32_t Id() const { return id_; }

    TNotifyEvent OnTimer;

    // Starts or stops the native timer to match Enabled and Interval; the owner calls it
    // again once its window exists.
    void UpdateTimer();

private:
    TForm& owner_;
    std::uint32_t id_;
    bool enabled_ = true;
    std::uint32_t interval_ = 1000;
    bool running_ = false;
};

}  // namespace morl
