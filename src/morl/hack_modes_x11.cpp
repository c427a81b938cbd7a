#include "morl/hack_modes_x11.h"

#include "forms/application.h"
#include "forms/x11/x11_platform.h"
#include "morl/music_file_turns.h"
#include "morl/preview_x11.h"
#include "morl/program.h"
#include "morl/try_window.h"
#include "morl_main/form1.h"

namespace morl {

namespace {

// The saver window of a hack mode covers the window it draws into: the platform reports that
// window as the screen, so the saver's own steps size everything after it.
int RunSaverInRootWindow(X11Platform& platform, Window target) {
    platform.AttachNextFormTo(target);
    TApplication application(platform);
    application.Initialize();
    StartSaverMode(application);
    TakeTurnsAtTheMusicFile(*Form1);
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

int RunSaverInOwnWindow(X11Platform& platform) {
    platform.SetScreenSize(TryWindowWidth, TryWindowHeight);
    return RunSaverInTryWindow(platform);
}

}  // namespace

int RunHackMode(const HackCommand& command, X11Platform& platform) {
    // The window belongs to the daemon or the user's desktop: the cursor stays as it is.
    platform.SetCursorHiding(false);
    switch (command.mode) {
        case HackMode::Root:
            return RunSaverInRootWindow(platform, command.window ? command.window
                                                                 : DefaultRootWindow(platform.XDisplay()));
        case HackMode::WindowId: return RunX11Preview(platform, command.window, PreviewResize::FollowSize);
        case HackMode::Window: return RunSaverInOwnWindow(platform);
        case HackMode::Off: break;
    }
    return 0;
}

}  // namespace morl
