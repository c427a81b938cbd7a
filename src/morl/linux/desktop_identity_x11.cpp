#include "morl/linux/desktop_identity_x11.h"

#include <FL/Fl_RGB_Image.H>
#include <FL/Fl_Window.H>

#include <cstdint>
#include <vector>

#include "morl/app_icon.h"

namespace morl {

namespace {
constexpr int IconSize = 48;
}

void GiveWindowsMorlsIdentity() {
    // FLTK writes the class as the name given and, capitalised, as the class: morl, Morl.
    Fl_Window::default_xclass("morl");
    // The image lives as long as the process: FLTK reads it whenever a window is shown.
    static const std::vector<std::uint8_t> pixels = DrawAppIcon(IconSize);
    static const Fl_RGB_Image icon(pixels.data(), IconSize, IconSize, 3);
    Fl_Window::default_icon(&icon);
}

}  // namespace morl
