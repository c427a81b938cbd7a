#pragma once
#include <functional>
#include <memory>

namespace morl {

// Watches for GNOME's screen shield: when org.gnome.ScreenSaver on the session bus says it has
// become active (the lock screen is up), calls on_lock once, from a thread of its own. Only the
// owner of that name is heard. Without a session bus, or outside GNOME, it waits for nothing.
// The bus is reached from that thread too, so a bus that is slow or never answers holds up
// nothing else.
class GnomeLockWatch {
public:
    explicit GnomeLockWatch(std::function<void()> on_lock);
    ~GnomeLockWatch();
    GnomeLockWatch(const GnomeLockWatch&) = delete;
    GnomeLockWatch& operator=(const GnomeLockWatch&) = delete;

    // Waits until the watch's thread has reached the bus or given up (at most the bus's connect
    // limit): whether it listens.
    bool AwaitListening();

private:
    struct Listener;
    std::unique_ptr<Listener> listener_;
};

}  // namespace morl
