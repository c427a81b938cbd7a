// Which desktop backend a run of the Linux program takes, and what it says when it can take none.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "morl/desktop_backend.h"

namespace morl {
namespace {

DesktopBackend Fake(const std::string& name, const std::string& why_not,
                    std::vector<DesktopNeed> serves = {DesktopNeed::Saver, DesktopNeed::Dialog,
                                                       DesktopNeed::ForeignWindows}) {
    return DesktopBackend{name, std::move(serves), [why_not] { return why_not; }, nullptr, nullptr};
}

TEST(ChooseBackend, TheFirstThatCanRunUnlessOneIsForced) {
    const std::vector<DesktopBackend> table = {Fake("wayland", "WAYLAND_DISPLAY is not set"), Fake("x11", "")};
    const struct {
        const char* forced;
        const char* chosen;  // nullptr: none, with the error
        const char* error;
    } cases[] = {
        {nullptr, "x11", ""},
        {"", "x11", ""},
        {"x11", "x11", ""},
        {"wayland", nullptr, "the wayland backend cannot run here: WAYLAND_DISPLAY is not set"},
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

TEST(ChooseBackend, WhenNoneCanRunTheLastIsTakenToSayWhy) {
    const std::vector<DesktopBackend> table = {Fake("x11", "cannot open the display ''")};
    const BackendChoice choice = ChooseBackend(table, nullptr);
    ASSERT_NE(choice.backend, nullptr);
    EXPECT_EQ(choice.backend->name, "x11");

    EXPECT_EQ(ChooseBackend({}, nullptr).error, "this build has no backend for the saver");
    EXPECT_EQ(ChooseBackend({}, "x11").error, "unknown backend 'x11' in MORL_BACKEND; this build has: none");
}

TEST(ChooseBackend, AModeTheRunningDesktopCannotServeGoesToOneThatCanOrSaysWhatItNeeds) {
    const auto wayland = [](const std::string& why_not) {
        return Fake("wayland", why_not, {DesktopNeed::Saver});
    };
    // A Wayland session with XWayland: the saver on Wayland, the dialog and previews on X11.
    const std::vector<DesktopBackend> both = {wayland(""), Fake("x11", "")};
    EXPECT_EQ(ChooseBackend(both, nullptr, DesktopNeed::Saver).backend->name, "wayland");
    EXPECT_EQ(ChooseBackend(both, nullptr, DesktopNeed::Dialog).backend->name, "x11");
    EXPECT_EQ(ChooseBackend(both, nullptr, DesktopNeed::ForeignWindows).backend->name, "x11");
    EXPECT_EQ(ChooseBackend(both, "wayland", DesktopNeed::ForeignWindows).error,
              "the wayland backend has no drawing into another program's window");

    // Wayland alone: what needs X11 says so in one line.
    const std::vector<DesktopBackend> wayland_only = {wayland(""), Fake("x11", "cannot open the display ''")};
    const BackendChoice preview = ChooseBackend(wayland_only, nullptr, DesktopNeed::ForeignWindows);
    EXPECT_EQ(preview.backend, nullptr);
    EXPECT_EQ(preview.error,
              "drawing into another program's window needs the x11 backend, which cannot run here: "
              "cannot open the display ''");

    // No desktop at all: the saver, which either could show, names what each tried; the
    // dialog, X11's alone, is left to X11's start to explain.
    const std::vector<DesktopBackend> none = {wayland("WAYLAND_DISPLAY is not set"),
                                              Fake("x11", "cannot open the display ''")};
    const BackendChoice saver = ChooseBackend(none, nullptr, DesktopNeed::Saver);
    EXPECT_EQ(saver.backend, nullptr);
    EXPECT_EQ(saver.error, "no desktop for the saver here: wayland: WAYLAND_DISPLAY is not set; "
                           "x11: cannot open the display ''");
    EXPECT_EQ(ChooseBackend(none, nullptr, DesktopNeed::Dialog).backend->name, "x11");
}

}  // namespace
}  // namespace morl
