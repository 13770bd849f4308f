/*
 * Plans a set of test-tone carts, synthesizes and writes each one as a header followed by audio,
 * and turns the written carts into inventory records. The calls have a fixed order: planDemoCarts
 * sets the planned fields, fWriteKubCart adds the file-dependent ones, and inventoryRecordOf reads
 * back the header and length stored by that write. A plan depends only on its arguments, while a
 * file takes its final name only once its audio and header are both in place.
 */
#include "tools/demoCarts.h"

#include "platform/datetime.h"
#include "platform/files.h"
#include "tools/demoAudio.h"

#include <QFile>

#include <cstdio>
#include <random>
#include <unistd.h>

namespace demo {

using formats::TKubHeaderClass;
namespace kubhdr = formats::kubhdr;
namespace kubext = formats::kubext;

namespace {

constexpr int FirstCartNumber = 1001;
constexpr int LowestTone = 300, ToneStep = 25, ToneCount = 100; // 300 Hz to 2775 Hz
constexpr int BlockSize = 256;
constexpr int Mp2StereoKbps = 192, Mp2MonoKbps = 128;
constexpr std::uint8_t GainZeroDb = 25;

QString formatText(const CartFormat& f) {
    return codingName(f.coding) + (f.sampleRate == 48000 ? " 48k" : " 44k") +
           (f.channels == 1 ? " mono" : " st");
}

// The log length as the logs show it: minutes and seconds, "mm:ss".
QString logLengthText(int seconds) {
    return QString::asprintf("%02d:%02d", seconds / 60, seconds % 60);
}

// Bits count from 0 at the low end, so bit 3 is 0x08 and bit 6 is 0x40.
void setFlag(formats::TKubMainHeader& h, int offset, int bit) {
    TKubHeaderClass::pvSetHeaderBit(bit, true, 1, h.data() + offset);
}

// Both buffers are cleared first, so a flag that is not set here reads as off. The two MPEG bytes
// are left to fWriteKubCart, which takes them from the encoded stream.
void buildHeader(const DemoCart& cart, const KubWriteOptions& options, std::uint32_t blocks,
                 formats::TKubMainHeader& h, formats::TKubHeaderExt& ext) {
    h.fill(0);
    ext.fill(0);
    // The version is a double, so it is compared with a value midway between 1.3 and 1.4 instead
    // of being tested for equality.
    const bool v14 = options.version >= 1.35;
    formats::putText(h.data() + kubhdr::Version, 20,
                     QString::fromLatin1(v14 ? formats::KubVersion14Text : formats::KubVersion13Text));
    formats::putText(h.data() + kubhdr::Description, kubhdr::DescriptionLen, cart.description);
    formats::putText(h.data() + kubhdr::Agency, kubhdr::AgencyLen, QStringLiteral("Corvane Demo"));
    formats::putText(h.data() + kubhdr::LogLength, kubhdr::LogLengthLen, logLengthText(cart.seconds));
    formats::putLE(h.data() + kubhdr::Blocks, 4, blocks);

    // Sample rate: no flag is 48 kHz, 0x08 alone 44.1 kHz.
    if (cart.format.sampleRate == 44100)
        setFlag(h, kubhdr::RateFlags, 3);
    // Format: 0x40 16-bit samples, 0x80 stereo; MPEG adds 0x08 and 0x20 (the engine takes a format
    // byte with 0x08 and both width bits as MPEG audio).
    setFlag(h, kubhdr::FormatFlags, 6);
    // The format byte ends up as 0x40 for PCM mono, 0xC0 for PCM stereo, 0x68 for MP2 mono and
    // 0xE8 for MP2 stereo.
    if (cart.format.channels == 2)
        setFlag(h, kubhdr::FormatFlags, 7);
    if (cart.format.coding == CartCoding::Mp2) {
        setFlag(h, kubhdr::FormatFlags, 3);
        setFlag(h, kubhdr::FormatFlags, 5);
    }

    // An invalid QDate gives 0 for year, month and day, so the caller has to set both validity
    // dates.
    const auto day = [](const QDate& d) {
        return TKubHeaderClass::fDateToWord(platform::EncodeDate(d.year(), d.month(), d.day()));
    };
    formats::putLE(h.data() + kubhdr::StartDay, 2, day(options.validFrom));
    formats::putLE(h.data() + kubhdr::EndDay, 2, day(options.validTo));
    // Distributed to every node of the station.
    formats::putLE(h.data() + kubhdr::ExtendedDist, 1, 1);
    formats::putLE(h.data() + kubhdr::Dist17to32, 2, 0xFFFF);
    formats::putLE(h.data() + kubhdr::Dist33to64, 4, 0xFFFFFFFF);
    formats::putLE(h.data() + kubhdr::Dist1to16, 2, 0xFFFF);
    for (int gain :
         {kubhdr::AnalogGain, kubhdr::DigitalGain, kubhdr::FactoryAnalogGain, kubhdr::FactoryDigitalGain})
        h[std::size_t(gain)] = GainZeroDb;

    // The marker has a different place in each version: in the extension for 1.4, in the main
    // header for 1.3, where the extension stays all zero.
    if (v14) {
        formats::putText(ext.data() + kubext::Artist, kubext::TextLen, QStringLiteral("Corvane Demo"));
        formats::putText(ext.data() + kubext::Album, kubext::TextLen, QStringLiteral("Demo Tones"));
        formats::putText(ext.data() + kubext::Category, kubext::ShortTextLen, QStringLiteral("DEMO TONE"));
        formats::putLE(ext.data() + kubext::Marker, 4, formats::KubMarkerSingle);
    } else {
        formats::putLE(h.data() + kubhdr::Marker, 4, formats::KubMarkerSingle);
    }
}

// On failure a partial file may remain; the caller removes it.
bool writeWhole(const QString& path, const QByteArray& bytes, QString& error) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        error = "Unable to create " + path + ": " + f.errorString();
        return false;
    }
    // A short write counts as a failure. flush hands Qt's buffer to the system and has to come
    // before fsync, which covers only data the system already has.
    if (f.write(bytes) != bytes.size() || !f.flush() || ::fsync(f.handle()) != 0) {
        error = "Unable to write " + path + ": " + f.errorString();
        return false;
    }
    return true;
}

} // namespace

const std::vector<CartFormat>& demoCartFormats() {
    // PCM and MP2 alternate, so even a plan of two carts holds both codings.
    static const std::vector<CartFormat> formats = {
        {CartCoding::Pcm, 48000, 2}, {CartCoding::Mp2, 48000, 2}, {CartCoding::Pcm, 44100, 1},
        {CartCoding::Mp2, 44100, 1}, {CartCoding::Pcm, 48000, 1}, {CartCoding::Mp2, 44100, 2},
        {CartCoding::Pcm, 44100, 2}, {CartCoding::Mp2, 48000, 1},
    };
    return formats;
}

QString codingName(CartCoding coding) {
    return coding == CartCoding::Pcm ? QStringLiteral("PCM") : QStringLiteral("MP2");
}

// The shuffle takes its 99 draws first, then each cart takes one for its length. A larger count
// therefore leaves the earlier carts unchanged, but adding or moving a draw changes the plan that
// a seed gives.
std::vector<DemoCart> planDemoCarts(int count, int minSeconds, int maxSeconds, std::uint32_t seed) {
    std::mt19937 rng(seed);
    // The tones in an order the seed picks (a Fisher-Yates shuffle on the generator's raw output,
    // so that the plan does not depend on the library's distributions).
    std::vector<int> tones(ToneCount);
    for (int i = 0; i < ToneCount; ++i)
        tones[std::size_t(i)] = LowestTone + i * ToneStep;
    for (int i = ToneCount - 1; i > 0; --i)
        std::swap(tones[std::size_t(i)], tones[std::size_t(rng() % std::uint32_t(i + 1))]);

    const auto& formats = demoCartFormats();
    // A negative count gives an empty plan.
    std::vector<DemoCart> carts(std::size_t(std::max(count, 0)));
    // Both ends are included: 10 to 20 seconds gives a span of 11 and offsets 0 to 10. maxSeconds
    // must not be below minSeconds, since a span of 0 would divide by zero.
    const auto span = std::uint32_t(maxSeconds - minSeconds + 1);
    for (std::size_t i = 0; i < carts.size(); ++i) {
        DemoCart& c = carts[i];
        c.cart = QString::number(FirstCartNumber + int(i));
        // The 101st cart gets the first cart's tone again, but index 100 falls on format 4 instead
        // of 0, so the two still differ in format.
        c.frequency = tones[i % tones.size()];
        c.seconds = minSeconds + int(rng() % span);
        c.format = formats[i % formats.size()];
        c.description = QStringLiteral("Tone %1Hz %2").arg(c.frequency).arg(formatText(c.format));
    }
    return carts;
}

// The cart is changed only after the rename has succeeded; every failure returns with its planned
// and file fields as they were.
bool fWriteKubCart(DemoCart& cart, const QString& audioFolder, const KubWriteOptions& options,
                   QString& error) {
    const CartFormat& f = cart.format;
    const std::int64_t frames = toneFrames(cart.seconds, f.sampleRate);
    QByteArray audio;
    formats::TKubMainHeader h{};
    formats::TKubHeaderExt ext{};
    Mp2StreamInfo mp2;
    if (f.coding == CartCoding::Pcm) {
        audio = tonePcm16(cart.frequency, f.sampleRate, f.channels, frames, true);
    } else {
        const int kbps = f.channels == 1 ? Mp2MonoKbps : Mp2StereoKbps;
        QString why;
        if (!fEncodeMp2(tonePcm16(cart.frequency, f.sampleRate, f.channels, frames, false), f.sampleRate,
                        f.channels, kbps, audio, why)) {
            error = "Cart " + cart.cart + ": " + why;
            return false;
        }
        // The encoder's output is parsed back because the header bytes and the frame count used
        // below come from the stream itself.
        if (!parseMp2Stream(audio, mp2, why) || mp2.sampleRate != f.sampleRate ||
            mp2.channels != f.channels || mp2.kbps != kbps) {
            error = "Cart " + cart.cart + ": the MP2 stream is not what was asked for" +
                    (why.isEmpty() ? QString(".") : ": " + why) + " [fWriteKubCart]";
            return false;
        }
    }
    // Whole 256-byte blocks; PCM is padded with silence, MP2 with zero bytes after its last frame.
    if (const qsizetype rest = audio.size() % BlockSize; rest != 0)
        audio.append(QByteArray(BlockSize - rest, '\0'));
    // The padding makes this division exact: 1000 bytes leave a rest of 232, gain 24 and become
    // 1024, which is 4 blocks.
    const auto blocks = std::uint32_t(audio.size() / BlockSize);

    buildHeader(cart, options, blocks, h, ext);
    // This has to follow buildHeader, which clears the whole header.
    if (f.coding == CartCoding::Mp2) {
        h[std::size_t(kubhdr::MpegByte3)] = mp2.headerByte3;
        h[std::size_t(kubhdr::MpegByte2)] = mp2.headerByte2;
    }

    const QString folder = platform::withTrailingSlash(audioFolder);
    const QString finalName = folder + cart.cart + ".Kub";
    // The temporary name does not match the "*.Kub" pattern of the program's audio-folder scan.
    const QString tempName = "." + cart.cart + ".Kub.part";
    // The temporary file is in the target folder, so the rename stays within one file system.
    const QString tempPath = folder + tempName;
    QString why;
    // Zeros hold the header's place so that the audio lands at its final offset;
    // fWriteHeaderDirect then fills in the header.
    if (!writeWhole(tempPath, QByteArray(formats::KubHeaderSize, '\0') + audio, why)) {
        QFile::remove(tempPath);
        error = "Cart " + cart.cart + ": " + why + " [fWriteKubCart]";
        return false;
    }
    formats::TKubFileRec rec;
    rec.Path = folder;
    rec.FileName = tempName;
    rec.Header = h;
    rec.HeaderExt = ext;
    if (!TKubHeaderClass::fWriteHeaderDirect(rec, why)) {
        QFile::remove(tempPath);
        error = "Cart " + cart.cart + ": " + why + " [fWriteKubCart]";
        return false;
    }
    // rename replaces an existing cart file in one step, so a reader finds either the old file or
    // the complete new one.
    if (std::rename(QFile::encodeName(tempPath).constData(), QFile::encodeName(finalName).constData()) != 0) {
        QFile::remove(tempPath);
        error =
            "Cart " + cart.cart + ": unable to rename " + tempPath + " to " + finalName + ". [fWriteKubCart]";
        return false;
    }

    cart.fileName = finalName;
    cart.blocks = blocks;
    cart.header = h;
    cart.kbps = TKubHeaderClass::fGetBitRate(h);
    // The length is worked out from the header's bit rate, so kbps has to be set first.
    cart.centisecs = std::int32_t(TKubHeaderClass::fBlocksToCentisecs(blocks, cart.kbps));
    // PCM has 2 bytes per sample and channel, and its silent padding counts: 1024 stereo bytes are
    // 256 frames. An MP2 frame decodes to 1152 samples per channel, and its padding adds none.
    cart.decodedFrames =
        f.coding == CartCoding::Pcm ? std::int64_t(audio.size()) / (2 * f.channels) : mp2.frames * 1152;
    return true;
}

// The texts and dates come from the stored header and not from the plan, so the cart must have
// been written first.
formats::TRiboInvRec inventoryRecordOf(const DemoCart& cart) {
    const formats::TKubMainHeader& h = cart.header;
    formats::TRiboInvRec r;
    r.setCartText(cart.cart);
    r.setDescText(formats::getText(h.data() + kubhdr::Description, kubhdr::DescriptionLen).left(25));
    const QString logLen = formats::getText(h.data() + kubhdr::LogLength, kubhdr::LogLengthLen).trimmed();
    // The text is fitted to exactly five characters, right-aligned: "01:15" stays as it is and
    // "1:15" becomes " 1:15".
    r.setLogLenText(logLen.rightJustified(7, ' ').right(5));
    r.Length = cart.centisecs;
    r.AuxMark = cart.centisecs; // no aux mark
    r.BegDate =
        TKubHeaderClass::fDayWordToSecs(std::uint16_t(formats::getLE(h.data() + kubhdr::StartDay, 2)));
    r.EndDate = TKubHeaderClass::fDayWordToSecs(std::uint16_t(formats::getLE(h.data() + kubhdr::EndDay, 2)));
    return r;
}

// Each cart must already have been through fWriteKubCart, or its record would be made from an
// empty header.
bool fWriteDemoInventory(const std::vector<DemoCart>& carts, const QString& fileName, QString& error) {
    formats::TRiboInvArray inv;
    inv.reserve(carts.size());
    for (const DemoCart& c : carts)
        inv.push_back(inventoryRecordOf(c));
    formats::TpvRiboInventory component;
    QString message;
    if (!component.fSaveTarnInventory(inv, fileName, message)) {
        error = "Unable to write the inventory " + fileName + ": " + message + " [fWriteDemoInventory]";
        return false;
    }
    return true;
}

} // namespace demo
