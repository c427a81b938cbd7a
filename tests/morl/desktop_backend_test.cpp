// Which desktop backend a run of the Linux program takes, and what it says when it can take none.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "morl/desktop_backend.h"

namespace morl {
namespace {

DesktopBackend Fake(const std::string& name, const std::string& why_not) {
    return DesktopBackend{name, [why_not] { return why_not; }, nullptr, nullptr};
}

TEST(ChooseBackend, TheFirstThatCanRunUnlessOneIsForced) {
    const std::vector<DesktopBackend> table = {Fake("wayland", "no compositor offers layer-shell"), Fake("x11", "")};
    const struct {
        const char* forced;
        const char* chosen;  // nullptr: none, with the error
        const char* error;
    } cases[] = {
        {nullptr, "x11", ""},
        {"", "x11", ""},
        {"x11", "x11", ""},
        {"wayland", nullptr, "the wayland backend cannot run here: no compositor offers layer-shell"},
        {"nonesuch", nullptr, "unknown backend 'nonesuch' in MORL_BACKEND; this build has: wayland, x11"},
        {"X11", nullptr, "unknown backend 'X11' in MORL_BACKEND; this build has: wayland, x11"},
    };
    for (const auto& c : cases) {
        const BackendChoice choice = ChooseBackend(table, c.forced);
        const std::string label = c.forced ? c.forced : "(unset)";
        if (c.chosen) {
            ASSERT_NE(choice.backend, nullptr) << label;
            EXPECT_EQ(choice.backend->name, c.chosen) << label;
        } else {
            EXPECT_EQ(choice.backend, nullptr) << label;
        }
        EXPECT_EQ(choice.error, c.error) << label;
    }
}

TEST(ChooseBackend, WhenNoneCanRunTheFirstIsTakenToSayWhy) {
    const std::vector<DesktopBackend> table = {Fake("x11", "cannot open the display ''")};
    const BackendChoice choice = ChooseBackend(table, nullptr);
    ASSERT_NE(choice.backend, nullptr);
    EXPECT_EQ(choice.backend->name, "x11");

    EXPECT_EQ(ChooseBackend({}, nullptr).error, "this build has no desktop backend");
    EXPECT_EQ(ChooseBackend({}, "x11").error, "unknown backend 'x11' in MORL_BACKEND; this build has: none");
}

}  // namespace
}  // namespace morl
