#include "forms/win32/console_display_state.h"

#include <cstring>

namespace morl {

const GUID ConsoleDisplayState{0x6fe69556, 0x704a, 0x47a0, {0x8f, 0x24, 0xc2, 0x8d, 0x93, 0x6f, 0xda, 0x47}};

namespace {
constexpr DWORD DisplayOffState = 0;  // then 1 on, 2 dimmed
}  // namespace

std::optional<bool> ConsoleDisplayOff(const POWERBROADCAST_SETTING& setting) {
    if (std::memcmp(&setting.PowerSetting, &ConsoleDisplayState, sizeof(GUID)) != 0) return std::nullopt;
    if (setting.DataLength < sizeof(DWORD)) return std::nullopt;
    DWORD state = 0;
    std::memcpy(&state, setting.Data, sizeof state);
    return state == DisplayOffState;
}

}  // namespace morl
