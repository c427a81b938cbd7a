// The watcher: the saver after idle time on a desktop without a saver daemon. It waits in
// GLib's main loop, on its desktop's connection, the saver's end and its signals alone, so it
// takes no processor time while the user works or the saver shows.
#include "morl/linux/watch_command.h"

#include <glib-unix.h>
#include <glib.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "morl/idle_watch.h"
#include "morl/linux/autostart_entry.h"
#include "morl/linux/idle_sources.h"
#include "morl/linux/saver_child.h"

namespace morl {

namespace {

// This program's own file, for the saver it starts and the entry that starts it at login.
std::string ProgramPath() {
    gchar* path = g_file_read_link("/proc/self/exe", nullptr);
    if (!path) return "morl";
    std::string program(path);
    g_free(path);
    return program;
}

gboolean EndWatch(gpointer watch) {
    static_cast<IdleWatch*>(watch)->End();
    return G_SOURCE_CONTINUE;
}

// Between the source and the watch: says in one line that the desktop is gone, the watch's
// own end of it.
class DesktopGoneLine : public IdleListener {
public:
    DesktopGoneLine(IdleWatch& watch, std::string source) : watch_(watch), source_(std::move(source)) {}
    void UserIdle() override { watch_.UserIdle(); }
    void DesktopGone() override {
        std::fprintf(stderr, "morl: %s is gone with the desktop: the watch ends\n", source_.c_str());
        watch_.DesktopGone();
    }

private:
    IdleWatch& watch_;
    std::string source_;
};

int Watch(const LinuxCommandLine& line) {
    std::string why;
    const std::unique_ptr<IdleSource> source = OpenIdleSource(line.idle_time, why);
    if (!source) {
        std::fprintf(stderr, "morl: --watch cannot learn idle time here: %s\n", why.c_str());
        return 1;
    }
    std::fprintf(stderr, "morl: watching for %s without input through %s\n", WatchMinutesPhrase(line).c_str(),
                 source->Name().c_str());

    std::vector<std::string> command = {ProgramPath(), "/s"};
    for (const std::string& option : SaverOptions(line)) command.push_back(option);
    IdleWatch* watch_ptr = nullptr;
    SaverChild saver(command, [&watch_ptr] { watch_ptr->SaverEnded(); });
    // A flag rather than a main loop's quit: the watch may finish before the loop would run
    // (a desktop gone at once), and a quit before the run is lost.
    bool finished = false;
    IdleWatch watch(*source, saver, [&finished] { finished = true; });
    watch_ptr = &watch;
    DesktopGoneLine listener(watch, source->Name());
    const guint signals[] = {g_unix_signal_add(SIGTERM, &EndWatch, &watch), g_unix_signal_add(SIGINT, &EndWatch, &watch),
                             g_unix_signal_add(SIGHUP, &EndWatch, &watch)};
    source->Watch(listener);
    while (!finished) g_main_context_iteration(nullptr, TRUE);
    for (const guint signal : signals) g_source_remove(signal);
    return 0;
}

int WatchAtLogin(const LinuxCommandLine& line) {
    const std::string path = AutostartEntryPath(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
    if (path.empty()) {
        std::fprintf(stderr, "morl: no folder for the autostart entry: neither XDG_CONFIG_HOME nor HOME is set\n");
        return 1;
    }
    if (line.start == LinuxStart::NoWatchAtLogin) {
        bool removed = false;
        const std::string error = RemoveAutostartEntry(path, removed);
        if (!error.empty()) {
            std::fprintf(stderr, "morl: %s\n", error.c_str());
            return 1;
        }
        std::printf(removed ? "morl: no watch at login any more (%s removed)\n"
                            : "morl: there was no watch at login (no %s)\n",
                    path.c_str());
        return 0;
    }
    std::vector<std::string> command = {ProgramPath(), "--watch", line.watch_minutes};
    for (const std::string& option : SaverOptions(line)) command.push_back(option);
    if (const std::string error = WriteAutostartEntry(path, AutostartEntryText(command)); !error.empty()) {
        std::fprintf(stderr, "morl: %s\n", error.c_str());
        return 1;
    }
    std::printf("morl: from the next login on, the saver shows after %s without input (%s)\n",
                WatchMinutesPhrase(line).c_str(), path.c_str());
    return 0;
}

}  // namespace

std::optional<int> RunWatchCommand(const LinuxCommandLine& line) {
    switch (line.start) {
        case LinuxStart::Watch: return Watch(line);
        case LinuxStart::WatchAtLogin:
        case LinuxStart::NoWatchAtLogin: return WatchAtLogin(line);
        default: return std::nullopt;
    }
}

}  // namespace morl
