/*
 * Stands in for a media device without playing anything: commands read and change the MciScript
 * held by reference, so a result set there counts from the next command on. Notifications go out
 * through notify_ and hang on play_pending_notify, which Play sets and Stop or Close settles.
 */
#include "forms/offscreen/scripted_mci.h"


namespace morl {

ScriptedMciDevice::ScriptedMciDevice(MciScript& script, MediaNotifier notify)
    : script_(script), notify_(notify) {}

void ScriptedMciDevice::Notify(std::uint32_t code) { notify_(code); }

std::uint32_t ScriptedMciDevice::Open(const std::string& element) {
    MciScript& script = script_;
    script.Record("open " + element);
    // The command is logged before this check, so a failed open still shows in the log while mode,
    // position and window stay as they were.
    if (script.open_result != 0) return script.open_result;
    script.open = true;
    script.mode = mci::ModeStop;
    script.position = 0;
    script.notify_window = notify_.Player();
    return 0;
}

std::uint32_t ScriptedMciDevice::Close() {
    MciScript& script = script_;
    script.Record("close");
    if (script.play_pending_notify) Notify(mci::NotifyAborted);
    script.play_pending_notify = false;
    script.open = false;
    return 0;
}

std::uint32_t ScriptedMciDevice::StatusMode(std::uint32_t& mode) {
    script_.Record("status mode");
    mode = script_.mode;
    return script_.status_result;
}

std::uint32_t ScriptedMciDevice::StatusPosition(std::uint32_t& position) {
    position = script_.position;
    return 0;
}

std::uint32_t ScriptedMciDevice::StatusLength(std::uint32_t& length) {
    length = script_.length;
    return 0;
}

std::uint32_t ScriptedMciDevice::Play(bool notify) {
    MciScript& script = script_;
    script.Record(notify ? "play notify" : "play");
    if (script.play_result != 0) return script.play_result;
    // A play that fails has returned above, so the earlier play's notification stays pending.
    if (script.play_pending_notify) Notify(mci::NotifySuperseded);
    script.play_pending_notify = notify;
    script.mode = mci::ModePlay;
    return 0;
}

std::uint32_t ScriptedMciDevice::SeekToStart() {
    script_.Record("seek start");
    script_.position = 0;
    return 0;
}

std::uint32_t ScriptedMciDevice::Stop(bool notify) {
    MciScript& script = script_;
    script.Record(notify ? "stop notify" : "stop");
    if (script.play_pending_notify) Notify(mci::NotifyAborted);
    script.play_pending_notify = false;
    script.mode = mci::ModeStop;
    // Stop(true) after Play(true) sends two codes: aborted for the play, then successful for the
    // stop itself.
    if (notify) Notify(mci::NotifySuccessful);
    return 0;
}

}  // namespace morl
