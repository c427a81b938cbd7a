#pragma once
#include <optional>

#include "system/windows_api.h"

namespace morl {

// The power setting of the console's display (GUID_CONSOLE_DISPLAY_STATE, spelt out here: the
// SDK only declares it, unless INITGUID is set).
extern const GUID ConsoleDisplayState;

// What a power-setting notification (WM_POWERBROADCAST with PBT_POWERSETTINGCHANGE) says of
// the console's display: true when it is off, false when it is on or only dimmed (which still
// shows a picture); nothing when the notification is about another setting or too short.
std::optional<bool> ConsoleDisplayOff(const POWERBROADCAST_SETTING& setting);

}  // namespace morl
