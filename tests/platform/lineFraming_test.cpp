/*
 * Checks takeLine, which moves one line at a time from the front of the pending bytes into a
 * separate buffer and drops its line ending. A line whose LF has not come stays pending, and one
 * beyond the greatest length is reported and left where it is. A caller repeats the call for as
 * long as it returns Line.
 */
#include "platform/lineFraming.h"

#include <QList>

#include <gtest/gtest.h>

using platform::LineTake;
using platform::takeLine;

namespace {

struct Case {
    const char* pending;
    LineTake take;
    const char* line; // the line taken
    const char* rest; // what stays pending
};

TEST(LineFraming, TakesOneLineAtATimeAndCutsOffOverlongOnes) {
    // Greatest length 5 throughout.
    const Case cases[] = {
        {"", LineTake::Incomplete, "", ""},
        {"abc", LineTake::Incomplete, "", "abc"},
        {"abc\n", LineTake::Line, "abc", ""},
        {"abc\r\nde", LineTake::Line, "abc", "de"},
        {"\r\n", LineTake::Line, "", ""},
        {"ab\r\r\n", LineTake::Line, "ab\r", ""}, // only the CR of the ending goes
        {"abcde\r\n", LineTake::Line, "abcde", ""},
        {"abcde", LineTake::Incomplete, "", "abcde"},
        {"abcde\r", LineTake::Incomplete, "", "abcde\r"}, // the LF may follow
        {"abcdef", LineTake::TooLong, "", "abcdef"},
        {"abcde\rx", LineTake::TooLong, "", "abcde\rx"},
        {"abcdef\n", LineTake::TooLong, "", "abcdef\n"},
    };
    for (const Case& c : cases) {
        QByteArray pending(c.pending);
        QByteArray line;
        // The limit counts the text without its ending: "abcde\r" may still become a line of 5,
        // but in "abcde\rx" the CR proves to be text, which makes it too long.
        EXPECT_EQ(takeLine(pending, line, 5), c.take) << c.pending;
        EXPECT_EQ(line, QByteArray(c.line)) << c.pending;
        EXPECT_EQ(pending, QByteArray(c.rest)) << c.pending;
    }
}

TEST(LineFraming, SeveralLinesComeOutInOrder) {
    QByteArray pending("1\r\n22\n333\r\n4");
    QByteArray line;
    QList<QByteArray> lines;
    while (takeLine(pending, line, 10) == LineTake::Line)
        lines << line;
    EXPECT_EQ(lines, (QList<QByteArray>{"1", "22", "333"}));
    EXPECT_EQ(pending, QByteArray("4"));
}

} // namespace
