/*
 * Checks the conversion between Windows-1252 bytes and QString in both directions.
 */
#include "platform/textcodec.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(TextCodec, Windows1252RoundTripsEveryByte) {
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    QString text = fromStationText(all);
    ASSERT_EQ(text.size(), 256);
    // Bytes from 0x80 to 0x9F are where Windows-1252 departs from Latin-1; 0xE9 is the same in
    // both.
    EXPECT_EQ(text[0x80], QChar(0x20AC));
    EXPECT_EQ(text[0x99], QChar(0x2122));
    EXPECT_EQ(text[0xE9], QChar(0xE9));
    EXPECT_EQ(toStationText(text), all);
}

TEST(TextCodec, CharactersWithoutAByteBecomeQuestionMarks) {
    // U+1F600 takes two UTF-16 units in a QString but must give one question mark.
    EXPECT_EQ(toStationText(QString::fromUtf8("a\u0416b\U0001F600c")), QByteArray("a?b?c"));
}
