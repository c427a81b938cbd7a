/*
 * Checks where the program looks for morl.txt: first in the current folder, then in a data folder
 * given relative to the program's own. The choice is tested with made-up paths, the search with
 * real files.
 */
#include "morl/readme_location.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace morl {
namespace {

// From /usr/libexec/xscreensaver, "../../share/morl" climbs to /usr and gives /usr/share/morl. An
// unknown program path falls back to the bare file name.
TEST(ReadmeLocation, CurrentFolderFirstElseTheInstalledOneBesideTheProgramsData) {
    const struct {
        bool here;
        const char* program;
        const char* data;
        const char* readme;
    } cases[] = {
        {true, "/usr/libexec/xscreensaver/morl", "../../share/morl", "morl.txt"},
        {false, "/usr/libexec/xscreensaver/morl", "../../share/morl", "/usr/share/morl/morl.txt"},
        {false, "/opt/morl/libexec/xscreensaver/morl", "../../share/morl", "/opt/morl/share/morl/morl.txt"},
        {false, "/home/u/morl/build/ci/src/morl/morl", "../../share/morl", "/home/u/morl/build/ci/share/morl/morl.txt"},
        {false, "", "../../share/morl", "morl.txt"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ChooseReadme(c.here, c.program, c.data), c.readme) << c.program;
    }
}

TEST(ReadmeLocation, FindsTheReadmeInTheCurrentFolderAndOtherwiseLooksBesideThisProgram) {
    const std::filesystem::path before = std::filesystem::current_path();
    // The process id keeps test runs at the same time out of each other's folder.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("morl-readme-location-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);
    const std::string elsewhere = FindReadme("data");
    // The temporary stream closes at the end of this statement, so the file exists before the next
    // search.
    std::ofstream(folder / "morl.txt") << "here\n";
    const std::string here = FindReadme("data");
    // Goes back before the folder is removed and before any check, so later tests do not start in
    // a deleted folder.
    std::filesystem::current_path(before);
    std::filesystem::remove_all(folder);

    EXPECT_EQ(here, "morl.txt");
    const std::filesystem::path test_program = std::filesystem::read_symlink("/proc/self/exe");
    EXPECT_EQ(elsewhere, (test_program.parent_path() / "data" / "morl.txt").string());
}

}  // namespace
}  // namespace morl
