/*
 * Checks two text rules of the shell: how six contact values are joined into one block, and how
 * typed number text is held inside a range. Both are plain calls on literals and need no folder,
 * database or window.
 */
#include "shell/shell_rules.h"

#include <gtest/gtest.h>

using namespace velor::shell;

TEST(ContactBlock, NonEmptyValuesEachFollowedByCrLf)
{
    EXPECT_EQ(contactBlock({"", "t2", "", "", "", "t6"}), "t2\r\nt6\r\n");
    EXPECT_EQ(contactBlock({"a", "b", "c", "d", "e", "f"}), "a\r\nb\r\nc\r\nd\r\ne\r\nf\r\n");
    EXPECT_EQ(contactBlock({"", "", "", "", "", ""}), "");
    EXPECT_EQ(contactBlock({" ", "", "", "", "", ""}), " \r\n"); // a blank is content
}

TEST(ClampNumberText, EmptyAndOutOfRange)
{
    // Text already in range is kept as typed, so "07" stays "07" with number 7. Empty text goes to
    // the lower bound 1, and 999999999999, too large for an int, goes to the upper bound 48.
    const struct {
        QString text;
        QString shown;
        int number;
        bool changed;
    } cases[] = {
        {"", "1", 1, true},   {"0", "1", 1, true},    {"60", "48", 48, true},           {"48", "48", 48, false},
        {"7", "7", 7, false}, {"07", "07", 7, false}, {"999999999999", "48", 48, true},
    };
    for (const auto& c : cases) {
        const ClampedNumber r = clampNumberText(c.text, 1, 48);
        EXPECT_EQ(r.text, c.shown) << c.text.toStdString();
        EXPECT_EQ(r.number, c.number) << c.text.toStdString();
        EXPECT_EQ(r.changed, c.changed) << c.text.toStdString();
    }
}
