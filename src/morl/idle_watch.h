#pragma once
#include <functional>
#include <string>

namespace morl {

// What a watcher hears from its desktop: that the user has turned idle (no input for the
// watch's time), once for each time they do (a source tells it again only after input came in
// between); and once, that the desktop is gone (the session is over).
class IdleListener {
public:
    virtual ~IdleListener() = default;
    virtual void UserIdle() = 0;
    virtual void DesktopGone() = 0;
};

// A desktop's way of telling idle time: GNOME's idle monitor, a Wayland idle protocol, the X
// server's idle counter.
class IdleSource {
public:
    virtual ~IdleSource() = default;
    // How the watcher names it in its one line about where it learns idle time.
    virtual std::string Name() const = 0;
    // Starts telling the listener, from the main loop, for as long as the source lives.
    virtual void Watch(IdleListener& listener) = 0;
    // Whether an application holds idleness back right now (a video playing). Where the
    // desktop holds back the idle turn itself while one does, this is never so.
    virtual bool Inhibited() { return false; }
};

// The saver as a process of its own.
class SaverProcess {
public:
    virtual ~SaverProcess() = default;
    // Starts it; false (with one line on standard error) when it could not be started.
    virtual bool Start() = 0;
    // Asks the running saver to end; its end is told to IdleWatch::SaverEnded.
    virtual void Stop() = 0;
};

// The watch itself: the saver each time the user turns idle, unless one runs already or an
// application holds idleness back (then nothing until the user has been back and gone idle
// again). A saver that ends without the user coming back (it failed, or someone ended it) is
// not started again until they have: the desktop tells no new idle turn before that, so a
// saver that cannot run is not started over and over. The watch ends when the desktop goes or
// when asked, each time after its saver has ended.
class IdleWatch : public IdleListener {
public:
    IdleWatch(IdleSource& source, SaverProcess& saver, std::function<void()> finished);

    void UserIdle() override;
    void DesktopGone() override;
    // The saver the watch started has ended.
    void SaverEnded();
    // Asked to end (SIGTERM, SIGINT): the saver ends too.
    void End();

    bool SaverRuns() const { return saver_runs_; }

private:
    IdleSource& source_;
    SaverProcess& saver_;
    std::function<void()> finished_;
    bool saver_runs_ = false;
    bool ending_ = false;
};

}  // namespace morl
