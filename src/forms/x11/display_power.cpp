/*
 * Settles once, at construction, whether DPMS can be used, then asks the server for the level on
 * each call.
 */
#include "forms/x11/display_power.h"

#include <X11/Xproto.h>
#include <X11/extensions/dpms.h>

namespace morl {

bool DpmsAsleep(bool enabled, DpmsLevel level) { return enabled && level != DpmsLevel::On; }

DisplayPower::DisplayPower(Display* display) : display_(display) {
    int event_base = 0;
    int error_base = 0;
    // The order matters: a null display stops here before any request is made.
    capable_ = display_ && DPMSQueryExtension(display_, &event_base, &error_base) && DPMSCapable(display_);
}

bool DisplayPower::Asleep() const {
    if (!capable_) return false;
    CARD16 level = DPMSModeOn;
    BOOL enabled = False;
    // A failed query counts as awake.
    if (!DPMSInfo(display_, &level, &enabled)) return false;
    return DpmsAsleep(enabled != False, static_cast<DpmsLevel>(level));
}

}  // namespace morl
