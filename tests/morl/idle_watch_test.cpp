#include "morl/idle_watch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace morl {
namespace {

// A desktop the test speaks for: it says idle when told, and whether an application
// holds idleness back.
class FakeSource : public IdleSource {
public:
    std::string Name() const override { return "fake"; }
    void Watch(IdleListener& listener) override { listener_ = &listener; }
    bool Inhibited() override { return inhibited; }

    void Idle() { listener_->UserIdle(); }
    void Gone() { listener_->DesktopGone(); }

    bool inhibited = false;

private:
    IdleListener* listener_ = nullptr;
};

// The saver's process as a log: each start, each request to stop.
class FakeSaver : public SaverProcess {
public:
    bool Start() override {
        log.push_back("start");
        return starts;
    }
    void Stop() override { log.push_back("stop"); }

    bool starts = true;
    std::vector<std::string> log;
};

struct Watcher {
    Watcher() { source.Watch(watch); }

    FakeSource source;
    FakeSaver saver;
    int finished = 0;
    IdleWatch watch{source, saver, [this] { ++finished; }};
};

using Log = std::vector<std::string>;

TEST(IdleWatch, ShowsTheSaverAtEachIdleTurnAfterTheLastOneEnded) {
    Watcher w;
    w.source.Idle();
    EXPECT_EQ(w.saver.log, Log{"start"});
    EXPECT_TRUE(w.watch.SaverRuns());
    w.watch.SaverEnded();
    EXPECT_FALSE(w.watch.SaverRuns());
    // The user came back and went idle again.
    w.source.Idle();
    EXPECT_EQ(w.saver.log, (Log{"start", "start"}));
    EXPECT_EQ(w.finished, 0);
}

TEST(IdleWatch, NeverTwoSaversAtOnce) {
    Watcher w;
    w.source.Idle();
    w.source.Idle();
    EXPECT_EQ(w.saver.log, Log{"start"});
}

TEST(IdleWatch, AnInhibitedIdleTurnShowsNothingAndTheNextOneDoes) {
    Watcher w;
    w.source.inhibited = true;
    w.source.Idle();
    EXPECT_EQ(w.saver.log, Log{});
    EXPECT_FALSE(w.watch.SaverRuns());
    w.source.inhibited = false;
    w.source.Idle();
    EXPECT_EQ(w.saver.log, Log{"start"});
}

TEST(IdleWatch, ASaverThatCouldNotStartIsTriedAgainAtTheNextIdleTurn) {
    Watcher w;
    w.saver.starts = false;
    w.source.Idle();
    EXPECT_FALSE(w.watch.SaverRuns());
    w.saver.starts = true;
    w.source.Idle();
    EXPECT_EQ(w.saver.log, (Log{"start", "start"}));
    EXPECT_TRUE(w.watch.SaverRuns());
}

TEST(IdleWatch, EndingStopsTheSaverAndFinishesOnlyOnceItHasEnded) {
    // Asked to end (a signal) or the desktop gone: the same end.
    for (const bool desktop_gone : {false, true}) {
        Watcher w;
        w.source.Idle();
        desktop_gone ? w.source.Gone() : w.watch.End();
        EXPECT_EQ(w.saver.log, (Log{"start", "stop"})) << desktop_gone;
        EXPECT_EQ(w.finished, 0) << desktop_gone;
        // An idle turn meanwhile shows nothing.
        w.watch.SaverEnded();
        w.source.Idle();
        EXPECT_EQ(w.finished, 1) << desktop_gone;
        EXPECT_EQ(w.saver.log, (Log{"start", "stop"})) << desktop_gone;
        // A second request changes nothing.
        w.watch.End();
        EXPECT_EQ(w.finished, 1) << desktop_gone;
    }
}

TEST(IdleWatch, EndingWithoutASaverFinishesAtOnce) {
    Watcher w;
    w.watch.End();
    EXPECT_EQ(w.finished, 1);
    w.source.Idle();
    EXPECT_EQ(w.saver.log, Log{});
}

}  // namespace
}  // namespace morl
