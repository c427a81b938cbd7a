// The X11 backend holds to the contract of the backends that keep their own queue.
// (GoogleTest first: Xlib's macros, None among them, clash with its names.)
#include "platform_contract.h"
#include "shared_platform.h"

namespace morl::testing {
namespace {

struct X11Driver {
    static QueuedPlatform& Platform() { return SharedPlatform(); }
    static void LetTimePass(std::uint32_t milliseconds) {
        XSync(SharedPlatform().XDisplay(), False);
        SharedPlatform().Pause(milliseconds);
    }
};

INSTANTIATE_TYPED_TEST_SUITE_P(X11, PlatformContract, X11Driver);

}  // namespace
}  // namespace morl::testing
