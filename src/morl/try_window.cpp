#include "morl/try_window.h"

#include "forms/application.h"
#include "forms/desktop/desktop_platform.h"
#include "morl/music_file_turns.h"
#include "morl/program.h"
#include "morl_main/form1.h"

namespace morl {

namespace {

constexpr std::uintptr_t VkEscape = 0x1B;

}  // namespace

void StartDesktopSaver(TApplication& application) {
    application.Initialize();
    StartSaverMode(application);
    TakeTurnsAtTheMusicFile(*Form1);
}

int RunSaverInTryWindow(DesktopPlatform& platform) {
    platform.SetCursorHiding(false);
    platform.SetScreenSize(TryWindowWidth, TryWindowHeight);
    TApplication application(platform);
    StartDesktopSaver(application);
    Form1->BorderStyle = TBorderStyle::bsSizeable;
    Form1->WindowState = TWindowState::wsNormal;
    Form1->SetCaption("Morl");
    Form1->SetBounds(0, 0, TryWindowWidth, TryWindowHeight);
    // Here the saver is something to look at: only q, Escape and the close button end it.
    Form1->OnClick = nullptr;
    const TNotifyEvent saver_show = Form1->OnShow;
    Form1->OnShow = [saver_show](TObject* Sender) {
        saver_show(Sender);
        Application->OnMessage = [](TMsg& Msg, bool&) {
            if (Msg.message == wm::KeyDown && (Msg.wParam == 'Q' || Msg.wParam == VkEscape)) Form1->Close();
        };
    };
    application.Run();
    return 0;
}

}  // namespace morl
