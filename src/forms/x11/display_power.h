#pragma once
#include <X11/Xlib.h>

#include <cstdint>

namespace morl {

// DPMS's power levels, as the protocol numbers them.
enum class DpmsLevel : std::uint16_t { On = 0, Standby = 1, Suspend = 2, Off = 3 };

// Whether monitors in this DPMS state show nothing: only while DPMS is enabled does its
// level say anything, and standby, suspend and off all darken them.
bool DpmsAsleep(bool enabled, DpmsLevel level);

// The display's power state as the X server's DPMS extension reports it. A server without the
// extension, or without a screen that can use it (Xvfb, Xorg on the dummy driver), never has
// its monitors asleep.
class DisplayPower {
public:
    explicit DisplayPower(Display* display);
    bool Known() const { return capable_; }
    // One round trip to the server.
    bool Asleep() const;

private:
    Display* display_;
    bool capable_ = false;
};

}  // namespace morl
