// The Wayland backend holds to the contract of the backends that keep their own queue, on the
// compositor that wayland_harness.py starts for it.
#include "forms/wayland/wayland_platform.h"
#include "platform_contract.h"

namespace morl::testing {
namespace {

struct WaylandDriver {
    static QueuedPlatform& Platform() { return Wayland(); }
    static void LetTimePass(std::uint32_t milliseconds) { Wayland().Pause(milliseconds); }
    static WaylandPlatform& Wayland() {
        static WaylandPlatform& platform = []() -> WaylandPlatform& {
            static WaylandPlatform made;
            made.ChooseSaverOutput();
            return made;
        }();
        return platform;
    }
};

INSTANTIATE_TYPED_TEST_SUITE_P(Wayland, PlatformContract, WaylandDriver);

}  // namespace
}  // namespace morl::testing
