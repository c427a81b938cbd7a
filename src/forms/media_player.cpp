/*
 * Drives one MCI device for a form and turns its result codes and notifications into the player's
 * state. Open must succeed before Play or Stop, which otherwise throw; a command that fails later
 * only leaves its code in error_. The device object is created at the first Open and reused by
 * later ones.
 */
#include "forms/media_player.h"

#include "forms/application.h"
#include "forms/form.h"

namespace morl {

TMediaPlayer::TMediaPlayer(TForm& owner) : owner_(owner) {}

TMediaPlayer::~TMediaPlayer() { Close(); }

void TMediaPlayer::Open() {
    Close();
    if (!device_) device_ = owner_.Application().GetPlatform().CreateMciDevice(*this);
    error_ = device_->Open(FileName);
    // A choice left from before this Open must not reach the first command on the new file.
    notify_chosen_ = false;
    if (error_ != 0) throw EMCIDeviceError(device_->ErrorText(error_));
    open_ = true;
}

void TMediaPlayer::Close() {
    if (!open_) return;
    device_->Close();
    open_ = false;
}

TMPModes TMediaPlayer::Mode() {
    if (!open_) {
        error_ = mci::ErrorInvalidDeviceId;
        return TMPModes::mpNotReady;
    }
    // Zero matches no case below, so a query that leaves it untouched gives mpNotReady.
    std::uint32_t mode = 0;
    error_ = device_->StatusMode(mode);
    switch (mode) {
        case mci::ModeStop: return TMPModes::mpStopped;
        case mci::ModePlay: return TMPModes::mpPlaying;
        case mci::ModeRecord: return TMPModes::mpRecording;
        case mci::ModeSeek: return TMPModes::mpSeeking;
        case mci::ModePause: return TMPModes::mpPaused;
        case mci::ModeOpen: return TMPModes::mpOpen;
        default: return TMPModes::mpNotReady;
    }
}

void TMediaPlayer::RequireOpen() const {
    if (!open_) throw EMCIDeviceError("The media player has no device open");
}

bool TMediaPlayer::TakeNotify(bool default_value) {
    const bool notify = notify_chosen_ ? notify_ : default_value;
    // The choice serves one command; the next falls back to its default, true for Play and false
    // for Stop.
    notify_chosen_ = false;
    return notify;
}

void TMediaPlayer::Play() {
    RequireOpen();
    if (AutoRewind) {
        std::uint32_t position = 0;
        std::uint32_t length = 0;
        // Rewinds only when both queries succeed and agree. Their results stay out of error_,
        // which then holds the outcome of Play alone.
        if (device_->StatusPosition(position) == 0 && device_->StatusLength(length) == 0 && position == length) {
            device_->SeekToStart();
        }
    }
    error_ = device_->Play(TakeNotify(true));
}

void TMediaPlayer::Stop() {
    RequireOpen();
    error_ = device_->Stop(TakeNotify(false));
}

void TMediaPlayer::SetNotify(bool notify) {
    notify_chosen_ = true;
    notify_ = notify;
}

void TMediaPlayer::HandleNotify(std::uint32_t code) {
    // The value is stored before OnNotify runs, so the handler can read it through NotifyValue.
    switch (code) {
        case mci::NotifySuccessful: notify_value_ = TMPNotifyValues::nvSuccessful; break;
        case mci::NotifySuperseded: notify_value_ = TMPNotifyValues::nvSuperseded; break;
        case mci::NotifyAborted: notify_value_ = TMPNotifyValues::nvAborted; break;
        default: notify_value_ = TMPNotifyValues::nvFailure; break;
    }
    if (OnNotify) owner_.Application().Guard([&] { OnNotify(this); });
}

}  // namespace morl
