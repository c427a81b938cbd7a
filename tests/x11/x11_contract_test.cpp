// The X11 backend holds to the contract of the backends that keep their own queue.
#include <X11/Xlib.h>

#include "forms/x11/x11_platform.h"
#include "platform_contract.h"
#include "shared_platform.h"

namespace morl::testing {
namespace {

struct X11Driver {
    static QueuedPlatform& Platform() { return SharedPlatform(); }
    static void LetTimePass(std::uint32_t milliseconds) {
        XSync(X11().XDisplay(), False);
        X11().Pause(milliseconds);
    }
    static X11Platform& X11() { return SharedPlatform(); }
};

INSTANTIATE_TYPED_TEST_SUITE_P(X11, PlatformContract, X11Driver);

}  // namespace
}  // namespace morl::testing
