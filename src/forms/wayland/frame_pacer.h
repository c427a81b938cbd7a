#pragma once
#include <cstdint>

namespace morl {

// A window's timer against the compositor's frames. While the window waits for the compositor
// to show its last frame, its timer ticks only now and then, so that what the ticks keep going
// (the music's loop) goes on while the outputs are off; such an occasional tick draws nothing,
// as no frame of it could be shown, and the next full tick draws the whole picture.
class FramePacer {
public:
    // While waiting for a frame, one tick a second.
    static constexpr std::uint64_t OccasionalTickMs = 1000;

    // Whether the window's timer may tick now; waiting_for_frame: whether the window waits for
    // the compositor to show its last frame.
    bool TimerMayTick(bool waiting_for_frame, std::uint64_t now_ms);
    // The window's tick is about to be handled: true (once) when it is an occasional one.
    bool TakeOccasionalTick();

private:
    std::uint64_t last_tick_ms_ = 0;
    bool occasional_ = false;  // the tick let through last is an occasional one, not yet handled
};

}  // namespace morl
