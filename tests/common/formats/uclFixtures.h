#pragma once
// The whole text of a block-compressed stream, read back as the Log Data page reads it (blocks of
// up to 16384 bytes).

#include "common/formats/DIUclStreams.h"

#include <QBuffer>

namespace fixtures {

inline QByteArray uclDecompressed(const QByteArray& blob) {
    QBuffer source;
    source.setData(blob);
    source.open(QIODevice::ReadOnly);
    formats::TUclDeCompressionStream stream(16384, &source);
    return stream.readAll();
}

} // namespace fixtures
