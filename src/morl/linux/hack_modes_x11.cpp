#include "morl/linux/hack_modes_x11.h"

#include <cstdio>
#include <iostream>
#include <string>

#include "forms/application.h"
#include "forms/x11/foreign_window.h"
#include "forms/x11/x11_platform.h"
#include "morl/linux/preview_x11.h"
#include "morl/try_window.h"
#include "morl_main/form1.h"

namespace morl {

namespace {

// The saver window of a hack mode covers the window it draws into: the platform reports that
// window as the screen, so the saver's own steps size everything after it.
int RunSaverInRootWindow(X11Platform& platform, Window target) {
    platform.DrawSaverInto(target);
    TApplication application(platform);
    StartDesktopSaver(application);
    // A new size: the saver starts again at it, as a new run would.
    platform.on_target_resized = [] {
        Form1->Hide();
        Form1->OnCreate(Form1);
        Form1->Show();
    };
    application.Run();
    platform.on_target_resized = nullptr;
    return 0;
}

}  // namespace

bool CanDrawInto(X11Platform& platform, Window window) {
    const std::string why = WhyNotDrawable(platform.XDisplay(), window);
    if (why.empty()) return true;
    char id[32];
    std::snprintf(id, sizeof id, "0x%lx", static_cast<unsigned long>(window));
    std::cerr << "morl: cannot draw into window " << id << ": " << why << '\n';
    return false;
}

bool IsInAManagedWindow(X11Platform& platform, Window window) {
    Display* display = platform.XDisplay();
    // Up to the child of the root window that holds it: its top-level.
    Window top = window;
    for (int depth = 0; depth < 64; ++depth) {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, top, &root, &parent, &children, &count)) return false;
        if (children) XFree(children);
        if (top == root) return false;
        if (parent == root) break;
        top = parent;
    }
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, top, &attributes) && !attributes.override_redirect;
}

int RunHackMode(const HackCommand& command, X11Platform& platform) {
    // The window belongs to the daemon or the user's desktop: the cursor stays as it is.
    platform.SetCursorHiding(false);
    switch (command.mode) {
        case HackMode::Root: {
            const Window target = command.window ? command.window : DefaultRootWindow(platform.XDisplay());
            // The daemon's window may go before the hack starts: that ends the run quietly, as
            // its going later does.
            if (!WindowExists(platform.XDisplay(), target)) return 0;
            return CanDrawInto(platform, target) ? RunSaverInRootWindow(platform, target) : 1;
        }
        case HackMode::WindowId:
            if (!CanDrawInto(platform, command.window)) return 1;
            return RunX11Preview(platform, command.window, PreviewResize::FollowSize);
        case HackMode::Window: return RunSaverInTryWindow(platform);
        case HackMode::Off: break;
    }
    return 0;
}

}  // namespace morl
