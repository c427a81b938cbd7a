// The offscreen backend holds to the contract of the backends that keep their own queue.
#include "forms/offscreen/offscreen_platform.h"
#include "platform_contract.h"

namespace morl::testing {
namespace {

struct OffscreenDriver {
    static QueuedPlatform& Platform() { return Offscreen(); }
    static void LetTimePass(std::uint32_t milliseconds) { Offscreen().AdvanceClock(milliseconds); }
    static OffscreenPlatform& Offscreen() {
        static OffscreenPlatform platform(640, 480);
        return platform;
    }
};

INSTANTIATE_TYPED_TEST_SUITE_P(Offscreen, PlatformContract, OffscreenDriver);

}  // namespace
}  // namespace morl::testing
