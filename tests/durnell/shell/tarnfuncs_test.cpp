#include "durnell/shell/Tarnfuncs.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

using namespace durnell;

namespace {

TKubMainHeader headerWithText(const char* text, std::size_t length) {
    TKubMainHeader h{};
    std::memcpy(h.data(), text, std::min<std::size_t>(length, h.size()));
    return h;
}

TEST(Tarnfuncs, VersionCodes) {
    const struct {
        std::string text;
        int code;
    } cases[] = {
        {"Digital Audio Data File Version 1.2", 0},
        {"Kub File Version 1.3", 1},
        {"Kub File Version 1.4", 2},
        {std::string("  Kub File Version 1.3\0trailing", 31), 1}, // blanks before, text after the zero
        {"\t\r\nKub File Version 1.4 \r\n", 2},                   // control characters at both ends
        {"Kub File Version 1.45", 2},                             // only the beginning is compared
        {"Kub File Version 1.2", 3}, // the short form exists for 1.3 and 1.4 only
        {"kub file version 1.4", 3}, // case matters
        {"Digital Audio Data File Version 1.3", 3},
        {"Kub File Version 1.", 3},
        {std::string("Kub\0File Version 1.4", 20), 3},
        {"", 3},
        {"Kub File Version 1.4" + std::string(300, 'x'), 2}, // no zero byte at all within 256 bytes
    };
    for (const auto& c : cases)
        EXPECT_EQ(fCheckKubHeader(headerWithText(c.text.data(), c.text.size())), c.code)
            << '"' << c.text << '"';
}

TEST(Tarnfuncs, CodingClasses) {
    const struct {
        std::uint8_t format;
        int coding;
    } cases[] = {
        {0x66, kcAptx}, {0xE6, kcAptx}, {0x6E, kcAptx}, // both coding bits and both width bits
        {0x68, kcMpeg}, {0xE8, kcMpeg},                 // MPEG mark, no coding bits, both width bits
        {0x48, kcPcm},  {0x28, kcPcm},                  // one width bit only
        {0x78, kcPcm},  {0x6A, kcPcm},  {0x6C, kcPcm},  // both MPEG marks; a coding bit with the mark
        {0x26, kcPcm},  {0x46, kcPcm},  {0x00, kcPcm},  {0x80, kcPcm}, {0xFF, kcAptx},
    };
    for (const auto& c : cases) {
        TKubMainHeader h{};
        h[kubfield::Format] = c.format;
        EXPECT_EQ(fGetFrameHeaderType(h), c.coding) << std::hex << int(c.format);
    }
}

TEST(Tarnfuncs, BlockCountsScaleToMillisecondsIn64Bits) {
    const struct {
        std::int32_t a, b;
        std::int64_t ms;
    } cases[] = {
        {1000, 128, 16000},
        {0, 128, 0},
        {1000, 0, 0},
        {1000, 3, 682666},   // cut, not rounded
        {-1000, 3, -682666}, // toward zero
        {1000, -128, -16000},
        {1048575, 128, 16777200},
        {1048576, 128, 16777216},        // a * 2048 no longer fits 32 bits
        {INT32_MAX, 1, 4398046509056LL}, // the largest count
        {INT32_MAX, 256, 17179869176LL},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fScale2048(c.a, c.b), c.ms) << c.a << " / " << c.b;
}

TEST(Tarnfuncs, SampleRates) {
    const std::pair<int, int> cases[] = {{0, 48000}, {1, 44100}, {2, 32000},
                                         {3, 16000}, {7, 16000}, {-1, 16000}};
    for (const auto& [code, rate] : cases)
        EXPECT_EQ(fSampleRateFromCode(code), rate) << code;
}

TEST(Tarnfuncs, ReadingFilesNeverFails) {
    QTemporaryDir dir;
    const QString missing = dir.filePath("none.kub");
    const TKubMainHeader zero{};
    EXPECT_EQ(fReadKubHeader(missing), zero);
    EXPECT_EQ(fIsValidKubFile(missing), kvInvalid);
    EXPECT_EQ(fReadKubExtBlock(missing), TKubHeaderBlock{});

    // A short file leaves the rest zero; a long one gives its first bytes.
    const QString shortFile = dir.filePath("short.kub");
    {
        QFile f(shortFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Kub File Version 1.4");
    }
    const TKubMainHeader s = fLoadKubHeader(shortFile);
    EXPECT_EQ(fIsValidKubFile(shortFile), kvKub14);
    EXPECT_EQ(s[19], '4');
    EXPECT_EQ(s[20], 0);
    EXPECT_EQ(s[255], 0);

    const QString longFile = dir.filePath("long.kub");
    QByteArray bytes(3000, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i % 251 + 1);
    {
        QFile f(longFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    const TKubHeaderBlock block = fReadKubExtBlock(longFile);
    EXPECT_EQ(block[2047], std::uint8_t(2047 % 251 + 1));
    const TKubMainHeader main = fReadKubBlock(longFile);
    EXPECT_EQ(main[255], std::uint8_t(255 % 251 + 1));
    EXPECT_EQ(fHeaderWord(main, 111), std::uint16_t((112 % 251 + 1) << 8 | (111 % 251 + 1)));
    EXPECT_EQ(fHeaderLong(main, 105), std::uint32_t(0x6D6C6B6A));
}

} // namespace
