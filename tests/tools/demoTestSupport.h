#pragma once
// What the demo station tests share: readable QString failures, the tone of a block of samples,
// and the real mpg123 decoder.

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <vector>

inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
inline std::ostream& operator<<(std::ostream& os, const QString& s) {
    return os << s.toStdString();
}

namespace demotest {

// Interleaved 16-bit samples of one channel; most significant byte first when bigEndian, else
// the machine's own order.
inline std::vector<int> channelSamples(const QByteArray& bytes, int channels, int channel, bool bigEndian) {
    std::vector<int> out;
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    const qsizetype frames = bytes.size() / (2 * channels);
    out.reserve(std::size_t(frames));
    for (qsizetype f = 0; f < frames; ++f) {
        const std::uint8_t* s = p + (f * channels + channel) * 2;
        std::int16_t v;
        if (bigEndian) {
            v = std::int16_t(std::uint16_t(s[0] << 8 | s[1]));
        } else {
            std::memcpy(&v, s, 2);
        }
        out.push_back(v);
    }
    return out;
}

// The tone's frequency from its rising zero crossings, leaving out the first and last 50 ms.
inline double toneFrequency(const std::vector<int>& samples, int sampleRate, std::size_t usedFrames = 0) {
    const std::size_t edge = std::size_t(sampleRate / 20);
    const std::size_t end = usedFrames ? usedFrames : samples.size();
    if (end <= 2 * edge + 1)
        return 0;
    int crossings = 0;
    std::size_t first = 0, last = 0;
    for (std::size_t i = edge + 1; i < end - edge; ++i)
        if (samples[i - 1] < 0 && samples[i] >= 0) {
            if (crossings == 0)
                first = i;
            last = i;
            ++crossings;
        }
    return crossings < 2 ? 0 : double(crossings - 1) * sampleRate / double(last - first);
}

inline int peak(const std::vector<int>& samples) {
    int p = 0;
    for (int v : samples)
        p = std::max(p, std::abs(v));
    return p;
}

// Decodes an MPEG audio file with the mpg123 program to raw 16-bit samples in the machine's own
// order; false when the program is missing or fails.
inline bool mpg123Decode(const QString& file, QByteArray& pcm, QString& error) {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("mpg123"));
    if (program.isEmpty()) {
        error = QStringLiteral("mpg123 is not installed (scripts/install-deps installs it)");
        return false;
    }
    QProcess p;
    p.start(program, {QStringLiteral("-q"), QStringLiteral("-s"), file});
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        error = "mpg123 failed: " + QString::fromLocal8Bit(p.readAllStandardError());
        return false;
    }
    pcm = p.readAllStandardOutput();
    return true;
}

inline QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace demotest
