#pragma once
#include "forms/application.h"

namespace morl {

// Escape on the settings dialog does what its Cancel does: it closes without saving, as a
// desktop's dialogs do. For configuration mode, once both forms exist. The saver window takes
// the application's message filter while it shows (the dialog's Test) and drops it when it
// hides; the dialog's filter comes back then, and Escape over the saver only ends the saver.
void LetEscapeCancelTheDialog(TApplication& application);

}  // namespace morl
