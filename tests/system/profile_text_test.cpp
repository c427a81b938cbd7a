/*
 * Checks the search and the edit of profile settings on plain strings, with no file involved.
 * FindProfileValue gives the value or nullopt, and SetProfileValue returns the whole text with one
 * key set. The expected texts are compared in full, so a change to any other line or line end
 * fails a test.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "system/profile_text.h"

namespace morl {
namespace {

// Section and key names match in any letter case, blanks around names and values are dropped, as
// are the quotes around a value, and a line starting with a semicolon is skipped.
TEST(ProfileText, FindsValuesAsTheSystemReadsThem) {
    const std::string text =
        "; settings\r\n"
        "[Desktop]\r\n"
        "Wallpaper = none\r\n"
        "\r\n"
        "[ MORL ]\r\n"
        "  Sound  =  on  \r\n"
        "quoted=\"off\"\r\n"
        ";sound=commented\r\n"
        "empty=\r\n"
        "[other]\r\n"
        "sound=elsewhere\r\n";
    EXPECT_EQ(FindProfileValue(text, "morl", "sound"), "on");
    EXPECT_EQ(FindProfileValue(text, "Morl", "QUOTED"), "off");
    // A key with nothing after the equals sign gives an empty string, which is distinct from the
    // nullopt of a key that is not there.
    EXPECT_EQ(FindProfileValue(text, "morl", "empty"), "");
    EXPECT_EQ(FindProfileValue(text, "other", "sound"), "elsewhere");
    // The key exists only in [Desktop], so the search must stop at the end of the section asked
    // for.
    EXPECT_EQ(FindProfileValue(text, "morl", "wallpaper"), std::nullopt);
    EXPECT_EQ(FindProfileValue(text, "missing", "sound"), std::nullopt);
    EXPECT_EQ(FindProfileValue("", "morl", "sound"), std::nullopt);
    EXPECT_EQ(FindProfileValue("[morl]\nsound=off", "morl", "sound"), "off");  // LF, no final line end
    // A lone CR ends a line as well.
    EXPECT_EQ(FindProfileValue("[morl]\rother=1\rsound=off\r", "morl", "other"), "1");
    EXPECT_EQ(FindProfileValue("[morl]\rother=1\rsound=off\r", "morl", "sound"), "off");
}

TEST(ProfileText, SettingAValueTouchesOnlyItsLine) {
    // A replaced line keeps its own line end, even when it has none. An added line takes the style
    // the text starts with: after "[morl]\nother=1\r" the new line ends in LF although its
    // neighbour ends in CR. A new key goes ahead of the blank lines that close a section, and a
    // last line without an end gets one before anything follows it.
    const struct {
        const char* name;
        std::string before;
        std::string after;
    } cases[] = {
        {"existing key, CRLF", "[a]\r\nx=1\r\n[MORL]\r\n; keep me\r\nSound = off \r\n[b]\r\ny=2\r\n",
         "[a]\r\nx=1\r\n[MORL]\r\n; keep me\r\nSound=on\r\n[b]\r\ny=2\r\n"},
        {"missing key goes after the section's last line", "[morl]\nother=1\n\n[b]\ny=2\n",
         "[morl]\nother=1\nsound=on\n\n[b]\ny=2\n"},
        {"missing section goes at the end", "[a]\r\nx=1\r\n", "[a]\r\nx=1\r\n[morl]\r\nsound=on\r\n"},
        {"no final line end", "[a]\nx=1", "[a]\nx=1\n[morl]\nsound=on\n"},
        {"section last, no final line end", "[morl]\nsound=off", "[morl]\nsound=on"},
        {"key missing in a last section without a final line end", "[morl]\nx=1", "[morl]\nx=1\nsound=on\n"},
        {"empty file", "", "[morl]\nsound=on\n"},
        {"last line ends in a lone CR", "[morl]\nother=1\r", "[morl]\nother=1\rsound=on\n"},
        {"lone CR line ends throughout", "[a]\rx=1\r[morl]\rsound=off\r", "[a]\rx=1\r[morl]\rsound=on\r"},
        {"missing section after a lone CR", "[a]\rx=1\r", "[a]\rx=1\r[morl]\rsound=on\r"},
    };
    for (const auto& c : cases) EXPECT_EQ(SetProfileValue(c.before, "morl", "sound", "on"), c.after) << c.name;
}

// This placement is for a text that is only the beginning of a file, where appending would land in
// the middle of the rest. Comments above the first section stay on top, and a text without any
// section gets the new one at its very start.
TEST(ProfileText, ANewSectionForTheHeadOfALongerFileGoesBeforeTheFirstSection) {
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"; note\n[a]\nx=1\n", "; note\n[morl]\nsound=on\n[a]\nx=1\n"},
        {"x=1\ny=2\n", "[morl]\nsound=on\nx=1\ny=2\n"},
        {"", "[morl]\nsound=on\n"},
        // A section that is there takes the key as always.
        {"[a]\n[MORL]\nsound=off\n", "[a]\n[MORL]\nsound=on\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SetProfileValue(c.text, "morl", "sound", "on", NewSectionPlace::BeforeFirstSection), c.expected)
            << c.text;
    }
}

}  // namespace
}  // namespace morl
