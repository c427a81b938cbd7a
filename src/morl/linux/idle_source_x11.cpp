// The X server's idle time: the SYNC extension's IDLETIME counter, with two alarms the server
// sends when they trigger: one when the counter reaches the watch's time, one when it falls
// back (input came), which sets the first again. Nothing is asked on a timer. The X server's
// own saver timeout plays no part. Where a saver daemon runs, the desktop already shows savers
// on idle time (and runs morl among them): the watcher leaves the session to it.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/sync.h>
#include <glib-unix.h>
#include <sys/socket.h>

#include <cstdlib>
#include <cstring>
#include <utility>

#include "morl/linux/idle_sources.h"
#include "morl/linux/session_bus.h"

namespace morl {

namespace {

// The saver daemons that own a D-Bus name of their own while they run.
constexpr const char* DaemonBusNames[][2] = {
    {"org.mate.ScreenSaver", "mate-screensaver"},
    {"org.cinnamon.ScreenSaver", "cinnamon-screensaver"},
    {"org.xfce.ScreenSaver", "xfce4-screensaver"},
    {"org.gnome.ScreenSaver", "a GNOME screen saver"},
};

// The saver daemon that runs on this display, or nullptr. XScreenSaver sets the property
// _SCREENSAVER_VERSION on the root window for as long as it runs; the others hold their names
// on the session bus.
const char* RunningSaverDaemon(Display* display) {
    const Atom version = XInternAtom(display, "_SCREENSAVER_VERSION", True);
    if (version != None) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* value = nullptr;
        const int status = XGetWindowProperty(display, DefaultRootWindow(display), version, 0, 0, False,
                                              AnyPropertyType, &type, &format, &count, &after, &value);
        if (value) XFree(value);
        if (status == Success && type != None) return "xscreensaver";
    }
    if (GDBusConnection* bus = SessionBus()) {
        for (const auto& daemon : DaemonBusNames) {
            if (NameHasOwner(bus, daemon[0])) return daemon[1];
        }
    }
    return nullptr;
}

XSyncValue Value(std::int64_t number) {
    XSyncValue value;
    XSyncIntsToValue(&value, static_cast<unsigned int>(number & 0xffffffff), static_cast<int>(number >> 32));
    return value;
}

class X11IdleSource : public IdleSource {
public:
    X11IdleSource(Display* display, int sync_events, XSyncCounter idle_counter, std::chrono::milliseconds idle_time)
        : display_(display), sync_events_(sync_events), idle_counter_(idle_counter), idle_time_(idle_time) {}

    ~X11IdleSource() override {
        if (fd_watch_) g_source_remove(fd_watch_);
        if (!lost_) {
            if (idle_alarm_) XSyncDestroyAlarm(display_, idle_alarm_);
            if (back_alarm_) XSyncDestroyAlarm(display_, back_alarm_);
        }
        XCloseDisplay(display_);
    }

    // Xlib found the connection broken (a read or a write failed): instead of its exit, the
    // desktop's end as the watcher ends on it.
    static void ConnectionLost(Display*, void* self) { static_cast<X11IdleSource*>(self)->lost_ = true; }

    std::string Name() const override { return "the X server's idle counter"; }

    void Watch(IdleListener& listener) override {
        listener_ = &listener;
        idle_alarm_ = SetAlarm(None, XSyncPositiveComparison, Value(idle_time_.count()));
        XFlush(display_);
        fd_watch_ = g_unix_fd_add(ConnectionNumber(display_), static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                                  &Readable, this);
        // What Xlib read while it wrote is queued already: the socket will not tell of it.
        HandleEvents();
    }

private:
    // An alarm on the idle counter (a new one for None) that triggers once when the counter
    // compares with the value as the test says, at once if it does already.
    XSyncAlarm SetAlarm(XSyncAlarm alarm, XSyncTestType test, XSyncValue value) {
        XSyncAlarmAttributes attributes{};
        attributes.trigger.counter = idle_counter_;
        attributes.trigger.value_type = XSyncAbsolute;
        attributes.trigger.test_type = test;
        attributes.trigger.wait_value = value;
        attributes.delta = Value(0);
        attributes.events = True;
        const unsigned long fields =
            XSyncCACounter | XSyncCAValueType | XSyncCATestType | XSyncCAValue | XSyncCADelta | XSyncCAEvents;
        if (alarm == None) return XSyncCreateAlarm(display_, fields, &attributes);
        XSyncChangeAlarm(display_, alarm, fields, &attributes);
        return alarm;
    }

    void Alarm(const XSyncAlarmNotifyEvent& event) {
        if (event.state == XSyncAlarmDestroyed) return;
        if (event.alarm == idle_alarm_) {
            // Back when the counter falls below where it stands now; set before the saver starts.
            XSyncValue below;
            int overflow = 0;
            XSyncValueSubtract(&below, event.counter_value, Value(1), &overflow);
            back_alarm_ = SetAlarm(back_alarm_, XSyncNegativeComparison, below);
            XFlush(display_);
            if (listener_) listener_->UserIdle();
        } else if (event.alarm == back_alarm_) {
            SetAlarm(idle_alarm_, XSyncPositiveComparison, Value(idle_time_.count()));
            XFlush(display_);
        }
    }

    // The server's end is seen on the socket itself, before Xlib, which would end the process.
    bool ServerGone() {
        char byte = 0;
        return recv(ConnectionNumber(display_), &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
    }

    gboolean Read(GIOCondition condition) {
        if (!lost_ && !(condition & (G_IO_HUP | G_IO_ERR)) && !ServerGone()) HandleEvents();
        if (lost_ || (condition & (G_IO_HUP | G_IO_ERR)) || ServerGone()) {
            lost_ = true;
            fd_watch_ = 0;
            if (listener_) std::exchange(listener_, nullptr)->DesktopGone();
            return G_SOURCE_REMOVE;
        }
        return G_SOURCE_CONTINUE;
    }

    void HandleEvents() {
        while (!lost_ && XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == sync_events_ + XSyncAlarmNotify) Alarm(reinterpret_cast<XSyncAlarmNotifyEvent&>(event));
        }
    }

    static gboolean Readable(gint, GIOCondition condition, gpointer self) {
        return static_cast<X11IdleSource*>(self)->Read(condition);
    }

    Display* display_;
    int sync_events_;
    XSyncCounter idle_counter_;
    std::chrono::milliseconds idle_time_;
    IdleListener* listener_ = nullptr;
    XSyncAlarm idle_alarm_ = None;
    XSyncAlarm back_alarm_ = None;
    guint fd_watch_ = 0;
    bool lost_ = false;  // the connection broke under Xlib
};

// Xlib's report of a broken connection, a line of its own before it would end the process:
// the watcher says it in its own words.
int QuietIOError(Display*) { return 0; }

// The server's IDLETIME counter, or None.
XSyncCounter IdleCounter(Display* display) {
    int count = 0;
    XSyncSystemCounter* counters = XSyncListSystemCounters(display, &count);
    XSyncCounter found = None;
    for (int k = 0; k < count; ++k) {
        if (std::strcmp(counters[k].name, "IDLETIME") == 0) found = counters[k].counter;
    }
    if (counters) XSyncFreeSystemCounterList(counters);
    return found;
}

}  // namespace

std::unique_ptr<IdleSource> OpenX11IdleSource(std::chrono::milliseconds idle_time, std::string& why) {
    const char* name = std::getenv("DISPLAY");
    Display* display = name && *name ? XOpenDisplay(nullptr) : nullptr;
    if (!display) {
        why = "no X display";
        return nullptr;
    }
    int sync_events = 0;
    int sync_errors = 0;
    int major = 0;
    int minor = 0;
    XSyncCounter counter = None;
    if (XSyncQueryExtension(display, &sync_events, &sync_errors) && XSyncInitialize(display, &major, &minor)) {
        counter = IdleCounter(display);
    }
    if (counter == None) {
        why = "the X server keeps no idle counter";
    } else if (const char* daemon = RunningSaverDaemon(display)) {
        why = std::string("the X display has its saver daemon, ") + daemon + " (choose Morl in its settings)";
    } else {
        auto source = std::make_unique<X11IdleSource>(display, sync_events, counter, idle_time);
        XSetIOErrorHandler(&QuietIOError);
        XSetIOErrorExitHandler(display, &X11IdleSource::ConnectionLost, source.get());
        return source;
    }
    XCloseDisplay(display);
    return nullptr;
}

}  // namespace morl
