#include "morl_cfg/configscreen.h"

namespace morl {

Tconfigscreen* configscreen = nullptr;

Tconfigscreen::Tconfigscreen(TApplication& application) : TForm(application) {
    BorderStyle = TBorderStyle::bsSingle;
    SetCaption("Morl Saver v1.1b");
    SetBounds(288, 167, 360, 240);
}

}  // namespace morl
