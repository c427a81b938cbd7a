#include "forms/window_role.h"

#include "forms/form.h"

namespace morl {

TWindowRole WindowRole(const TForm& form) {
    // A border means the desktop's decorations, which neither the saver nor a cover wears:
    // a bordered form is ordinary whatever its state, even maximised (the try window).
    if (form.BorderStyle != TBorderStyle::bsNone) return TWindowRole::Ordinary;
    if (form.WindowState == TWindowState::wsMaximized) return TWindowRole::Saver;
    if (form.FormStyle == TFormStyle::fsStayOnTop) return TWindowRole::Cover;
    return TWindowRole::Ordinary;
}

}  // namespace morl
