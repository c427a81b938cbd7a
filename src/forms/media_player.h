#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "forms/events.h"
#include "rtl/errors.h"

namespace morl {

class TForm;

// A failure of a media device: its message is the system's text for the MCI error.
class EMCIDeviceError : public Exception {
public:
    using Exception::Exception;
};

enum class TMPModes { mpNotReady, mpStopped, mpPlaying, mpRecording, mpSeeking, mpPaused, mpOpen };
enum class TMPNotifyValues { nvSuccessful, nvSuperseded, nvAborted, nvFailure };

// The MCI numbers the player speaks in, as the system defines them.
namespace mci {
constexpr std::uint32_t ModeNotReady = 524;
constexpr std::uint32_t ModeStop = 525;
constexpr std::uint32_t ModePlay = 526;
constexpr std::uint32_t ModeRecord = 527;
constexpr std::uint32_t ModeSeek = 528;
constexpr std::uint32_t ModePause = 529;
constexpr std::uint32_t ModeOpen = 530;
constexpr std::uint32_t NotifySuccessful = 1;
constexpr std::uint32_t NotifySuperseded = 2;
constexpr std::uint32_t NotifyAborted = 4;
constexpr std::uint32_t NotifyFailure = 8;
constexpr std::uint32_t ErrorInvalidDeviceId = 257;  // no device open
constexpr std::uint32_t NotifyMessage = 0x3B9;       // MM_MCINOTIFY
}  // namespace mci

// One MCI device as a backend drives it: each command returns the system's result code
// (0 is success). Notifications arrive as NotifyMessage posted to NotifyWindow, with the
// notification code in wParam, and reach TMediaPlayer::HandleNotify.
class MciDevice {
public:
    virtual ~MciDevice() = default;
    virtual std::uint32_t Open(const std::string& element) = 0;  // MCI_OPEN, element, wait
    virtual std::uint32_t Close() = 0;                            // MCI_CLOSE, wait
    virtual std::uint32_t StatusMode(std::uint32_t& mode) = 0;    // MCI_STATUS mode, wait
    virtual std::uint32_t StatusPosition(std::uint32_t& position) = 0;
    virtual std::uint32_t StatusLength(std::uint32_t& length) = 0;
    virtual std::uint32_t Play(bool notify) = 0;                  // MCI_PLAY, no wait
    virtual std::uint32_t SeekToStart() = 0;                      // MCI_SEEK to start, wait
    virtual std::uint32_t Stop(bool notify) = 0;                  // MCI_STOP, wait
    virtual std::string ErrorText(std::uint32_t code) = 0;
};

// The invisible media player: opens a file on the device its extension selects, plays,
// stops, and tells when a command it asked about has ended.
class TMediaPlayer : public TObject {
public:
    explicit TMediaPlayer(TForm& owner);
    ~TMediaPlayer() override;  // closes an open device, which ends the music

    std::string FileName;
    bool AutoRewind = true;
    bool Visible = false;
    TNotifyEvent OnNotify;

    // Closes a device opened before, then opens FileName; EMCIDeviceError on failure.
    void Open();
    void Close();
    // Queries the mode; Error tells whether the query succeeded.
    TMPModes Mode();
    // Plays from the current position without waiting (rewinding first when at the end);
    // an MCI failure only sets Error. EMCIDeviceError when no device is open.
    void Play();
    // Stops and waits; EMCIDeviceError when no device is open.
    void Stop();
    // Whether the next command that can ask for a notification does; lapses with it.
    void SetNotify(bool notify);
    std::uint32_t Error() const { return error_; }
    TMPNotifyValues NotifyValue() const { return notify_value_; }
    bool IsOpen() const { return open_; }

    // For the backends: a notification for this player's device.
    void HandleNotify(std::uint32_t code);

private:
    // Whether this command asks for a notification: the pending choice, else the default.
    bool TakeNotify(bool default_value);
    void RequireOpen() const;

    TForm& owner_;
    std::unique_ptr<MciDevice> device_;
    bool open_ = false;
    std::uint32_t error_ = 0;
    bool notify_chosen_ = false;
    bool notify_ = false;
    TMPNotifyValues notify_value_ = TMPNotifyValues::nvSuccessful;
};

}  // namespace morl
