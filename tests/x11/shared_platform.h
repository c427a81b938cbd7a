#pragma once
#include "forms/x11/x11_platform.h"

namespace morl {

// One platform for every X11 suite of the process: FLTK keeps one display per process.
inline X11Platform& SharedPlatform() {
    static X11Platform platform;
    return platform;
}

}  // namespace morl
