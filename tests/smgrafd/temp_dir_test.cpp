/*
 * Exercises the choice of the temporary directory and the creation of files in it, on real
 * directories, links and FIFOs. GetTempDir is steered through environment variables that are
 * restored when their guard objects go out of scope. CreateTempFile is handed a path in a
 * directory prepared with a given mode, owner or kind, and is judged by its result, by errno and
 * by what is left on disk.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "scoped_env.h"
#include "smgrafd/temp_dir.h"

namespace morl {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so a missing file shows up as a failed
// comparison.
std::string ReadFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// A scratch folder of this test's own.
class TempDir : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name keep parallel runs apart; leftovers under the same name are
        // removed before the folder is made.
        root = fs::temp_directory_path() / ("morl-tempdir-" + std::to_string(getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override { fs::remove_all(root); }

    fs::path MakeDirectory(const std::string& name, fs::perms perms) const {
        fs::create_directories(root / name);
        // create_directories is subject to the umask, so the mode is set again to be exactly the
        // one asked for.
        fs::permissions(root / name, perms, fs::perm_options::replace);
        return root / name;
    }

    fs::path root;
};

TEST_F(TempDir, TheRuntimeDirectoryComesFirst) {
    const fs::path runtime_folder = MakeDirectory("runtime", fs::perms::owner_all);
    // Inside morl, plain testing means morl::testing, so GoogleTest's namespace has to be written
    // ::testing.
    const testing::ScopedEnv runtime("XDG_RUNTIME_DIR", runtime_folder.string());
    EXPECT_EQ(GetTempDir(), runtime_folder.string() + "/");
}

TEST_F(TempDir, WithoutARuntimeDirectoryAPrivateOneIsMadeInTheSharedTemporaryDirectory) {
    const testing::ScopedEnv runtime("XDG_RUNTIME_DIR");
    const testing::ScopedEnv tmpdir("TMPDIR", root.string());
    const fs::path expected = root / ("morl-" + std::to_string(geteuid()));

    EXPECT_EQ(GetTempDir(), expected.string() + "/");
    struct stat status {};
    // lstat describes the entry itself, so a link to a directory would not pass the next check.
    ASSERT_EQ(lstat(expected.c_str(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    EXPECT_EQ(status.st_uid, geteuid());

    // The file goes there, readable by its owner alone.
    std::FILE* file = CreateTempFile(GetTempDir() + "tmp.mid");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    ASSERT_EQ(lstat((expected / "tmp.mid").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST_F(TempDir, AFileIsCreatedOnlyInADirectoryPrivateToTheUser) {
    const fs::perms private_perms = fs::perms::owner_all;
    fs::create_directory_symlink(MakeDirectory("target", private_perms), root / "link");
    // Private means no bits for group or others: search permission alone is enough for a refusal.
    // The link is refused although its target has mode 0700.
    const struct {
        const char* name;
        fs::path directory;
        bool created;
    } cases[] = {
        {"private", MakeDirectory("private", private_perms), true},
        {"others may enter", MakeDirectory("shared", private_perms | fs::perms::group_exec | fs::perms::others_exec), false},
        {"others may write", MakeDirectory("sticky", fs::perms::all | fs::perms::sticky_bit), false},
        {"a link to a private directory", root / "link", false},
        {"missing", root / "missing", false},
    };
    for (const auto& c : cases) {
        // Cleared so that an errno left by an earlier case cannot stand in for one set by this
        // failure.
        errno = 0;
        std::FILE* file = CreateTempFile((c.directory / "tmp.mid").string());
        EXPECT_EQ(file != nullptr, c.created) << c.name;
        if (file) std::fclose(file);
        else EXPECT_NE(errno, 0) << c.name;
    }
}

TEST_F(TempDir, ADirectoryOwnedBySomeoneElseIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "giving a directory away needs root";
    const fs::path theirs = MakeDirectory("theirs", fs::perms::owner_all);
    ASSERT_EQ(chown(theirs.c_str(), 65534, 65534), 0);
    // The mode is still 0700 and root is not held back by mode bits, so the refusal has to come
    // from a check of the owner.
    EXPECT_EQ(CreateTempFile((theirs / "tmp.mid").string()), nullptr);
    EXPECT_EQ(errno, EACCES);
}

TEST_F(TempDir, APlantedLinkIsNeverFollowed) {
    const fs::path directory = MakeDirectory("private", fs::perms::owner_all);
    std::ofstream(root / "precious") << "keep me";
    fs::create_symlink(root / "precious", directory / "tmp.mid");

    EXPECT_EQ(CreateTempFile((directory / "tmp.mid").string()), nullptr);
    EXPECT_EQ(errno, ELOOP);
    EXPECT_EQ(ReadFile(root / "precious"), "keep me");
}

TEST_F(TempDir, AnExistingFileIsEmptiedAndWrittenAfresh) {
    const fs::path directory = MakeDirectory("private", fs::perms::owner_all);
    std::ofstream(directory / "tmp.mid") << "an older and longer piece";
    std::FILE* file = CreateTempFile((directory / "tmp.mid").string());
    ASSERT_NE(file, nullptr);
    std::fputs("new", file);
    std::fclose(file);
    // The new text is shorter than the old, so a missing truncation would leave a tail here.
    EXPECT_EQ(ReadFile(directory / "tmp.mid"), "new");
}

TEST_F(TempDir, WhatIsNoRegularFileInItsPlaceIsReplacedWithoutWaiting) {
    // A FIFO with no reader would hold a writer, and one who opens it to read after the write
    // would wait for ever: a new regular file takes its place.
    const fs::path directory = MakeDirectory("private", fs::perms::owner_all);
    const fs::path path = directory / "tmp.mid";
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    std::FILE* file = CreateTempFile(path.string());
    ASSERT_NE(file, nullptr);
    std::fputs("new", file);
    std::fclose(file);
    // Must stop the test on failure: ReadFile would block on a FIFO that has no writer.
    ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(path))) << "the FIFO is still there";
    EXPECT_EQ(ReadFile(path), "new");
    EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

}  // namespace
}  // namespace morl
