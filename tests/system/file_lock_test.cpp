// The user's private folder and the locks in it, against what another user of the machine
// could plant in the shared temporary folder, and against a runtime folder that cannot be used.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "morl/single_instance.h"
#include "scoped_env.h"
#include "system/file_lock.h"
#include "system/private_folder.h"
#include "sound_setting/music_lock.h"

namespace morl {
namespace {

namespace fs = std::filesystem;

// Fixture that gives each test its own folder tree and points TMPDIR and XDG_CACHE_HOME into it,
// so the two places PrivateFolder can fall back to are known paths below root. XDG_RUNTIME_DIR is
// left to each test, since that is what most of them vary.
class PrivateFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("morl-private-" + std::to_string(getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root);
        // The variables are held in optionals because their values depend on root, which is known
        // only here, and because TearDown must end them at a chosen moment.
        shared.emplace("TMPDIR", root.string());
        cache.emplace("XDG_CACHE_HOME", (root / "cache").string());
    }
    void TearDown() override {
        shared.reset();
        cache.reset();
        fs::remove_all(root);
    }
    // Built from the effective user id: uid 1000 gives root/morl-1000. It is the first fallback
    // when no runtime folder serves; the cache folder below comes after it.
    fs::path OwnFallback() const { return root / ("morl-" + std::to_string(geteuid())); }
    fs::path CacheFallback() const { return root / "cache" / "morl"; }

    fs::path root;
    std::optional<testing::ScopedEnv> shared;
    std::optional<testing::ScopedEnv> cache;
};

// A process that holds a lock on the path until it is killed, as another user's would.
class LockHolder {
public:
    // Forks a child that takes the lock and reports over a pipe. The read in the parent blocks
    // until the child has written its answer, so once the constructor returns the lock is either
    // held or known to have failed, and no test has to sleep.
    explicit LockHolder(const fs::path& path) {
        int ready[2];
        if (pipe(ready) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            const int fd = open(path.c_str(), O_RDWR | O_CREAT, 0666);
            // LOCK_EX without LOCK_NB waits for a lock held elsewhere, and the parent then waits
            // too. The byte is 'n' when the file could not be opened or locked.
            const char taken = fd >= 0 && flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
            (void)!write(ready[1], &taken, 1);
            // The descriptor is never closed here: an flock lock lives as long as its open file,
            // so the sleeping child is what keeps it.
            pause();
            _exit(0);
        }
        char taken = 0;
        held_ = read(ready[0], &taken, 1) == 1 && taken == 'y';
        close(ready[0]);
        close(ready[1]);
    }
    ~LockHolder() {
        // The guard matters: kill with pid -1 would signal every process this user may signal.
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            // Waiting reaps the child, so it is gone and its lock released before the next step of
            // a test runs.
            waitpid(pid_, nullptr, 0);
        }
    }
    bool Held() const { return held_; }

private:
    pid_t pid_ = -1;
    bool held_ = false;
};

// Runs against the real /tmp, because the old marker had a fixed path there. It plants first a
// dangling link and then a foreign lock at that path, and expects the saver's marker to be
// affected by neither.
TEST_F(PrivateFolderTest, APlantedLinkOrALockInTheSharedFolderNeitherRedirectsNorStopsTheSaver) {
    // Without a runtime folder the marker used to be a fixed name in the shared temporary
    // folder, where anyone may put a link or hold a lock.
    const testing::ScopedEnv no_runtime("XDG_RUNTIME_DIR");
    // Takes away the TMPDIR that the fixture set, so that the shared folder is /tmp itself for
    // this test.
    const testing::ScopedEnv no_tmpdir("TMPDIR");
    const fs::path old_marker = "/tmp/morl-" + std::to_string(geteuid()) + ".lock";
    // An earlier version's marker of this user's own may be left there; anything else is not ours.
    struct stat status {};
    // With lstat a link is judged as a link and not by what it points to. A leftover regular file
    // of this user is removed to free the name; with anything else there the test is skipped.
    if (lstat(old_marker.c_str(), &status) == 0) {
        if (!S_ISREG(status.st_mode) || status.st_uid != geteuid()) GTEST_SKIP() << old_marker << " is someone else's";
        fs::remove(old_marker);
    }
    const fs::path target = root / "planted-target";
    // The target does not exist, so opening the link with O_CREAT would create it. That makes the
    // target's absence afterwards proof that the link was not followed.
    fs::create_symlink(target, old_marker);
    {
        // The scope ends this marker before the second half, which needs a fresh one to come out
        // as the first instance.
        SaverSemaphore marker;
        EXPECT_FALSE(marker.AnotherInstanceRuns());
        EXPECT_FALSE(fs::exists(target)) << "a file was made where the planted link points";
    }
    fs::remove(old_marker);

    // The link was removed just before, so the holder creates and locks a plain file at the old
    // path.
    LockHolder squatter(old_marker);
    ASSERT_TRUE(squatter.Held());
    {
        SaverSemaphore marker;
        EXPECT_FALSE(marker.AnotherInstanceRuns()) << "a lock held outside the private folder stopped the saver";
        // The first marker is still alive here, so the second must find it. Without this check, a
        // marker that locks nothing at all would pass too.
        SaverSemaphore second;
        EXPECT_TRUE(second.AnotherInstanceRuns()) << "the single-instance rule no longer holds";
    }
    fs::remove(old_marker);
}

// The fallback folder already exists with the wrong mode, and a file in it is locked under the
// very name that is asked for below. Using that folder anyway would make Take run into the held
// lock instead of returning Taken.
TEST_F(PrivateFolderTest, AFallbackFolderThatOthersMayEnterOrOwnIsRefusedWithOneLineAndTheCacheServes) {
    const testing::ScopedEnv no_runtime("XDG_RUNTIME_DIR");
    fs::create_directories(OwnFallback());
    fs::permissions(OwnFallback(), fs::perms::all, fs::perm_options::replace);  // as a squatter leaves it
    LockHolder squatter(OwnFallback() / "tmp.mid.lock");
    ASSERT_TRUE(squatter.Held());

    ::testing::internal::CaptureStderr();
    // The folder comes back with a trailing slash, so that a file name can be appended directly.
    EXPECT_EQ(PrivateFolder(), CacheFallback().string() + "/");
    FileLock turn;
    // Never waiting on a lock that someone else holds: the turns are taken in the cache folder.
    EXPECT_EQ(turn.Take(PrivateLockPath("tmp.mid.lock"), std::chrono::seconds(5)), FileLock::Result::Taken);
    MusicLock music;
    EXPECT_TRUE(music.TryTake(MusicLockPath()));
    SaverSemaphore first;
    SaverSemaphore second;
    EXPECT_FALSE(first.AnotherInstanceRuns());
    EXPECT_TRUE(second.AnotherInstanceRuns()) << "the single-instance rule no longer holds";
    // The folder is asked for several times above, by the paths and by the markers, yet the
    // comparison below allows just one line: a refusal is told once and not at each call.
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "morl: not using the folder " + OwnFallback().string() + ": other users may enter it\n");
    struct stat status {};
    ASSERT_EQ(lstat(CacheFallback().c_str(), &status), 0);
    // The mask drops the file type bits from st_mode. 0700 leaves group and others without any
    // access to the folder that was made.
    EXPECT_EQ(status.st_mode & 0777, 0700u);

    // Giving a folder to another owner takes root, so this part runs only then.
    if (geteuid() == 0) {
        // Back to 0700 first, so that the owner is the only ground left for refusal and the
        // message must name it.
        fs::permissions(OwnFallback(), fs::perms::owner_all, fs::perm_options::replace);
        ASSERT_EQ(chown(OwnFallback().c_str(), 65534, 65534), 0);
        ::testing::internal::CaptureStderr();
        // A different reason for the same folder is reported again, in spite of the line already
        // printed for its mode.
        EXPECT_EQ(PrivateFolder(), CacheFallback().string() + "/");
        EXPECT_NE(::testing::internal::GetCapturedStderr().find("belongs to another user"), std::string::npos);
    }
}

// Both fallbacks are put below a regular file, where no folder can be created even by root.
TEST_F(PrivateFolderTest, NoUsableFolderAtAllGivesNoneAndNamesEachRefusal) {
    const testing::ScopedEnv no_runtime("XDG_RUNTIME_DIR");
    std::ofstream(root / "a-file") << "not a folder";
    const testing::ScopedEnv no_shared("TMPDIR", (root / "a-file").string());
    const testing::ScopedEnv no_cache("XDG_CACHE_HOME", (root / "a-file" / "cache").string());
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(PrivateFolder(), "");
    // Without a folder the lock path must be empty too. A bare "morl.lock" would put the lock in
    // whatever the current folder is.
    EXPECT_EQ(PrivateLockPath("morl.lock"), "");
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find((root / "a-file").string() + "/morl-"), std::string::npos) << said;
    EXPECT_NE(said.find((root / "a-file" / "cache" / "morl").string()), std::string::npos) << said;
}

// With umask 0777 a new folder starts with mode 0, whatever mode mkdir was given. Only setting the
// mode after creation yields the 0700 that is expected here.
TEST_F(PrivateFolderTest, AFolderMadeUnderAUmaskThatTakesEverythingIsStillUsable) {
    const testing::ScopedEnv no_runtime("XDG_RUNTIME_DIR");
    const mode_t old_mask = umask(0777);
    const std::string folder = PrivateFolder();
    // The umask belongs to the whole process, so it is put back before the checks and before
    // anything else creates a file.
    umask(old_mask);
    EXPECT_EQ(folder, OwnFallback().string() + "/");
    EXPECT_EQ(fs::status(OwnFallback()).permissions(), fs::perms::owner_all);
}

// Each case sets XDG_RUNTIME_DIR to a folder that must be refused for its own reason, then checks
// that the fallback carries the markers and the music lock just as well.
TEST_F(PrivateFolderTest, AnUnusableRuntimeFolderGivesWayToThePrivateFallback) {
    const fs::path missing = root / "missing";
    const fs::path file = root / "a-file";
    std::ofstream(file) << "not a folder";
    const fs::path open_to_all = root / "open";
    fs::create_directories(open_to_all);
    fs::permissions(open_to_all, fs::perms::all, fs::perm_options::replace);
    const fs::path read_only = root / "read-only";
    fs::create_directories(read_only);
    // Mode 0500: the owner may list and enter the folder but not create a lock file in it.
    fs::permissions(read_only, fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);

    fs::create_directory_symlink(file, root / "link-to-a-file");
    const struct {
        fs::path runtime;
        const char* why;
    } cases[] = {
        {missing, "it does not exist"},
        {file, "it is not a folder"},
        {root / "link-to-a-file", "it is not a folder"},
        {open_to_all, "other users may enter it"},
        {read_only, "it is not writable"},
    };
    for (const auto& c : cases) {
        if (c.runtime == read_only && geteuid() == 0) continue;  // root writes anywhere
        const testing::ScopedEnv runtime("XDG_RUNTIME_DIR", c.runtime.string());
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(PrivateFolder(), OwnFallback().string() + "/") << c.runtime;
        // All cases share one fallback folder, so these markers and the music lock must end with
        // the iteration, or the next case would find them taken.
        SaverSemaphore first;
        SaverSemaphore second;
        EXPECT_FALSE(first.AnotherInstanceRuns()) << c.runtime;
        EXPECT_TRUE(second.AnotherInstanceRuns()) << c.runtime << ": a second saver would run";
        MusicLock music;
        EXPECT_TRUE(music.TryTake(MusicLockPath())) << c.runtime << ": the music would be off";
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(said, "morl: not using the folder " + c.runtime.string() + ": " + c.why + "\n");
    }
    fs::permissions(read_only, fs::perms::owner_all, fs::perm_options::replace);
}

// The path returned is the resolved one and not the link's. Taking canonical of the target also
// covers a temporary folder that is itself reached through a link.
TEST_F(PrivateFolderTest, ARuntimeFolderGivenAsALinkIsUsedThroughWhereItLeads) {
    const fs::path target = root / "runtime";
    fs::create_directories(target);
    fs::permissions(target, fs::perms::owner_all, fs::perm_options::replace);
    fs::create_directory_symlink(target, root / "runtime-link");
    const testing::ScopedEnv runtime("XDG_RUNTIME_DIR", (root / "runtime-link").string());
    EXPECT_EQ(PrivateFolder(), fs::canonical(target).string() + "/");
}

// AdoptSessionRuntimeFolder looks for a folder named after the user id below the given base, sets
// XDG_RUNTIME_DIR to it and returns it, or returns an empty string and leaves the variable as it
// was.
TEST_F(PrivateFolderTest, WithoutARuntimeFolderTheSessionsOwnIsTakenWhenItIsPrivate) {
    // As a daemon starts its hacks: with a short environment, without XDG_RUNTIME_DIR.
    const fs::path base = root / "run-user";
    const fs::path own = base / std::to_string(geteuid());
    fs::create_directories(own);
    // In order: mode 0700 is taken; 0701 is refused, as even the right to pass through is too much
    // for others; and a variable that is already set wins, although the folder it names does not
    // exist.
    const struct {
        fs::perms perms;
        bool set_already;
        bool taken;
    } cases[] = {
        {fs::perms::owner_all, false, true},
        {fs::perms::owner_all | fs::perms::others_exec, false, false},
        {fs::perms::owner_all, true, false},
    };
    for (const auto& c : cases) {
        fs::permissions(own, c.perms, fs::perm_options::replace);
        // Declared outside the branches so that it lasts to the end of the iteration, past the
        // checks on the variable.
        std::optional<testing::ScopedEnv> runtime;
        if (c.set_already) runtime.emplace("XDG_RUNTIME_DIR", (root / "elsewhere").string());
        else runtime.emplace("XDG_RUNTIME_DIR");
        const std::string taken = AdoptSessionRuntimeFolder(base.string());
        EXPECT_EQ(taken, c.taken ? own.string() : "");
        const char* now = std::getenv("XDG_RUNTIME_DIR");
        if (c.taken) {
            ASSERT_NE(now, nullptr);
            EXPECT_EQ(std::string(now), own.string());
            EXPECT_EQ(PrivateFolder(), own.string() + "/");
        } else if (c.set_already) {
            // getenv may return null, and building a std::string from null is undefined, hence the
            // empty string in its place.
            EXPECT_EQ(std::string(now ? now : ""), (root / "elsewhere").string());
        } else {
            EXPECT_EQ(now, nullptr);
        }
    }
}

// Opening a FIFO for one direction normally waits for a process at the other end, so a careless
// open would hang the saver here instead of failing.
TEST_F(PrivateFolderTest, ALockFileThatIsNotARegularFileIsRefusedWithoutBlocking) {
    const fs::path folder = root / "runtime";
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
    ASSERT_EQ(mkfifo((folder / "fifo.lock").c_str(), 0600), 0);
    fs::create_directory(folder / "folder.lock");
    FileLock lock;
    EXPECT_EQ(lock.TryTake((folder / "fifo.lock").string()), FileLock::Result::Unavailable);
    EXPECT_EQ(lock.TryTake((folder / "folder.lock").string()), FileLock::Result::Unavailable);
    // The same object is used after two refusals, so a refused attempt must leave it able to take
    // a lock.
    EXPECT_EQ(lock.TryTake((folder / "plain.lock").string()), FileLock::Result::Taken);
    struct stat status {};
    ASSERT_EQ(stat((folder / "plain.lock").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

}  // namespace
}  // namespace morl
