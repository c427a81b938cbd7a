#pragma once
// GNOME's session as the watcher meets it on the session bus, made to behave as a test needs:
// a private bus (its own dbus-daemon), Mutter's idle monitor and the session manager, served
// from a thread of their own; and the watcher as a process of its own on that bus.
#include <gio/gio.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace morl::testing {

// How a service meets a call: it answers, it answers with an error, or it never answers.
enum class Answer { Yes, Refuse, Never };

class FakeGnomeSession {
public:
    // The idle watch's id; each user-active watch gets the next one from UserActiveIds.
    static constexpr std::uint32_t IdleWatchId = 1;
    static constexpr std::uint32_t UserActiveIds = 100;

    FakeGnomeSession();
    ~FakeGnomeSession();
    FakeGnomeSession(const FakeGnomeSession&) = delete;
    FakeGnomeSession& operator=(const FakeGnomeSession&) = delete;

    std::string Address() const;
    // Owns org.gnome.Mutter.IdleMonitor, meeting AddIdleWatch and AddUserActiveWatch so.
    void ServeIdleMonitor(Answer add_idle_watch, Answer add_user_active_watch);
    // Owns org.gnome.SessionManager, meeting IsInhibited so (nothing inhibits when it answers).
    void ServeSessionManager(Answer is_inhibited);
    // The monitor's owner sends WatchFired(id).
    void Fire(std::uint32_t id);
    // The monitor leaves the bus (its name with it).
    void DropIdleMonitor();
    // How often a method was called so far.
    int Calls(const std::string& method);
    // A client of the bus of its own, owning nothing (the caller unrefs it).
    GDBusConnection* Client() const;

private:
    struct Service;
    static void MethodCalled(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                             GVariant*, GDBusMethodInvocation* invocation, gpointer service);
    void Serve(Service& service, const char* name, const char* path, const char* interface_xml);

    GTestDBus* bus_ = nullptr;
    GMainContext* context_ = nullptr;
    GMainLoop* loop_ = nullptr;
    std::thread thread_;
    std::mutex mutex_;
    std::map<std::string, int> calls_;
    std::map<std::string, Answer> answers_;
    std::vector<GDBusMethodInvocation*> unanswered_;
    std::uint32_t next_active_id_ = UserActiveIds;
    std::vector<Service*> services_;
};

// morl as a process of its own on the session's bus, with no display of any kind and a runtime
// folder of its own; what it says on standard error is kept.
class MorlProcess {
public:
    MorlProcess(const std::vector<std::string>& arguments, const std::string& bus_address);
    ~MorlProcess();
    MorlProcess(const MorlProcess&) = delete;
    MorlProcess& operator=(const MorlProcess&) = delete;

    pid_t Pid() const { return pid_; }
    void Signal(int signal) const;
    // Its exit code once it ended within the limit; -1 (and it is killed) when it had not.
    int ExitCodeWithin(std::chrono::milliseconds limit);
    // Whether a line holding the words has come, waiting for it at most the limit.
    bool SaidWithin(const std::string& words, std::chrono::milliseconds limit);
    // How many lines so far hold the words.
    int Said(const std::string& words);
    std::string Text();

private:
    pid_t pid_ = 0;
    bool reaped_ = false;
    int exit_code_ = -1;
    std::string runtime_;
    std::mutex mutex_;
    std::string text_;
    std::thread reader_;
};

}  // namespace morl::testing
