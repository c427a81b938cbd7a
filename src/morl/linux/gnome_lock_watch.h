#pragma once
#include <functional>
#include <memory>

namespace morl {

// Watches for GNOME's screen shield: when org.gnome.ScreenSaver on the session bus says it has
// become active (the lock screen is up), calls on_lock once, from a thread of its own. Only the
// owner of that name is heard. Without a session bus, or outside GNOME, it waits for nothing.
class GnomeLockWatch {
public:
    explicit GnomeLockWatch(std::function<void()> on_lock);
    ~GnomeLockWatch();
    GnomeLockWatch(const GnomeLockWatch&) = delete;
    GnomeLockWatch& operator=(const GnomeLockWatch&) = delete;

    // Whether it listens (a session bus was there).
    bool Listening() const;

private:
    struct Listener;
    std::unique_ptr<Listener> listener_;
};

}  // namespace morl
