#pragma once
// Kub files for tests, laid out byte by byte at the header's offsets (written out here as plain
// numbers, so that a wrong offset in the library shows).

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <vector>

// Readable QString values in test failures.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace kubtest {

constexpr const char* V12 = "Digital Audio Data File Version 1.2";
constexpr const char* V13 = "Kub File Version 1.3";
constexpr const char* V14 = "Kub File Version 1.4";
constexpr std::uint32_t MasterMarker = 0xDADADADA;
constexpr std::uint32_t SingleMarker = 0xFE7F808F;

struct KubFixture {
    std::vector<std::uint8_t> b = std::vector<std::uint8_t>(2048, 0);

    KubFixture& bytes(int off, const char* s) {
        std::memcpy(b.data() + off, s, std::strlen(s));
        return *this;
    }
    KubFixture& u8(int off, std::uint8_t v) {
        b[std::size_t(off)] = v;
        return *this;
    }
    KubFixture& u16(int off, std::uint16_t v) {
        b[std::size_t(off)] = std::uint8_t(v);
        b[std::size_t(off) + 1] = std::uint8_t(v >> 8);
        return *this;
    }
    KubFixture& u32(int off, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[std::size_t(off + i)] = std::uint8_t(v >> (8 * i));
        return *this;
    }
    // The marker where the header's version keeps it: the extension (1.4) or the main header.
    KubFixture& marker(std::uint32_t m, bool inExtension) { return u32(inExtension ? 256 + 1788 : 252, m); }

    QByteArray header() const { return QByteArray(reinterpret_cast<const char*>(b.data()), int(b.size())); }
    // Writes the header followed by audioBytes bytes of a running pattern; size < 2048 cuts the header.
    bool write(const QString& path, int audioBytes = 512, int size = -1) const {
        QByteArray all = header();
        for (int i = 0; i < audioBytes; ++i)
            all.append(char(i * 7 + 3));
        if (size >= 0)
            all.truncate(size);
        QFile f(path);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(all) == all.size();
    }
};

// A plain cart: PCM 16-bit stereo 44.1 kHz of the version, described, dated, on nodes 1 and 3.
inline KubFixture singleCart(const char* version, const char* description, std::uint32_t blocks,
                             std::uint16_t startDay = 39000, std::uint16_t endDay = 39100) {
    KubFixture k;
    const bool v14 = std::strcmp(version, V14) == 0;
    k.bytes(0, version)
        .bytes(37, description)
        .bytes(63, "AGENCY")
        .bytes(80, "3:30")
        .u32(105, blocks)
        .u8(109, 0x08)
        .u8(110, 0x80 | 0x40)
        .u16(111, startDay)
        .u16(113, endDay)
        .u16(124, 0x0005)
        .u8(126, 2)
        .u16(127, 2)
        .u8(240, 25)
        .u8(241, 1)
        .u8(242, 49)
        .u8(243, 0)
        .marker(SingleMarker, v14);
    return k;
}

// A multi-cut master whose next cut is nextCut and whose rotation is the given cut numbers.
inline KubFixture masterCart(const char* version, const char* description, std::uint8_t nextCut,
                             std::vector<std::uint8_t> rotation, std::uint16_t startDay = 39000,
                             std::uint16_t endDay = 39100) {
    KubFixture k;
    const bool v14 = std::strcmp(version, V14) == 0;
    k.bytes(0, version).bytes(37, description).bytes(80, "3:00").u16(111, startDay).u16(113, endDay);
    k.u16(124, 0x0005).u8(132, nextCut);
    for (std::size_t i = 0; i < rotation.size(); ++i)
        k.u8(133 + int(i), rotation[i]);
    k.marker(MasterMarker, v14);
    return k;
}

} // namespace kubtest
