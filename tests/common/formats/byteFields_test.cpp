#include "common/formats/byteFields.h"

#include <gtest/gtest.h>

#include <limits>

using namespace formats;

namespace {
QByteArray bytesOf(const char* p, int n) {
    return QByteArray(p, n);
}
} // namespace

TEST(ByteFields, NumbersAreLittleEndianOfTheirOwnWidth) {
    char b[8] = {};
    putLE<std::int32_t>(b, -2);
    EXPECT_EQ(bytesOf(b, 4), QByteArray("\xFE\xFF\xFF\xFF", 4));
    EXPECT_EQ(getI32LE(b), -2);
    putLE<std::uint16_t>(b, 0xABCD);
    EXPECT_EQ(bytesOf(b, 4), QByteArray("\xCD\xAB\xFF\xFF", 4)); // only its own two bytes
    EXPECT_EQ(getLE<std::uint16_t>(b), 0xABCD);
    EXPECT_EQ(getLE<std::int16_t>(b), std::int16_t(0xABCD));
    putLE<std::int64_t>(b, std::numeric_limits<std::int64_t>::min() + 0x0102);
    EXPECT_EQ(bytesOf(b, 8), QByteArray("\x02\x01\x00\x00\x00\x00\x00\x80", 8));
    EXPECT_EQ(getLE<std::int64_t>(b), std::numeric_limits<std::int64_t>::min() + 0x0102);
    putF64LE(b, 39366.5);
    EXPECT_EQ(getF64LE(b), 39366.5);
    EXPECT_EQ(std::uint8_t(b[7]), 0x40); // sign and exponent in the last byte

    // Header parts: any width up to four.
    std::uint8_t h[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    putLE(h, 3, 0x01020304);
    EXPECT_EQ(h[0], 0x04);
    EXPECT_EQ(h[2], 0x02);
    EXPECT_EQ(h[3], 0xFF);
    EXPECT_EQ(getLE(h, 3), 0x020304u);
    EXPECT_EQ(getLE(h, 1), 0x04u);
}

TEST(ByteFields, ZeroTerminatedAndPaddedTexts) {
    std::array<char, 8> f;
    f.fill('x');
    EXPECT_EQ(zeroTerminatedLength(f), 8);
    EXPECT_EQ(zeroTerminatedText(f), "xxxxxxxx"); // no zero: the whole field
    putZeroPaddedText(f, QString::fromUtf8("Caf\u00e9"));
    EXPECT_EQ(bytesOf(f.data(), 8), QByteArray("Caf\xE9\0\0\0\0", 8)); // station text, zero-padded
    EXPECT_EQ(zeroTerminatedText(f), QString::fromUtf8("Caf\u00e9"));
    putZeroPaddedText(f, "ABCDEFGHIJ");
    EXPECT_EQ(bytesOf(f.data(), 8), QByteArray("ABCDEFGH")); // cut to the field
    // From a byte on: the first byte is left alone.
    f[0] = char(3);
    putZeroPaddedText(f, "ch", 1);
    EXPECT_EQ(bytesOf(f.data(), 8), QByteArray("\x03"
                                               "ch\0\0\0\0\0",
                                               8));
    EXPECT_EQ(zeroTerminatedText(f, 1), "ch");
    std::uint8_t h[4] = {'a', 'b', 0, 'c'};
    EXPECT_EQ(getText(h, 4), "ab");
    putText(h, 3, "wxyz");
    EXPECT_EQ(getText(h, 4), "wxyc");
}

TEST(ByteFields, LengthPrefixedTexts) {
    char b[8];
    std::memset(b, '-', sizeof b);
    putLengthPrefixedText(b, 5, "Station");
    EXPECT_EQ(bytesOf(b, 8), QByteArray("\x05Stati--", 8)); // cut to max, the rest untouched
    EXPECT_EQ(lengthPrefixedText(b, 5), "Stati");
    b[0] = char(200); // a length byte above max reads as max
    EXPECT_EQ(lengthPrefixedText(b, 5), "Stati");
    b[0] = 0;
    EXPECT_EQ(lengthPrefixedText(b, 5), "");
}
