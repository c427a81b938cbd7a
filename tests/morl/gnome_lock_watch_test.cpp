// The saver's watch on GNOME's lock screen, on a private session bus: only the lock coming up,
// told by the owner of org.gnome.ScreenSaver, ends the saver.
#include "morl/linux/gnome_lock_watch.h"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "exit_code_within.h"
#include "morl/linux/session_bus.h"
#include "silent_bus.h"

namespace morl {
namespace {

class GnomeLockWatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        bus_ = g_test_dbus_new(G_TEST_DBUS_NONE);
        g_test_dbus_up(bus_);
    }
    void TearDown() override {
        g_test_dbus_down(bus_);
        g_object_unref(bus_);
    }

    // A client of the bus of its own, owning the shell's name when asked to.
    static GDBusConnection* Client(bool owns_the_name) {
        GDBusConnection* client = g_dbus_connection_new_for_address_sync(
            g_test_dbus_get_bus_address(bus_), static_cast<GDBusConnectionFlags>(
                G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        EXPECT_NE(client, nullptr);
        if (owns_the_name) {
            GVariant* answer = g_dbus_connection_call_sync(
                client, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
                g_variant_new("(su)", "org.gnome.ScreenSaver", 0u), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE,
                5000, nullptr, nullptr);
            EXPECT_NE(answer, nullptr);
            guint32 reply = 0;
            if (answer) g_variant_get(answer, "(u)", &reply);
            EXPECT_EQ(reply, 1u) << "the name was not ours (1: primary owner)";
            if (answer) g_variant_unref(answer);
        }
        return client;
    }

    static void SayActive(GDBusConnection* client, bool active) {
        ASSERT_TRUE(g_dbus_connection_emit_signal(client, nullptr, "/org/gnome/ScreenSaver", "org.gnome.ScreenSaver",
                                                  "ActiveChanged", g_variant_new("(b)", active), nullptr));
        ASSERT_TRUE(g_dbus_connection_flush_sync(client, nullptr, nullptr));
    }

    // Whether the flag is raised within the time given (a signal not heard shows only as a
    // wait that ends unmet).
    static bool Raised(const std::atomic<int>& flag, std::chrono::milliseconds within) {
        const auto until = std::chrono::steady_clock::now() + within;
        while (flag == 0 && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return flag != 0;
    }

    static GTestDBus* bus_;
};

GTestDBus* GnomeLockWatchTest::bus_ = nullptr;

TEST_F(GnomeLockWatchTest, TheShellsLockEndsTheSaverOnceAndNothingElseDoes) {
    std::atomic<int> ends{0};
    GnomeLockWatch watch([&ends] { ++ends; });
    ASSERT_TRUE(watch.AwaitListening());

    // Another client sending the shell's signal is not the shell.
    GDBusConnection* impostor = Client(false);
    SayActive(impostor, true);
    GDBusConnection* shell = Client(true);
    // The lock going away, or a shield that is not active, ends nothing.
    SayActive(shell, false);
    EXPECT_FALSE(Raised(ends, std::chrono::milliseconds(500))) << "the saver ended on another client's signal";

    SayActive(shell, true);
    EXPECT_TRUE(Raised(ends, std::chrono::seconds(10))) << "the lock screen came up and the saver went on";
    SayActive(shell, true);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(ends, 1);
    g_object_unref(impostor);
    g_object_unref(shell);
}

TEST(GnomeLockWatch, WithoutASessionBusItListensToNothingAndStartsNone) {
    const char* saved = g_getenv("DBUS_SESSION_BUS_ADDRESS");
    const std::string kept = saved ? saved : "";
    g_setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", TRUE);
    {
        GnomeLockWatch watch([] {});
        EXPECT_FALSE(watch.AwaitListening());
    }
    // No bus named anywhere: none is launched to listen on (GLib's own lookup would try).
    g_unsetenv("DBUS_SESSION_BUS_ADDRESS");
    gchar* runtime = g_dir_make_tmp("morl-no-bus-XXXXXX", nullptr);
    ASSERT_NE(runtime, nullptr);
    g_setenv("XDG_RUNTIME_DIR", runtime, TRUE);
    {
        GnomeLockWatch watch([] {});
        EXPECT_FALSE(watch.AwaitListening());
    }
    rmdir(runtime);
    g_free(runtime);
    if (saved) g_setenv("DBUS_SESSION_BUS_ADDRESS", kept.c_str(), TRUE);
}

TEST(GnomeLockWatch, ABusThatNeverSpeaksHoldsUpNothingAndIsGivenUpAfterItsLimit) {
    const testing::SilentBus bus;
    const char* saved = g_getenv("DBUS_SESSION_BUS_ADDRESS");
    const std::string kept = saved ? saved : "";
    g_setenv("DBUS_SESSION_BUS_ADDRESS", bus.Address().c_str(), TRUE);
    // Each in a process of its own, as a watch that hangs holds the process.
    // Made and ended at once: the saver's start goes on while the bus says nothing.
    EXPECT_EQ(morl::testing::ExitCodeWithin(
                  [] {
                      const GnomeLockWatch watch([] {});
                      return 0;
                  },
                  std::chrono::seconds(10)),
              0)
        << "making or ending the watch waited for the bus";
    // Left to wait: it gives the bus up after the connect limit.
    EXPECT_EQ(morl::testing::ExitCodeWithin(
                  [] {
                      GnomeLockWatch watch([] {});
                      return watch.AwaitListening() ? 2 : 0;
                  },
                  BusConnectLimit + std::chrono::seconds(10)),
              0);
    if (saved) g_setenv("DBUS_SESSION_BUS_ADDRESS", kept.c_str(), TRUE);
}

}  // namespace
}  // namespace morl
