/*
 * Runs a table of border, state and style combinations through one form and compares the role
 * computed from it with the role each row expects. The form is never shown here: the role is asked
 * for straight after its properties are assigned.
 */
#include "forms/window_role.h"

#include <gtest/gtest.h>

#include "forms/application.h"
#include "forms/offscreen/offscreen_platform.h"

namespace morl {
namespace {

// Rows fill this by position, so the order of the members must match the order of the values in
// the table.
struct RoleCase {
    TBorderStyle border;
    TWindowState state;
    TFormStyle style;
    TWindowRole role;
};

// Every border, state and style: only a borderless form is the saver (maximised) or a cover
// (kept on top); a border, or neither, makes an ordinary window.
constexpr RoleCase RoleCases[] = {
    {TBorderStyle::bsNone, TWindowState::wsMaximized, TFormStyle::fsNormal, TWindowRole::Saver},
    {TBorderStyle::bsNone, TWindowState::wsMaximized, TFormStyle::fsStayOnTop, TWindowRole::Saver},
    {TBorderStyle::bsNone, TWindowState::wsNormal, TFormStyle::fsStayOnTop, TWindowRole::Cover},
    {TBorderStyle::bsNone, TWindowState::wsMinimized, TFormStyle::fsStayOnTop, TWindowRole::Cover},
    {TBorderStyle::bsNone, TWindowState::wsNormal, TFormStyle::fsNormal, TWindowRole::Ordinary},
    {TBorderStyle::bsNone, TWindowState::wsMinimized, TFormStyle::fsNormal, TWindowRole::Ordinary},
    {TBorderStyle::bsSizeable, TWindowState::wsMaximized, TFormStyle::fsNormal, TWindowRole::Ordinary},
    {TBorderStyle::bsSizeable, TWindowState::wsMaximized, TFormStyle::fsStayOnTop, TWindowRole::Ordinary},
    {TBorderStyle::bsSizeable, TWindowState::wsNormal, TFormStyle::fsNormal, TWindowRole::Ordinary},
    {TBorderStyle::bsSingle, TWindowState::wsMaximized, TFormStyle::fsNormal, TWindowRole::Ordinary},
    {TBorderStyle::bsSingle, TWindowState::wsNormal, TFormStyle::fsStayOnTop, TWindowRole::Ordinary},
    {TBorderStyle::bsDialog, TWindowState::wsMaximized, TFormStyle::fsStayOnTop, TWindowRole::Ordinary},
    {TBorderStyle::bsDialog, TWindowState::wsNormal, TFormStyle::fsNormal, TWindowRole::Ordinary},
};

TEST(WindowRole, FollowsTheBorderTheStateAndTheStyle) {
    // Each object is built on the one before it, and destruction runs in reverse, so the form goes
    // before its application and platform.
    OffscreenPlatform platform{800, 600};
    TApplication application{platform};
    TForm form{application};
    int index = 0;
    for (const RoleCase& c : RoleCases) {
        // The form is shared by the rows, so all three properties are set each time; otherwise a
        // row would inherit values from the previous one.
        form.BorderStyle = c.border;
        form.WindowState = c.state;
        form.FormStyle = c.style;
        // A mismatch doesn't stop the loop, and the index counts from zero: case 1 is the
        // maximised, stay-on-top row, where Saver wins over Cover.
        EXPECT_EQ(WindowRole(form), c.role) << "case " << index;
        ++index;
    }
}

}  // namespace
}  // namespace morl
