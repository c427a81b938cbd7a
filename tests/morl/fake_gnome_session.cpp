/*
 * Plays GNOME's idle monitor and session manager on a private D-Bus daemon, and runs the morl
 * program as a child process to be tested against them. Method calls are answered on a service
 * thread that runs a GLib loop, while the test thread sets the answers, fires watches and reads
 * call counts; mutex_ guards what the two share. Fire and DropIdleMonitor act on the first service
 * in the list, so the idle monitor has to be served before the session manager. The child's
 * standard error is gathered by a reader thread and searched by polling.
 */
#include "fake_gnome_session.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <future>

namespace morl::testing {

namespace {

constexpr const char* MonitorName = "org.gnome.Mutter.IdleMonitor";
constexpr const char* MonitorPath = "/org/gnome/Mutter/IdleMonitor/Core";
// GDBus holds calls and replies to these signatures, so the values MethodCalled returns must match
// them: (u) for the two watch ids, (b) for IsInhibited and nothing for RemoveWatch.
constexpr const char* MonitorXml =
    "<node><interface name='org.gnome.Mutter.IdleMonitor'>"
    "<method name='AddIdleWatch'><arg type='t' direction='in'/><arg type='u' direction='out'/></method>"
    "<method name='AddUserActiveWatch'><arg type='u' direction='out'/></method>"
    "<method name='RemoveWatch'><arg type='u' direction='in'/></method>"
    "<signal name='WatchFired'><arg type='u'/></signal>"
    "</interface></node>";
constexpr const char* ManagerXml =
    "<node><interface name='org.gnome.SessionManager'>"
    "<method name='IsInhibited'><arg type='u' direction='in'/><arg type='b' direction='out'/></method>"
    "</interface></node>";

// Opens a new connection at each call, and the caller owns it. The message-bus flag makes GLib say
// Hello to the daemon, without which the connection would get no unique name. A failure marks the
// test as failed and returns null.
GDBusConnection* Connect(const char* address) {
    GDBusConnection* client = g_dbus_connection_new_for_address_sync(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    EXPECT_NE(client, nullptr) << "no client on the test's bus";
    // With this on, GLib would end the whole test process when the bus closes the connection.
    if (client) g_dbus_connection_set_exit_on_close(client, FALSE);
    return client;
}

}  // namespace

// GDBus gets a pointer to this as the data of each call, so a Service is made on the heap and
// stays at its address until the session's destructor deletes it.
struct FakeGnomeSession::Service {
    FakeGnomeSession* session = nullptr;
    GDBusConnection* connection = nullptr;
    GDBusNodeInfo* node = nullptr;
    guint registration = 0;
};

FakeGnomeSession::FakeGnomeSession() : bus_(g_test_dbus_new(G_TEST_DBUS_NONE)), context_(g_main_context_new()) {
    g_test_dbus_up(bus_);
    loop_ = g_main_loop_new(context_, FALSE);
    thread_ = std::thread([this] {
        g_main_context_push_thread_default(context_);
        g_main_loop_run(loop_);
        g_main_context_pop_thread_default(context_);
    });
}

FakeGnomeSession::~FakeGnomeSession() {
    // The quit is queued on context_ and runs inside the loop. Called straight from this thread,
    // it could come before the new thread had started the loop, and then be lost.
    g_main_context_invoke(
        context_,
        [](gpointer loop) {
            g_main_loop_quit(static_cast<GMainLoop*>(loop));
            return G_SOURCE_REMOVE;
        },
        loop_);
    // Once the thread has ended no call can arrive, so the lists below are read without the mutex.
    thread_.join();
    for (GDBusMethodInvocation* invocation : unanswered_) g_object_unref(invocation);
    for (Service* service : services_) {
        if (service->connection) {
            g_dbus_connection_unregister_object(service->connection, service->registration);
            g_dbus_connection_close_sync(service->connection, nullptr, nullptr);
            g_object_unref(service->connection);
        }
        g_dbus_node_info_unref(service->node);
        delete service;
    }
    // The loop no longer runs, so work that the unregistering and closing left queued on context_
    // is carried out here, before the context is released.
    while (g_main_context_iteration(context_, FALSE)) {
    }
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
    g_test_dbus_down(bus_);
    g_object_unref(bus_);
}

std::string FakeGnomeSession::Address() const { return g_test_dbus_get_bus_address(bus_); }

GDBusConnection* FakeGnomeSession::Client() const { return Connect(g_test_dbus_get_bus_address(bus_)); }

void FakeGnomeSession::Serve(Service& service, const char* name, const char* path, const char* interface_xml) {
    service.session = this;
    service.connection = Client();
    ASSERT_NE(service.connection, nullptr);
    service.node = g_dbus_node_info_new_for_xml(interface_xml, nullptr);
    ASSERT_NE(service.node, nullptr);
    // Calls are served in the context that is the thread's default when registering: so it is
    // registered from the service thread.
    static const GDBusInterfaceVTable vtable = {&MethodCalled, nullptr, nullptr, {}};
    struct Registration {
        Service* service;
        const char* path;
        const GDBusInterfaceVTable* vtable;
        std::promise<guint> done;
    } registration{&service, path, &vtable, {}};
    // The registration lives on this stack while the service thread uses it. Waiting for the
    // future keeps it alive until the callback has stored the id; an id of 0 means that
    // registering failed.
    std::future<guint> registered = registration.done.get_future();
    g_main_context_invoke(
        context_,
        [](gpointer data) {
            auto* r = static_cast<Registration*>(data);
            r->done.set_value(g_dbus_connection_register_object(r->service->connection, r->path,
                                                                r->service->node->interfaces[0], r->vtable, r->service,
                                                                nullptr, nullptr));
            return G_SOURCE_REMOVE;
        },
        &registration);
    service.registration = registered.get();
    ASSERT_NE(service.registration, 0u);
    // The name is asked for last: a client may call as soon as the name has an owner, and by then
    // the object has to be there.
    GVariant* answer = g_dbus_connection_call_sync(
        service.connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", name, 4u /* do not queue */), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000,
        nullptr, nullptr);
    ASSERT_NE(answer, nullptr);
    guint32 reply = 0;
    g_variant_get(answer, "(u)", &reply);
    g_variant_unref(answer);
    ASSERT_EQ(reply, 1u) << name << " was not ours (1: primary owner)";
}

void FakeGnomeSession::ServeIdleMonitor(Answer add_idle_watch, Answer add_user_active_watch) {
    {
        // Answers are in place before the service can be called. The lock ends before Serve, which
        // waits for the service thread: that thread may itself be waiting for mutex_ in
        // MethodCalled, and the two would block each other.
        const std::lock_guard<std::mutex> lock(mutex_);
        answers_["AddIdleWatch"] = add_idle_watch;
        answers_["AddUserActiveWatch"] = add_user_active_watch;
        answers_["RemoveWatch"] = Answer::Yes;
        services_.push_back(new Service);
    }
    Serve(*services_.back(), MonitorName, MonitorPath, MonitorXml);
}

void FakeGnomeSession::ServeSessionManager(Answer is_inhibited) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // Answer::Yes means that the call gets a normal reply. The reply itself is always false,
        // so nothing is inhibited.
        answers_["IsInhibited"] = is_inhibited;
        services_.push_back(new Service);
    }
    Serve(*services_.back(), "org.gnome.SessionManager", "/org/gnome/SessionManager", ManagerXml);
}

void FakeGnomeSession::MethodCalled(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                                    GVariant*, GDBusMethodInvocation* invocation, gpointer data) {
    FakeGnomeSession& self = *static_cast<Service*>(data)->session;
    const std::lock_guard<std::mutex> lock(self.mutex_);
    // Counted before the answer is chosen, so refused and unanswered calls count too, and a client
    // that has its reply is already in the count.
    ++self.calls_[method];
    const std::string name = method;
    switch (self.answers_[name]) {
        case Answer::Never: self.unanswered_.push_back(invocation); return;  // kept, and so never answered
        case Answer::Refuse:
            g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.Failed", "refused");
            return;
        case Answer::Yes: break;
    }
    if (name == "AddIdleWatch") {
        // Every idle watch gets the same id, which a test can fire without asking for it, while
        // each user-active watch below gets the next number.
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", IdleWatchId));
    } else if (name == "AddUserActiveWatch") {
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", self.next_active_id_++));
    } else if (name == "IsInhibited") {
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", FALSE));
    } else {
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }
}

void FakeGnomeSession::Fire(std::uint32_t id) {
    ASSERT_FALSE(services_.empty());
    GDBusConnection* monitor = services_.front()->connection;
    // No destination is given, so the signal goes to every client that subscribed. The flush makes
    // sure it has left this process on return, not that morl has handled it.
    ASSERT_TRUE(g_dbus_connection_emit_signal(monitor, nullptr, MonitorPath, MonitorName, "WatchFired",
                                              g_variant_new("(u)", id), nullptr));
    ASSERT_TRUE(g_dbus_connection_flush_sync(monitor, nullptr, nullptr));
}

void FakeGnomeSession::DropIdleMonitor() {
    ASSERT_FALSE(services_.empty());
    Service& monitor = *services_.front();
    g_dbus_connection_unregister_object(monitor.connection, monitor.registration);
    ASSERT_TRUE(g_dbus_connection_close_sync(monitor.connection, nullptr, nullptr));
    g_object_unref(monitor.connection);
    // Null tells the destructor that this connection is already closed and released. The Service
    // stays first in the list, so Fire must not be called after this.
    monitor.connection = nullptr;
}

int FakeGnomeSession::Calls(const std::string& method) {
    const std::lock_guard<std::mutex> lock(mutex_);
    return calls_[method];
}

MorlProcess::MorlProcess(const std::vector<std::string>& arguments, const std::string& bus_address) {
    gchar* runtime = g_dir_make_tmp("morl-runtime-XXXXXX", nullptr);
    EXPECT_NE(runtime, nullptr);
    runtime_ = runtime ? runtime : "";
    g_free(runtime);
    // MORL_PROGRAM in the environment names another build of the program to check.
    const char* program = std::getenv("MORL_PROGRAM");
    std::vector<std::string> argv_text = {program && *program ? program : MORL_PROGRAM};
    argv_text.insert(argv_text.end(), arguments.begin(), arguments.end());
    std::vector<gchar*> argv;
    // These pointers lead into argv_text, which must not change or go away until the spawn below
    // is done.
    for (std::string& argument : argv_text) argv.push_back(argument.data());
    argv.push_back(nullptr);
    gchar** env = g_get_environ();
    // Only the child's copy of the environment changes. Without either display variable it finds
    // no desktop to draw on, and the bus address leads it to the test's bus.
    env = g_environ_unsetenv(env, "DISPLAY");
    env = g_environ_unsetenv(env, "WAYLAND_DISPLAY");
    env = g_environ_setenv(env, "XDG_RUNTIME_DIR", runtime_.c_str(), TRUE);
    env = g_environ_setenv(env, "DBUS_SESSION_BUS_ADDRESS", bus_address.c_str(), TRUE);
    int error_fd = -1;
    GError* error = nullptr;
    const gboolean started = g_spawn_async_with_pipes(nullptr, argv.data(), env, G_SPAWN_DO_NOT_REAP_CHILD, nullptr,
                                                      nullptr, &pid_, nullptr, nullptr, &error_fd, &error);
    g_strfreev(env);
    EXPECT_TRUE(started) << (error ? error->message : "");
    if (error) g_error_free(error);
    if (!started) return;
    // Reading goes on all the time because a child that fills the pipe would block. The loop ends
    // when the last process holding the write end closes it.
    reader_ = std::thread([this, error_fd] {
        char buffer[4096];
        ssize_t count = 0;
        while ((count = read(error_fd, buffer, sizeof buffer)) > 0) {
            const std::lock_guard<std::mutex> lock(mutex_);
            text_.append(buffer, static_cast<std::size_t>(count));
        }
        close(error_fd);
    });
}

MorlProcess::~MorlProcess() {
    // A reaped pid may already belong to another process, so it is not signalled.
    if (pid_ > 0 && !reaped_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    // The savers it started keep the pipe open until they end: they have no display to show on.
    if (reader_.joinable()) reader_.join();
    if (!runtime_.empty()) rmdir(runtime_.c_str());
}

void MorlProcess::Signal(int signal) const {
    ASSERT_GT(pid_, 0);
    ASSERT_EQ(kill(pid_, signal), 0);
}

int MorlProcess::ExitCodeWithin(std::chrono::milliseconds limit) {
    if (reaped_) return exit_code_;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    reaped_ = true;
    // A normal exit gives its own code and a signal gives 128 plus its number, as in a shell:
    // SIGKILL, 9, gives 137. The result is kept because a child can be waited for only once; -1
    // above means it was still running at the limit.
    exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return exit_code_;
}

bool MorlProcess::SaidWithin(const std::string& words, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (Said(words) == 0) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

int MorlProcess::Said(const std::string& words) {
    const std::lock_guard<std::mutex> lock(mutex_);
    int count = 0;
    // Counts matches that do not overlap, so "aa" is found twice in "aaaa". The words must not be
    // empty, because the search moves on by their length.
    for (std::size_t at = text_.find(words); at != std::string::npos; at = text_.find(words, at + words.size())) {
        ++count;
    }
    return count;
}

std::string MorlProcess::Text() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return text_;
}

}  // namespace morl::testing
