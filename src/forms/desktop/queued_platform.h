#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "forms/desktop/message_queue.h"
#include "forms/platform.h"

namespace morl {

class QueuedPlatform;
class QueuedWindow;

// Hands a media device's notifications to its player through the message loop. It may be
// called until the device is destroyed, from the UI thread only; once the device is gone its
// notifications find no player and are dropped.
class MediaNotifier {
public:
    MediaNotifier(QueuedPlatform& platform, WindowHandle player) : platform_(&platform), player_(player) {}
    // The handle the notifications are posted to, standing for the player.
    WindowHandle Player() const { return player_; }
    void operator()(std::uint32_t code) const;

private:
    QueuedPlatform* platform_;
    WindowHandle player_;
};

// Makes the device behind a media player.
using MediaDeviceFactory = std::function<std::unique_ptr<MciDevice>(const MediaNotifier& notify)>;

// The core of a backend whose system has no message queue in the framework's terms (the
// offscreen platform, the Linux desktops): a queue of its own, the registry of the forms'
// windows, timers that coalesce (a late timer posts one tick, not a burst), one paint waiting
// per window, the dispatch of messages to forms and of media notifications to their players.
// A backend derives from it and supplies the clock, how to wait for its system's events, and
// how to be woken while it waits.
class QueuedPlatform : public Platform {
public:
    // Platform.
    bool WaitMessage(TMsg& msg) override;
    bool TakeWaitingMessage(TMsg& msg) override;
    void Dispatch(const TMsg& msg) override;
    void PostQuit() override;
    std::unique_ptr<MciDevice> CreateMciDevice(TMediaPlayer& player) override;
    // The system colours as Windows gives them by default: these platforms have no theme.
    TColor ColorToRGB(TColor color) const override { return WindowsDefaultColorToRGB(color); }

    // How the media devices of this platform are made; without one, a device that plays
    // nothing (the saver runs as with sound off).
    MediaDeviceFactory media_factory;

    // For the windows and devices. Posting stamps the message with the platform's clock.
    void Post(const TMsg& msg);
    // Asks for a paint of the window, unless one already waits: the system merges them.
    void PostPaint(WindowHandle window);
    // A new handle for a window, a text box or a player: numbered from above every X resource
    // id (29 bits), so a handle of ours never names another program's window by accident.
    WindowHandle NewHandle() { return next_handle_++; }
    // A form's window; native is nullptr when the form draws into a window that is not ours.
    void RegisterWindow(WindowHandle handle, TForm& form, QueuedWindow* native);
    // Forgets the window with its timers and the messages still waiting for it.
    void UnregisterWindow(WindowHandle handle);
    void StartTimer(WindowHandle window, std::uint32_t id, std::uint32_t interval_ms);
    void StopTimer(WindowHandle window, std::uint32_t id);
    bool TimerRunning(WindowHandle window, std::uint32_t id) const;

protected:
    struct RegisteredWindow {
        TForm* form;
        QueuedWindow* native;
    };

    // The platform's clock, in milliseconds.
    virtual std::uint64_t NowMs() const = 0;
    // Waits for the system's events until the given time on the platform's clock (none: until
    // an event arrives), handling them, which may post messages. False when nothing can ever
    // arrive, so the loop ends instead of hanging.
    virtual bool WaitForEvents(std::optional<std::uint64_t> until_ms) = 0;
    // Handles the system's events that are already waiting, without waiting.
    virtual void PollEvents() {}
    // Ends a wait in progress: a message was posted from inside the system's handling.
    virtual void Wake() {}
    // The point a message carries when its poster gave none.
    virtual TPoint MessagePoint() const { return TPoint{}; }
    // Hands a message to its form; a backend may add what its system does around it.
    virtual void DispatchToForm(TForm& form, const TMsg& msg);
    // A message for a handle that is neither a form nor a player (a backend's own child).
    virtual void DispatchOther(const TMsg& /*msg*/) {}
    // The device behind a player, when no factory is set.
    virtual std::unique_ptr<MciDevice> CreateMediaDevice(const MediaNotifier& notify);
    // Whether a timer of this window may tick now: a backend that paces drawing by its
    // display holds the ticks of a window whose last frame is not shown yet.
    virtual bool TimerMayTick(WindowHandle /*window*/) { return true; }
    // Posts one tick for each timer that is due, unless one already waits.
    void PostDueTimers();
    // When the next timer comes due; none when no timer runs.
    std::optional<std::uint64_t> NextTimerDue() const;
    bool Quitting() const { return quit_; }
    MessageQueue& Queue() { return queue_; }
    const std::map<WindowHandle, RegisteredWindow>& Windows() const { return windows_; }
    const RegisteredWindow* FindRegistered(WindowHandle handle) const;

private:
    struct Timer {
        WindowHandle window;
        std::uint32_t id;
        std::uint32_t interval_ms;
        std::uint64_t due_ms;
    };
    friend class PlayerRegistration;
    WindowHandle RegisterPlayer(TMediaPlayer& player);
    void UnregisterPlayer(WindowHandle handle);

    MessageQueue queue_;
    bool quit_ = false;
    std::vector<Timer> timers_;
    std::map<WindowHandle, RegisteredWindow> windows_;
    std::map<WindowHandle, TMediaPlayer*> players_;
    WindowHandle next_handle_ = 0x40000000u;
};

}  // namespace morl
