/*
 * Turns Escape into a click on the dialog's Cancel label through the application's message filter,
 * and chains onto Form1's OnHide to put that filter back.
 */
#include "morl/dialog_escape.h"

#include "morl_cfg/configscreen.h"
#include "morl_main/form1.h"

namespace morl {

namespace {
constexpr std::uintptr_t VkEscape = 0x1B;
}

void LetEscapeCancelTheDialog(TApplication& application) {
    if (application.MainForm() != configscreen || !Form1) return;
    const TMessageEvent filter = [](TMsg& msg, bool& handled) {
        if (msg.message != wm::KeyDown || msg.wParam != VkEscape) return;
        if (!configscreen->Visible() || Form1->Visible()) return;
        handled = true;
        configscreen->Label4Click(configscreen);
    };
    application.OnMessage = filter;
    const TNotifyEvent saver_hide = Form1->OnHide;
    // The earlier handler runs first, so the filter set here has the last word. application is
    // held by reference and must outlive this handler.
    Form1->OnHide = [saver_hide, filter, &application](TObject* sender) {
        if (saver_hide) saver_hide(sender);
        application.OnMessage = filter;
    };
}

}  // namespace morl
