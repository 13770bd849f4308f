// Fuzz target: the block-compressed stream reader on arbitrary bytes (reads, seeks from every
// origin, the size), and the writer and reader in turn on the input as text, which must come
// back unchanged.
#include "common/formats/DIUclStreams.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace formats;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    {
        QBuffer source;
        source.setData(bytes);
        source.open(QIODevice::ReadOnly);
        TUclDeCompressionStream stream(4096, &source);
        char buf[1024];
        while (stream.read(buf, sizeof buf) > 0) {
        }
        const qint64 total = stream.size();
        stream.Seek(total / 2, TUclCustomStream::soFromBeginning);
        stream.read(buf, sizeof buf);
        stream.Seek(-100, TUclCustomStream::soFromCurrent);
        stream.Seek(-7, TUclCustomStream::soFromEnd);
        stream.read(buf, sizeof buf);
        stream.Seek(0, TUclCustomStream::soFromBeginning);
        stream.readAll();
    }
    {
        const int level = size > 0 ? 1 + data[0] % 10 : 10;
        QBuffer source;
        source.setData(bytes);
        source.open(QIODevice::ReadOnly);
        QBuffer framed;
        framed.open(QIODevice::ReadWrite);
        if (!UclCompressBlocks(&source, &framed, level, 256))
            std::abort();
        framed.seek(0);
        TUclDeCompressionStream stream(256, &framed);
        if (stream.readAll() != bytes)
            std::abort();
    }
    return 0;
}
