/*
 * Synthesizes a sine tone as interleaved 16-bit PCM, wraps PCM in a WAV header, has the external
 * twolame program turn that WAV into MP2, and reads the frame headers of such a stream. fEncodeMp2
 * joins wavFile and twolameProgram through files in a temporary folder. It does not inspect what
 * it gets back: parseMp2Stream is a separate step on the returned bytes. Nothing is shared between
 * calls, and failures come back as false with a message in error.
 */
#include "tools/demoAudio.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace demo {

namespace {

constexpr double Amplitude = 0.3 * 32767.0; // about -10.5 dBFS
// At 44100 Hz this gives a ramp of 441 frames.
constexpr double RampSeconds = 0.010;

void putLE16(char* p, std::uint16_t v) {
    p[0] = char(v & 0xFF);
    p[1] = char(v >> 8);
}
void putLE32(char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = char((v >> (8 * i)) & 0xFF);
}

// MPEG-1 Layer II bit rates by index 1-14, and the sample rates by index 0-2.
constexpr int Layer2Kbps[15] = {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384};
constexpr int Mpeg1Rates[3] = {44100, 48000, 32000};

} // namespace

// The buffer is sized once for frames * channels * 2 bytes and then filled through a raw pointer,
// so the inner loop must write exactly two bytes per channel and frame.
QByteArray tonePcm16(int frequency, int sampleRate, int channels, std::int64_t frames, bool bigEndian) {
    QByteArray pcm;
    pcm.resize(qsizetype(frames * channels * 2));
    char* out = pcm.data();
    const double step = 2.0 * std::numbers::pi * frequency / sampleRate;
    // With at least one ramp frame, the first and the last sample have gain 0 even at a very low
    // sample rate.
    const std::int64_t ramp = std::max<std::int64_t>(1, std::int64_t(RampSeconds * sampleRate));
    for (std::int64_t n = 0; n < frames; ++n) {
        double gain = 1.0;
        if (n < ramp)
            gain = double(n) / double(ramp);
        else if (frames - 1 - n < ramp)
            gain = double(frames - 1 - n) / double(ramp);
        // The phase is taken modulo one period so that long tones keep their precision.
        const double phase = std::fmod(double(n) * step, 2.0 * std::numbers::pi);
        // The peak is about 9830, well inside the 16-bit range, so the narrowing cannot overflow
        // and needs no clamp.
        const auto v = std::int16_t(std::lround(Amplitude * gain * std::sin(phase)));
        const auto u = std::uint16_t(v);
        const char hi = char(u >> 8), lo = char(u & 0xFF);
        for (int c = 0; c < channels; ++c) {
            *out++ = bigEndian ? hi : lo;
            *out++ = bigEndian ? lo : hi;
        }
    }
    return pcm;
}

QByteArray wavFile(const QByteArray& pcm, int sampleRate, int channels) {
    QByteArray h(44, '\0');
    char* p = h.data();
    const auto dataBytes = std::uint32_t(pcm.size());
    std::memcpy(p, "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36 header bytes plus the data.
    putLE32(p + 4, 36 + dataBytes);
    std::memcpy(p + 8, "WAVEfmt ", 8);
    putLE32(p + 16, 16);
    putLE16(p + 20, 1); // PCM
    putLE16(p + 22, std::uint16_t(channels));
    putLE32(p + 24, std::uint32_t(sampleRate));
    // Bytes per second; 44100 Hz stereo gives 44100 * 2 * 2 = 176400, with 4 bytes per frame in
    // the next field.
    putLE32(p + 28, std::uint32_t(sampleRate * channels * 2));
    putLE16(p + 32, std::uint16_t(channels * 2));
    putLE16(p + 34, 16);
    std::memcpy(p + 36, "data", 4);
    putLE32(p + 40, dataBytes);
    return h + pcm;
}

// Jumps from header to header using the length computed from each one, without searching for sync.
// Up to three leftover bytes at the end are ignored, because a header needs four.
bool parseMp2Stream(const QByteArray& stream, Mp2StreamInfo& info, QString& error) {
    info = {};
    const auto* b = reinterpret_cast<const std::uint8_t*>(stream.constData());
    const qsizetype size = stream.size();
    qsizetype pos = 0;
    while (pos + 4 <= size) {
        const std::uint8_t b1 = b[pos + 1], b2 = b[pos + 2], b3 = b[pos + 3];
        // The sync is eleven set bits, then come two version bits and two layer bits. A second
        // byte of 0xFD passes all three tests; its lowest bit, the CRC flag, is not tested.
        const bool sync = b[pos] == 0xFF && (b1 & 0xE0) == 0xE0;
        const bool mpeg1 = (b1 & 0x18) == 0x18;
        const bool layer2 = (b1 & 0x06) == 0x04;
        const int rateIndex = (b2 >> 2) & 0x03;
        const int kbpsIndex = b2 >> 4;
        // Rate index 3 and bit-rate index 15 lie outside the tables, and index 0 names no bit rate
        // to compute a length from, so they must be refused before the lookups below.
        if (!sync || !mpeg1 || !layer2 || rateIndex == 3 || kbpsIndex == 0 || kbpsIndex == 15) {
            // The coded stream ends here; whatever follows must not look like more audio.
            if (info.frames == 0) {
                error = QStringLiteral("The encoder's output does not start with an MPEG-1 Layer II frame.");
                return false;
            }
            break;
        }
        const int kbps = Layer2Kbps[kbpsIndex];
        const int rate = Mpeg1Rates[rateIndex];
        // 1152 samples at 8 bits per byte make 144 * bit rate / sample rate bytes, rounded down,
        // plus the padding bit. 192 kbps at 48000 Hz gives 576; at 44100 Hz it gives 626, or 627
        // when padded.
        const qsizetype frameBytes = qsizetype(144000LL * kbps / rate) + ((b2 >> 1) & 0x01);
        if (info.frames == 0) {
            info.headerByte2 = b1;
            info.headerByte3 = b2;
            info.kbps = kbps;
            info.sampleRate = rate;
            // Channel mode 3 is mono; the other three modes carry two channels.
            info.channels = (b3 >> 6) == 3 ? 1 : 2;
        } else if (kbps != info.kbps || rate != info.sampleRate) {
            error = QStringLiteral("The encoder changed the bit rate or the sample rate within the stream.");
            return false;
        }
        // Checked before counting, so info.frames includes whole frames only.
        if (pos + frameBytes > size) {
            error = QStringLiteral("The last MPEG frame of the encoder's output is cut short.");
            return false;
        }
        ++info.frames;
        pos += frameBytes;
    }
    // Reached with no frames only when the stream is shorter than one 4-byte header.
    if (info.frames == 0) {
        error = QStringLiteral("The encoder wrote no MPEG frame.");
        return false;
    }
    return true;
}

QString twolameProgram() {
    return QStandardPaths::findExecutable(QStringLiteral("twolame"));
}

// The working folder is deleted when work goes out of scope, so the result has to be read into mp2
// before returning. mp2 is cleared first and stays empty on the failure paths.
bool fEncodeMp2(const QByteArray& pcm, int sampleRate, int channels, int kbps, QByteArray& mp2,
                QString& error) {
    mp2.clear();
    const QString program = twolameProgram();
    if (program.isEmpty()) {
        error = QStringLiteral("The MP2 encoder twolame is not installed (scripts/install-deps installs "
                               "it). [fEncodeMp2]");
        return false;
    }
    QTemporaryDir work;
    if (!work.isValid()) {
        error = "Unable to create a working folder for the encoder: " + work.errorString() + " [fEncodeMp2]";
        return false;
    }
    const QString wavName = work.filePath(QStringLiteral("tone.wav"));
    const QString mp2Name = work.filePath(QStringLiteral("tone.mp2"));
    {
        // The inner block destroys the QFile, which flushes and closes it, before the encoder
        // opens the same file.
        QFile wav(wavName);
        const QByteArray bytes = wavFile(pcm, sampleRate, channels);
        if (!wav.open(QIODevice::WriteOnly) || wav.write(bytes) != bytes.size()) {
            error = "Unable to write " + wavName + ": " + wav.errorString() + " [fEncodeMp2]";
            return false;
        }
    }
    QProcess encoder;
    // Merging stderr into stdout lets the single readAll below pick up the encoder's error text.
    encoder.setProcessChannelMode(QProcess::MergedChannels);
    encoder.start(program, {QStringLiteral("--quiet"), QStringLiteral("-b"), QString::number(kbps),
                            QStringLiteral("-m"), channels == 1 ? QStringLiteral("m") : QStringLiteral("s"),
                            wavName, mp2Name});
    if (!encoder.waitForStarted(10000)) {
        error = "Unable to start " + program + ": " + encoder.errorString() + " [fEncodeMp2]";
        return false;
    }
    encoder.closeWriteChannel();
    if (!encoder.waitForFinished(120000) || encoder.exitStatus() != QProcess::NormalExit ||
        encoder.exitCode() != 0) {
        error = "twolame failed (exit code " + QString::number(encoder.exitCode()) +
                "): " + QString::fromLocal8Bit(encoder.readAll()).trimmed() + " [fEncodeMp2]";
        // After a timeout the encoder is still running; it is stopped and waited for before its
        // QProcess and the folder go away.
        encoder.kill();
        encoder.waitForFinished(1000);
        return false;
    }
    QFile out(mp2Name);
    if (!out.open(QIODevice::ReadOnly)) {
        error = "twolame wrote no output file " + mp2Name + ". [fEncodeMp2]";
        return false;
    }
    mp2 = out.readAll();
    return true;
}

} // namespace demo
