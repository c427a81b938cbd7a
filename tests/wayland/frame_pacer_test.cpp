// A window's timer while the compositor has not shown its last frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/wayland/frame_pacer.h"

namespace morl {
namespace {

// The steps of a case share one pacer, because each answer depends on the ticks allowed before it.
// After the tick at 5000, 5999 is refused and 6000 allowed, a full 1000 ms later; that occasional
// tick starts the next second, so 6500 is refused and 7000 allowed.
TEST(FramePacer, WhileWaitingForAFrameOnlyAnOccasionalTickWhichRests) {
    struct Step {
        std::uint64_t now_ms;
        bool waiting_for_frame;
        bool may_tick;
        // Read only where may_tick is true; in a refused step its value is never compared.
        bool occasional;  // what the tick, when handled, is
    };
    const struct {
        std::string what;
        std::vector<Step> steps;
    } cases[] = {
        {"frames shown: every tick, none occasional",
         {{5000, false, true, false}, {5016, false, true, false}, {5032, false, true, false}}},
        {"waiting: one tick a second after the last full one",
         {{5000, false, true, false},
          {5016, true, false, false},
          {5999, true, false, false},
          {6000, true, true, true},
          {6500, true, false, false},
          {7000, true, true, true}}},
        {"a frame shown again: the next tick is a full one",
         {{5000, false, true, false}, {6000, true, true, true}, {6016, false, true, false}}},
        {"waiting from the start: the first tick comes at once and rests", {{5000, true, true, true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FramePacer pacer;
        for (const Step& step : c.steps) {
            SCOPED_TRACE(step.now_ms);
            ASSERT_EQ(pacer.TimerMayTick(step.waiting_for_frame, step.now_ms), step.may_tick);
            if (step.may_tick) {
                EXPECT_EQ(pacer.TakeOccasionalTick(), step.occasional);
                // Asking takes the answer away, so a second call must say false even after an
                // occasional tick.
                EXPECT_FALSE(pacer.TakeOccasionalTick()) << "told once";
            }
        }
    }
}

// The tick allowed at 5000 is left untaken on purpose: the full one at 5010 must wipe its mark, or
// a full tick would be handled as a resting one.
TEST(FramePacer, AnOccasionalTickOvertakenByAFullOneDoesNotRest) {
    FramePacer pacer;
    ASSERT_TRUE(pacer.TimerMayTick(true, 5000));
    ASSERT_TRUE(pacer.TimerMayTick(false, 5010));
    EXPECT_FALSE(pacer.TakeOccasionalTick());
}

}  // namespace
}  // namespace morl
