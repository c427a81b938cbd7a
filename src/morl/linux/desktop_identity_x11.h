#pragma once

namespace morl {

// Gives every window of ours, made from now on, what a desktop goes by: the window class
// "morl"/"Morl" (task bars group by it, window rules match it) and Morl's icon.
void GiveWindowsMorlsIdentity();

}  // namespace morl
