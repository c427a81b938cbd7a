#include "forms/offscreen/scripted_mci.h"

#include "forms/offscreen/offscreen_platform.h"

namespace morl {

ScriptedMciDevice::ScriptedMciDevice(OffscreenPlatform& platform, TMediaPlayer& player)
    : platform_(platform), player_(player), handle_(platform.NewHandle()) {
    platform_.RegisterMciDevice(handle_, *this);
}

ScriptedMciDevice::~ScriptedMciDevice() { platform_.UnregisterMciDevice(handle_); }

void ScriptedMciDevice::Notify(std::uint32_t code) {
    TMsg msg;
    msg.hwnd = handle_;
    msg.message = mci::NotifyMessage;
    msg.wParam = code;
    platform_.Post(msg);
}

std::uint32_t ScriptedMciDevice::Open(const std::string& element) {
    MciScript& script = platform_.mci;
    script.Record("open " + element);
    if (script.open_result != 0) return script.open_result;
    script.open = true;
    script.mode = mci::ModeStop;
    script.position = 0;
    script.notify_window = handle_;
    return 0;
}

std::uint32_t ScriptedMciDevice::Close() {
    MciScript& script = platform_.mci;
    script.Record("close");
    if (script.play_pending_notify) Notify(mci::NotifyAborted);
    script.play_pending_notify = false;
    script.open = false;
    return 0;
}

std::uint32_t ScriptedMciDevice::StatusMode(std::uint32_t& mode) {
    platform_.mci.Record("status mode");
    mode = platform_.mci.mode;
    return platform_.mci.status_result;
}

std::uint32_t ScriptedMciDevice::StatusPosition(std::uint32_t& position) {
    position = platform_.mci.position;
    return 0;
}

std::uint32_t ScriptedMciDevice::StatusLength(std::uint32_t& length) {
    length = platform_.mci.length;
    return 0;
}

std::uint32_t ScriptedMciDevice::Play(bool notify) {
    MciScript& script = platform_.mci;
    script.Record(notify ? "play notify" : "play");
    if (script.play_result != 0) return script.play_result;
    if (script.play_pending_notify) Notify(mci::NotifySuperseded);
    script.play_pending_notify = notify;
    script.mode = mci::ModePlay;
    return 0;
}

std::uint32_t ScriptedMciDevice::SeekToStart() {
    platform_.mci.Record("seek start");
    platform_.mci.position = 0;
    return 0;
}

std::uint32_t ScriptedMciDevice::Stop(bool notify) {
    MciScript& script = platform_.mci;
    script.Record(notify ? "stop notify" : "stop");
    if (script.play_pending_notify) Notify(mci::NotifyAborted);
    script.play_pending_notify = false;
    script.mode = mci::ModeStop;
    if (notify) Notify(mci::NotifySuccessful);
    return 0;
}

}  // namespace morl
