/*
 * Keeps the native timer in step with the settings: the setters store a value, and UpdateTimer
 * acts only when the wanted state differs from running_.
 */
#include "forms/timer.h"

#include "forms/form.h"

namespace morl {

void TTimer::SetEnabled(bool enabled) {
    enabled_ = enabled;
    UpdateTimer();
}

void TTimer::SetInterval(std::uint32_t interval_ms) {
    interval_ = interval_ms;
    if (running_) {
        // Restart so the new interval counts from now.
        running_ = false;
        owner_.KillNativeTimer(id_);
    }
    // With running_ cleared above, this starts the timer again unless the interval is 0.
    UpdateTimer();
}

void TTimer::UpdateTimer() {
    const bool wanted = enabled_ && interval_ > 0 && OnTimer && owner_.HandleAllocated();
    if (wanted == running_) return;
    running_ = wanted;
    if (wanted) owner_.SetNativeTimer(id_, interval_);
    else owner_.KillNativeTimer(id_);
}

}  // namespace morl
