#include "common/formats/DIUclStreams.h"

#include <QBuffer>

#include <gtest/gtest.h>
#include <ucl/ucl.h>

#include <vector>

using namespace formats;

namespace {

// Log-like text: lines of 67 characters and CR LF with varying carts, cut to n bytes.
QByteArray logText(int n) {
    QByteArray text;
    for (int i = 0; text.size() < n; ++i) {
        QByteArray line = QByteArray("C") + QByteArray::number(1000 + (i * 7) % 1400).rightJustified(4, '0') +
                          QByteArray::number(10000 + (i * 7919) % 89999) + " Cart title number " +
                          QByteArray::number(i * 31 % 977) + " artist ";
        line = line.leftJustified(67, ' ', true) + "\r\n";
        text += line;
    }
    return text.left(n);
}

QByteArray compress(const QByteArray& input, int blockSize = 4096, int level = 10) {
    QBuffer src;
    src.setData(input);
    src.open(QIODevice::ReadOnly);
    QBuffer dst;
    dst.open(QIODevice::WriteOnly);
    EXPECT_TRUE(UclCompressBlocks(&src, &dst, level, blockSize));
    return dst.data();
}

struct Pair {
    qint32 length;
    QByteArray block;
};

// Splits a framed stream into its pairs; the stream must end exactly after the last block.
std::vector<Pair> pairsOf(const QByteArray& blob) {
    std::vector<Pair> pairs;
    int at = 0;
    while (at + 4 <= blob.size()) {
        const auto* p = reinterpret_cast<const unsigned char*>(blob.constData() + at);
        const qint32 len = qint32(p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24);
        pairs.push_back({len, blob.mid(at + 4, len)});
        at += 4 + len;
    }
    EXPECT_EQ(at, blob.size());
    return pairs;
}

QByteArray bareDecompress(const QByteArray& block, int limit) {
    QByteArray out(limit, '\0');
    ucl_uint outLen = ucl_uint(limit);
    const int r = ucl_nrv2e_decompress_safe_8(reinterpret_cast<const unsigned char*>(block.constData()),
                                              ucl_uint(block.size()),
                                              reinterpret_cast<unsigned char*>(out.data()), &outLen, nullptr);
    EXPECT_EQ(r, UCL_E_OK);
    out.resize(int(outLen));
    return out;
}

// A reader over its own copy of a framed stream.
struct Reader {
    explicit Reader(const QByteArray& blob, int blockSize = 16384) {
        source.setData(blob);
        source.open(QIODevice::ReadOnly);
        stream = std::make_unique<TUclDeCompressionStream>(blockSize, &source);
    }
    QBuffer source;
    std::unique_ptr<TUclDeCompressionStream> stream;
};

// A destination that takes only its first `limit` bytes.
class LimitedSink : public QIODevice {
public:
    explicit LimitedSink(qint64 limit) : limit_(limit) { open(QIODevice::WriteOnly); }
    QByteArray data;

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* p, qint64 n) override {
        const qint64 take = std::min(n, limit_ - qint64(data.size()));
        data.append(p, int(take));
        return take;
    }

private:
    qint64 limit_;
};

const std::string kPrefix = "Class TUclDeCompressionStream: ";

} // namespace

TEST(UclStreams, TenThousandBytesGiveThreeIndependentBlocks) {
    ASSERT_EQ(uclInitResult(), UCL_E_OK);
    const QByteArray text = logText(10000);
    const QByteArray blob = compress(text);
    const std::vector<Pair> pairs = pairsOf(blob);
    ASSERT_EQ(pairs.size(), 3u);
    EXPECT_EQ(blob.size(), 12 + pairs[0].length + pairs[1].length + pairs[2].length);
    // Each block alone, by the library's own safe decompressor.
    const int sizes[] = {4096, 4096, 1808};
    int at = 0;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_GT(pairs[i].length, 0);
        EXPECT_LE(pairs[i].length, uclBufferSize(sizes[i]));
        EXPECT_EQ(bareDecompress(pairs[i].block, 4096), text.mid(at, sizes[i]));
        at += sizes[i];
    }
}

TEST(UclStreams, ReaderTakesBlocksOfTheLibrarysOwnCompressor) {
    // The reverse: blocks of 3000 bytes compressed by a bare call at level 8, framed by hand.
    const QByteArray text = logText(7500);
    QByteArray blob;
    for (int at = 0; at < text.size(); at += 3000) {
        const QByteArray part = text.mid(at, 3000);
        QByteArray out(int(uclBufferSize(part.size())), '\0');
        ucl_uint outLen = ucl_uint(out.size());
        ASSERT_EQ(ucl_nrv2e_99_compress(reinterpret_cast<const unsigned char*>(part.constData()),
                                        ucl_uint(part.size()), reinterpret_cast<unsigned char*>(out.data()),
                                        &outLen, nullptr, 8, nullptr, nullptr),
                  UCL_E_OK);
        const std::uint32_t len = outLen;
        const char lenBytes[4] = {char(len), char(len >> 8), char(len >> 16), char(len >> 24)};
        blob += QByteArray(lenBytes, 4) + out.left(int(outLen));
    }
    Reader r(blob, 4096);
    EXPECT_EQ(r.stream->readAll(), text);
}

TEST(UclStreams, ReadBackWithTheLargerBlockSizeAndItsSize) {
    const QByteArray text = logText(10000);
    Reader r(compress(text));
    EXPECT_EQ(r.stream->BufferSize(), 18688);
    EXPECT_EQ(r.stream->size(), 10000);
    EXPECT_EQ(r.stream->pos(), 0); // asking for the size leaves the position
    EXPECT_EQ(r.stream->read(7000), text.left(7000));
    EXPECT_EQ(r.stream->read(7000), text.mid(7000)); // fewer only at the end
    EXPECT_EQ(r.stream->read(10), QByteArray());
    EXPECT_EQ(r.stream->CompressedConsumed(), r.source.size());
    EXPECT_EQ(r.stream->DecompressedProduced(), 10000);
    // A string list's way: size, back to the start, read everything.
    EXPECT_TRUE(r.stream->seek(0));
    EXPECT_EQ(r.stream->readAll(), text);
}

TEST(UclStreams, SeeksFromEachOrigin) {
    const QByteArray text = logText(10000);
    Reader r(compress(text));
    using S = TUclCustomStream;
    struct Case {
        qint64 offset;
        S::TSeekOrigin origin;
        qint64 expected;
    };
    // Each case starts where the one before it left the stream, after reading 16 bytes.
    const Case cases[] = {
        {5000, S::soFromBeginning, 5000}, // into the second block
        {100, S::soFromCurrent, 5116},    // within it
        {-10, S::soFromEnd, 9990},        // the last block
        {-9000, S::soFromCurrent, 1000},  // back before the block in hand: starts over
        {4096, S::soFromBeginning, 4096}, // exactly a block's start
        {-5, S::soFromBeginning, 0},      // a negative target is the start
        {0, S::soFromEnd, 10000},         // the end: nothing more to read
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        ASSERT_EQ(r.stream->Seek(c.offset, c.origin), c.expected);
        EXPECT_EQ(r.stream->pos(), c.expected);
        EXPECT_EQ(r.stream->read(16), text.mid(int(c.expected), 16));
    }
    // Past the end there is no block to reach.
    EXPECT_EQ(r.stream->Seek(20000, S::soFromBeginning), -1);
    EXPECT_EQ(r.stream->errorString().toStdString(), kPrefix + "Invalid UCL stream operation");
    EXPECT_EQ(r.stream->Seek(0, S::TSeekOrigin(7)), -1);
    EXPECT_EQ(r.stream->errorString().toStdString(), kPrefix + "Invalid UCL stream operation");
    // And a good seek afterwards reads again.
    EXPECT_EQ(r.stream->Seek(9000, S::soFromBeginning), 9000);
    EXPECT_EQ(r.stream->readAll(), text.mid(9000));
}

TEST(UclStreams, BadDataIsRefusedWithItsText) {
    const QByteArray text = logText(10000);
    const QByteArray good = compress(text);
    const std::vector<Pair> pairs = pairsOf(good);
    const int thirdAt = 8 + pairs[0].length + pairs[1].length; // the third length field
    auto withLength = [&](std::uint32_t len) {
        QByteArray b = good;
        for (int i = 0; i < 4; ++i)
            b[thirdAt + i] = char(len >> (8 * i));
        return b;
    };
    struct Case {
        const char* name;
        QByteArray blob;
        int readerBlockSize;
        std::string error;
    };
    const Case cases[] = {
        {"last block cut by one byte", good.left(good.size() - 1), 16384, "Invalid UCL stream data"},
        {"length FF FF FF FF", withLength(0xFFFFFFFFu), 16384, "Invalid UCL stream data"},
        {"length 0", withLength(0), 16384, "Invalid UCL stream data"},
        {"length above the buffer", withLength(18689), 16384, "Invalid UCL stream data"},
        // Decompressed in place, the block overruns the small buffer (output or look-behind).
        {"block larger than the reader's", good, 1024, "UCL Error -20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reader r(c.blob, c.readerBlockSize);
        // The blocks before the bad one are read; the bad one fails the read.
        const int goodBytes = c.readerBlockSize == 1024 ? 0 : 8192;
        EXPECT_EQ(r.stream->read(goodBytes), text.left(goodBytes));
        EXPECT_EQ(r.stream->read(4000), QByteArray());
        EXPECT_TRUE(r.stream->errorString().toStdString().starts_with(kPrefix + c.error))
            << r.stream->errorString().toStdString();
        EXPECT_EQ(r.stream->pos(), goodBytes);
        // Reads stay refused until a seek; asking for the size meets the bad block too.
        char byte;
        EXPECT_EQ(r.stream->read(&byte, 1), -1);
        EXPECT_EQ(r.stream->size(), -1);
        EXPECT_EQ(r.stream->Seek(0, TUclCustomStream::soFromEnd), -1);
        EXPECT_TRUE(r.stream->errorString().toStdString().starts_with(kPrefix + c.error));
        EXPECT_TRUE(r.stream->seek(0));
        EXPECT_EQ(r.stream->read(goodBytes), text.left(goodBytes));
    }
}

TEST(UclStreams, WritingIsRefused) {
    Reader r(compress(logText(100)));
    EXPECT_EQ(r.stream->write("x", 1), -1);
    EXPECT_EQ(r.stream->errorString().toStdString(), kPrefix + "Invalid UCL stream operation");
    EXPECT_EQ(r.stream->readAll(), logText(100)); // nothing changed
}

TEST(UclStreams, EmptySourceWritesNothingAndReadsAsEmpty) {
    QBuffer src;
    src.open(QIODevice::ReadOnly);
    QBuffer dst;
    dst.open(QIODevice::WriteOnly);
    int calls = 0;
    EXPECT_TRUE(UclCompressBlocks(&src, &dst, 10, 4096, [&](qint64, qint64, std::intptr_t) { ++calls; }));
    EXPECT_EQ(dst.size(), 0);
    EXPECT_EQ(calls, 0);
    Reader r(QByteArray{});
    EXPECT_EQ(r.stream->size(), 0);
    EXPECT_TRUE(r.stream->seek(0));
    EXPECT_EQ(r.stream->Seek(0, TUclCustomStream::soFromEnd), 0);
    EXPECT_EQ(r.stream->readAll(), QByteArray());
}

TEST(UclStreams, CompressionProgressAndFailures) {
    const QByteArray text = logText(10000);
    QBuffer src;
    src.setData(text);
    src.open(QIODevice::ReadOnly);
    src.seek(1000); // from the source's position on
    QBuffer dst;
    dst.open(QIODevice::WriteOnly);
    qint64 lastIn = -1, lastOut = -1;
    std::intptr_t seenUser = 0;
    ASSERT_TRUE(UclCompressBlocks(
        &src, &dst, 10, 4096,
        [&](qint64 in, qint64 out, std::intptr_t user) {
            EXPECT_GE(in, lastIn);
            lastIn = in;
            lastOut = out;
            seenUser = user;
        },
        77));
    EXPECT_EQ(lastIn, 9000);
    EXPECT_EQ(lastOut, dst.size() - 4 * 3); // length fields not counted
    EXPECT_EQ(seenUser, 77);
    Reader r(dst.data());
    EXPECT_EQ(r.stream->readAll(), text.mid(1000));

    // A destination that stops taking bytes: false, the blocks before stay.
    const std::vector<Pair> pairs = pairsOf(compress(text));
    const qint64 firstPair = 4 + pairs[0].length;
    src.seek(0);
    LimitedSink sink(firstPair + 2);
    EXPECT_FALSE(UclCompressBlocks(&src, &sink, 10, 4096));
    EXPECT_EQ(sink.data, compress(text).left(int(firstPair + 2)));
    Reader partial(sink.data.left(int(firstPair)));
    EXPECT_EQ(partial.stream->readAll(), text.left(4096));

    // Levels and block sizes outside the library's range.
    for (auto [level, blockSize] : {std::pair{0, 4096}, {11, 4096}, {10, 0}}) {
        src.seek(0);
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        EXPECT_FALSE(UclCompressBlocks(&src, &out, level, blockSize)) << level << " " << blockSize;
        EXPECT_EQ(out.size(), 0);
    }
}

TEST(UclStreams, ReaderReportsItsProgress) {
    const QByteArray blob = compress(logText(10000));
    Reader r(blob);
    std::vector<std::pair<qint64, qint64>> seen;
    r.stream->OnProgress = [&](TUclCustomStream*, qint64 in, qint64 out) { seen.emplace_back(in, out); };
    r.stream->readAll();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), std::make_pair(qint64(blob.size()), qint64(10000)));
}
