// The watcher on a GNOME session that is broken or hostile: an idle monitor that refuses or
// never answers, a session manager that never answers, another client of the bus sending the
// monitor's signals, a bus that never speaks. The watcher has no display here: each saver it
// starts says so in one line and ends, which is how the checks count the savers.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <sstream>

#include "fake_gnome_session.h"
#include "silent_bus.h"
#include "morl/linux/session_bus.h"

namespace morl {
namespace {

using testing::Answer;
using testing::FakeGnomeSession;
using testing::MorlProcess;
using namespace std::chrono_literals;

// 1.2 seconds without input; the fake monitor says when they have passed.
const std::vector<std::string> WatchArguments = {"--watch", "0.02", "--no-sound"};
constexpr const char* SaverStarted = "no desktop for the saver here";
// Ample for anything the watcher does at once; what it must never wait for is the bus's own
// 25 seconds.
constexpr auto Soon = 10s;

bool CalledWithin(FakeGnomeSession& session, const std::string& method, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (session.Calls(method) == 0) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

long ResidentKilobytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    ADD_FAILURE() << "no VmRSS for " << pid;
    return 0;
}

TEST(WatchOnGnome, AMonitorThatRefusesOrNeverAnswersTheIdleWatchIsNoSourceAndTheWatcherSaysSo) {
    for (const Answer answer : {Answer::Refuse, Answer::Never}) {
        FakeGnomeSession session;
        session.ServeIdleMonitor(answer, Answer::Yes);
        MorlProcess watcher(WatchArguments, session.Address());
        // No other desktop here: the one line of a watch that cannot learn idle time.
        EXPECT_EQ(watcher.ExitCodeWithin(BusCallLimit + Soon), 1) << watcher.Text();
        EXPECT_EQ(watcher.Text(),
                  "morl: --watch cannot learn idle time here: GNOME's idle monitor set no idle watch; "
                  "no Wayland compositor; no X display\n");
        EXPECT_EQ(session.Calls("AddIdleWatch"), 1);
    }
}

TEST(WatchOnGnome, OnlyTheMonitorsOwnerStartsTheSaverAndAFloodFromAnotherClientCostsNothing) {
    FakeGnomeSession session;
    session.ServeIdleMonitor(Answer::Yes, Answer::Yes);
    session.ServeSessionManager(Answer::Yes);
    MorlProcess watcher(WatchArguments, session.Address());
    ASSERT_TRUE(CalledWithin(session, "AddIdleWatch", Soon)) << watcher.Text();
    ASSERT_TRUE(watcher.SaidWithin("through GNOME's idle monitor", Soon)) << watcher.Text();
    const long before = ResidentKilobytes(watcher.Pid());

    // Another client sends the monitor's signal for the idle watch and for the user-active
    // watches, over and over.
    GDBusConnection* impostor = session.Client();
    ASSERT_NE(impostor, nullptr);
    constexpr int Rounds = 10000;
    for (int round = 0; round < Rounds; ++round) {
        for (const std::uint32_t id : {FakeGnomeSession::IdleWatchId, FakeGnomeSession::UserActiveIds,
                                       FakeGnomeSession::UserActiveIds + 1}) {
            ASSERT_TRUE(g_dbus_connection_emit_signal(impostor, nullptr, "/org/gnome/Mutter/IdleMonitor/Core",
                                                      "org.gnome.Mutter.IdleMonitor", "WatchFired",
                                                      g_variant_new("(u)", id), nullptr));
        }
    }
    // The bus handles a client's messages in order: once it has answered this, it has passed
    // on every signal above to whoever it passes them to.
    GVariant* id = g_dbus_connection_call_sync(impostor, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                               "org.freedesktop.DBus", "GetId", nullptr, nullptr,
                                               G_DBUS_CALL_FLAGS_NONE, 60000, nullptr, nullptr);
    ASSERT_NE(id, nullptr);
    g_variant_unref(id);
    g_object_unref(impostor);

    // The owner's signal, after all of those: the one saver.
    session.Fire(FakeGnomeSession::IdleWatchId);
    EXPECT_TRUE(watcher.SaidWithin(SaverStarted, Soon)) << "the monitor's own signal started no saver";
    ASSERT_TRUE(CalledWithin(session, "AddUserActiveWatch", Soon));
    // Nothing of the flood stayed with the watcher (it was at 185 MB from 15 after 200,000 such
    // signals when it took them all in).
    EXPECT_LT(ResidentKilobytes(watcher.Pid()) - before, 4096) << "kB more after the flood";

    // The monitor leaves (the session ends): the watcher's own line, after every signal above.
    session.DropIdleMonitor();
    EXPECT_EQ(watcher.ExitCodeWithin(Soon), 0) << watcher.Text();
    EXPECT_EQ(watcher.Said("GNOME's idle monitor is gone with the desktop: the watch ends"), 1) << watcher.Text();
    EXPECT_EQ(watcher.Said(SaverStarted), 1) << watcher.Text();
    EXPECT_EQ(session.Calls("AddUserActiveWatch"), 1);
    EXPECT_EQ(session.Calls("IsInhibited"), 1);
}

TEST(WatchOnGnome, AServiceThatNeverAnswersDelaysTheSaverOnlyByTheCallLimit) {
    const struct {
        const char* what;
        Answer user_active_watch;
        Answer is_inhibited;
    } cases[] = {
        {"the session manager never answers IsInhibited", Answer::Yes, Answer::Never},
        {"the monitor never answers AddUserActiveWatch", Answer::Never, Answer::Yes},
    };
    for (const auto& c : cases) {
        FakeGnomeSession session;
        session.ServeIdleMonitor(Answer::Yes, c.user_active_watch);
        session.ServeSessionManager(c.is_inhibited);
        MorlProcess watcher(WatchArguments, session.Address());
        ASSERT_TRUE(CalledWithin(session, "AddIdleWatch", Soon)) << c.what;
        session.Fire(FakeGnomeSession::IdleWatchId);
        EXPECT_TRUE(watcher.SaidWithin(SaverStarted, 2 * BusCallLimit + 3s)) << c.what << "\n" << watcher.Text();
        watcher.Signal(SIGTERM);
        EXPECT_EQ(watcher.ExitCodeWithin(Soon), 0) << c.what;
    }
}

TEST(WatchOnGnome, ABusThatNeverSpeaksIsNoSourceOnceItsConnectLimitIsOver) {
    testing::SilentBus bus;
    MorlProcess watcher(WatchArguments, bus.Address());
    EXPECT_EQ(watcher.ExitCodeWithin(BusConnectLimit + Soon), 1) << watcher.Text();
    EXPECT_EQ(watcher.Text(),
              "morl: --watch cannot learn idle time here: no GNOME idle monitor; no Wayland compositor; "
              "no X display\n");
}

}  // namespace
}  // namespace morl
