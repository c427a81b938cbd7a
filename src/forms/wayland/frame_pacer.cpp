/*
 * Lets ticks through freely, or once per OccasionalTickMs while a frame is pending.
 */
#include "forms/wayland/frame_pacer.h"

#include <utility>

namespace morl {

bool FramePacer::TimerMayTick(bool waiting_for_frame, std::uint64_t now_ms) {
    if (!waiting_for_frame) {
        last_tick_ms_ = now_ms;
        // A full tick clears an unhandled occasional mark, so it draws.
        occasional_ = false;
        return true;
    }
    if (now_ms - last_tick_ms_ >= OccasionalTickMs) {
        last_tick_ms_ = now_ms;
        occasional_ = true;
        return true;
    }
    return false;
}

bool FramePacer::TakeOccasionalTick() { return std::exchange(occasional_, false); }

}  // namespace morl
