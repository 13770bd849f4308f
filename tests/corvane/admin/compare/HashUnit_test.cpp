/*
 * Checks the hash that stands for a line of text: the plain CRC-32 over bytes, and CalcLineHash,
 * which turns a string into station bytes, drops blanks or case on request and yields the same
 * CRC. Two lines count as equal when their hashes agree, so the tests compare hashes and not
 * normalized text.
 */
#include "corvane/admin/compare/HashUnit.h"

#include <gtest/gtest.h>

#include <cstring>

using compare::CalcLineHash;
using compare::crc32Bytes;

TEST(LineHash, MatchesTheStandardCrcCheckValues) {
    struct Case {
        const char* bytes;
        std::uint32_t crc;
    };
    const Case cases[] = {
        {"123456789", 0xCBF43926u},
        {"a", 0xE8B7BE43u},
        {"abc", 0x352441C2u},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
        {"", 0u},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(crc32Bytes(c.bytes, std::strlen(c.bytes)), c.crc) << c.bytes;
        // With both options off, plain ASCII text must hash exactly like its bytes.
        EXPECT_EQ(CalcLineHash(QString::fromLatin1(c.bytes), false, false), c.crc) << c.bytes;
    }
}

TEST(LineHash, HashesTheStationBytesOfTheLine) {
    // "é" is one byte (0xE9) and "€" is 0x80 in the station's code page.
    const char bytes[] = {'\xE9', '\x80'};
    EXPECT_EQ(CalcLineHash(QString::fromUtf8("é€"), false, false), crc32Bytes(bytes, 2));
}

TEST(LineHash, IgnoresBlanksThenCase) {
    struct Case {
        const char* a;
        const char* b;
        bool ignoreCase, ignoreBlanks, equal;
    };
    // The options act independently: ignoring blanks leaves "A B\tC" and "abc" different by case,
    // and ignoring case leaves "A B" and "AB" different by the space.
    const Case cases[] = {
        {"ABC", "abc", false, false, false},  {"ABC", "abc", true, false, true},
        {"A B\tC", "ABC", false, true, true}, {"A B\tC", "abc", false, true, false},
        {"A B\tC", "abc", true, true, true},  {"A B", "AB", true, false, false},
    };
    for (const Case& c : cases) {
        const bool equal = CalcLineHash(QString::fromLatin1(c.a), c.ignoreCase, c.ignoreBlanks) ==
                           CalcLineHash(QString::fromLatin1(c.b), c.ignoreCase, c.ignoreBlanks);
        EXPECT_EQ(equal, c.equal) << c.a << " / " << c.b << " case " << c.ignoreCase << " blanks "
                                  << c.ignoreBlanks;
    }
    // Blanks alone hash as the empty line once removed.
    EXPECT_EQ(CalcLineHash(QStringLiteral(" \t "), false, true), 0u);
}
