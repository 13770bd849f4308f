/*
 * Reads, decodes and rewrites the fixed-size header at the start of Kub audio files.
 * fReadFileHeader fills a TKubFileRec with the raw header bytes and the file's facts; the decoders
 * pick values out of those bytes, and fHeaderToDisplay gathers them for showing. Changes are made
 * in the raw bytes and go back to disk through fUpdateFileHeader, by way of a temporary copy, or
 * through fWriteHeaderDirect, in place. Both put the record's header bytes over those in the file,
 * so a record has to be read again first if the file may have changed since.
 */
#include "common/formats/pvRibo_Kub_Hdr_Class.h"

#include "common/formats/fileCopy.h"
#include "platform/textcodec.h"

#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace formats {

using platform::TDateTime;

namespace {

// Compares without the text's closing zero, so more characters may follow the match in the header.
// The text must not be longer than the header array.
bool headerStartsWith(const TKubMainHeader& h, const char* text) {
    return std::memcmp(h.data(), text, std::strlen(text)) == 0;
}

// The dot counts only when it comes after the last slash, so a dot in a folder name is not taken
// for an extension: "/a.b/cart" with ".Wyf" becomes "/a.b/cart.Wyf".
QString changeExt(const QString& path, const QString& ext) {
    int slash = path.lastIndexOf('/');
    int dot = path.lastIndexOf('.');
    if (dot > slash)
        return path.left(dot) + ext;
    return path + ext;
}

// Nanoseconds are cut down to whole milliseconds and added as a fraction of a day, the unit of
// TDateTime: 500,000,000 ns adds 500 / MSecsPerDay.
TDateTime localTimeOf(const struct timespec& ts) {
    std::int64_t ms = std::int64_t(ts.tv_nsec) / 1000000;
    return platform::fromUnixSeconds(std::int64_t(ts.tv_sec)) + double(ms) / platform::MSecsPerDay;
}

// Removes a file; on failure appends " (Unable to delete name)" to the message.
void removeNoting(const QString& path, QString& message) {
    // A file that is already gone counts as removed. The note is appended, so the message keeps
    // the first cause of the failure.
    if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT)
        message += " (Unable to delete " + path + ")";
}

// Bit rates in kbit/s: the row is the MPEG layer less one, the column the upper four bits of the
// header byte that fMpegBitRate is given.
constexpr int MpegTable[3][16] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 512},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 512},
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 512},
};

} // namespace

// ---- File record ----------------------------------------------------------------------------

QByteArray TKubFileRec::toBytes() const {
    // The buffer starts as zeros, so bytes between and after the fields are zero in the stored
    // record. The offsets here and in fromBytes must change together, or stored records no longer
    // read back.
    QByteArray out(RecordSize, '\0');
    char* p = out.data();
    putZeroPaddedText(p, PathMax, Path);
    putLengthPrefixedText(p + 261, FileNameMax, FileName);
    putLE<std::int64_t>(p + 274, FileSize);
    putF64LE(p + 282, FileDate);
    putLengthPrefixedText(p + 290, CartNameMax, CartName);
    putBytes(p + 300, Header);
    putBytes(p + 556, HeaderExt);
    p[2348] = Kind;
    return out;
}

// The exact reverse of toBytes. No length is passed in, so the caller must supply a whole record;
// the last byte read is at offset 2348.
TKubFileRec TKubFileRec::fromBytes(const char* p) {
    TKubFileRec r;
    r.Path = zeroTerminatedText(p, 261);
    r.FileName = lengthPrefixedText(p + 261, FileNameMax);
    r.FileSize = getLE<std::int64_t>(p + 274);
    r.FileDate = getF64LE(p + 282);
    r.CartName = lengthPrefixedText(p + 290, CartNameMax);
    getBytes(p + 300, r.Header);
    getBytes(p + 556, r.HeaderExt);
    r.Kind = p[2348];
    return r;
}

// ---- Decoders ---------------------------------------------------------------------------------

double TKubHeaderClass::fGetHeaderVersion(const TKubMainHeader& h) {
    // The header must begin with one of the known texts; anything else gives 0. This is stricter
    // than fIsVersion14, which the field decoders go by.
    if (headerStartsWith(h, KubVersion13Text))
        return 1.3;
    if (headerStartsWith(h, KubVersion14Text))
        return 1.4;
    if (headerStartsWith(h, KubVersion12Text))
        return 1.2;
    return 0;
}

// Finds "1.4" anywhere in the first 20 bytes, the last possible start being byte 17. The answer
// decides where the marker is read, whether the extension is decoded and how many bytes the
// writers put down.
bool TKubHeaderClass::fIsVersion14(const TKubMainHeader& h) {
    for (int i = 0; i + 3 <= 20; ++i)
        if (h[i] == '1' && h[i + 1] == '.' && h[i + 2] == '4')
            return true;
    return false;
}

QString TKubHeaderClass::fGetVersionText(const TKubMainHeader& h) {
    if (headerStartsWith(h, KubVersion12Text))
        return getText(h.data(), 35);
    return getText(h.data(), 20);
}

// Version 1.4 headers hold the marker in the extension, earlier ones in the main header. Reading
// the wrong place would make fGetKind and the rotation decoders misjudge the record.
std::uint32_t TKubHeaderClass::fGetMarker(const TKubMainHeader& h, const TKubHeaderExt& ext) {
    return fIsVersion14(h) ? getLE(ext.data() + kubext::Marker, 4) : getLE(h.data() + kubhdr::Marker, 4);
}

// Returns the index used by fEncodingName. Bits 0x02 and 0x04 of the format flags choose among
// codes 4, 5 and 6; with both clear the audio is PCM unless 0x08 is set and 0x10 is clear, and
// then the MPEG layer bits decide. Example: flags 0x08 with an MPEG byte of 0x04 give 2, "MPEG 2",
// while flags 0x02 give 6, "aLaw".
int TKubHeaderClass::fGetEncoding(const TKubMainHeader& h) {
    const std::uint8_t f = h[kubhdr::FormatFlags];
    const std::uint8_t l = h[kubhdr::MpegByte2];
    const bool c2 = f & 0x02, c4 = f & 0x04;
    if (c2 && c4)
        return 4;
    if (!c2 && !c4) {
        if (!(f & 0x08) || (f & 0x10))
            return 0;
        // These are the two layer bits of an MPEG frame header, which count backwards: both set is
        // layer 1, the upper alone layer 2, the lower alone layer 3. Neither set is no layer,
        // hence code 7, for which fGetBitRate returns 0.
        const bool l2 = l & 0x02, l4 = l & 0x04;
        if (l2 && l4)
            return 1;
        if (l4)
            return 2;
        if (l2)
            return 3;
        return 7;
    }
    return c2 ? 6 : 5;
}

// The result equals bits 3 and 4 read as a number: 0x08 gives 1, 0x10 gives 2, 0x18 gives 3.
// fSampleRateName and fGetBitRate share this numbering.
int TKubHeaderClass::fGetSampleRateCode(std::uint8_t flags) {
    const bool b8 = flags & 0x08, b10 = flags & 0x10;
    if (b8 && b10)
        return 3;
    if (b8)
        return 1;
    if (b10)
        return 2;
    return 0;
}

// Bits 0x40 and 0x20 together choose the size: both 4, 0x40 alone 16, 0x20 alone 12, neither 8.
// fGetBitRate uses the result for codes 4 to 6 only, since PCM is reckoned at 16 bits there.
int TKubHeaderClass::fGetBitsPerSample(std::uint8_t flags) {
    const bool b40 = flags & 0x40, b20 = flags & 0x20;
    if (b40 && b20)
        return 4;
    if (b40)
        return 16;
    if (b20)
        return 12;
    return 8;
}

bool TKubHeaderClass::fIsStereo(std::uint8_t flags) {
    return flags & 0x80;
}

// Looks up the upper four bits of the byte in the layer's row. Byte 0xA4 with layer 2 takes column
// 10 of the second row, 192 kbit/s. A layer outside 1 to 3 gives 0, which the time functions treat
// as unknown.
int TKubHeaderClass::fMpegBitRate(std::uint8_t byte245, int layer) {
    if (layer < 1 || layer > 3)
        return 0;
    return MpegTable[layer - 1][(byte245 >> 4) & 0x0F];
}

// Works in kbit/s. PCM and codes 4 to 6 are computed from rate, channels and sample size and
// rounded down: 44.1 kHz stereo PCM is 44.1 * 16 * 2 = 1411.2, so 1411. MPEG rates come from the
// table. A result of 0 means the rate is not known.
int TKubHeaderClass::fGetBitRate(const TKubMainHeader& h) {
    double rate;
    switch (fGetSampleRateCode(h[kubhdr::RateFlags])) {
    case 0:
        rate = 48000;
        break;
    case 1:
        rate = 44100;
        break;
    case 3:
        rate = 16000;
        break;
    // Covers sample rate code 2.
    default:
        rate = 32000;
        break;
    }
    const std::uint8_t f = h[kubhdr::FormatFlags];
    const int channels = fIsStereo(f) ? 2 : 1;
    const int enc = fGetEncoding(h);
    switch (enc) {
    case 0:
        return int(std::floor(rate / 1000 * 16 * channels));
    case 1:
    // For the MPEG codes 1 to 3 the encoding number is also the layer number, so it can be passed
    // on as it is.
    case 2:
    case 3:
        return fMpegBitRate(h[kubhdr::MpegByte3], enc);
    case 4:
    case 5:
    case 6:
        return int(std::floor(rate / 1000 * channels * fGetBitsPerSample(f)));
    default:
        return 0;
    }
}

// A block is 256 bytes, or 2048 bits, and bits divided by kbit/s give milliseconds: 1000 blocks at
// 256 kbit/s are 8000 ms, so 800. The widening to 64 bits comes before the multiplication, which
// would overflow 32 bits from 2,097,152 blocks on. An unknown rate gives -1, so that it can be
// told from a length of zero.
std::int64_t TKubHeaderClass::fBlocksToCentisecs(std::uint32_t blocks, int kbps) {
    if (kbps <= 0)
        return -1;
    return std::int64_t(blocks) * 2048 / kbps / 10;
}

// The same sum as fBlocksToCentisecs, but kept in milliseconds: 1000 blocks at 256 kbit/s read
// "00:00:08.000".
QString TKubHeaderClass::fBlocksToTimeText(std::uint32_t blocks, int kbps) {
    if (kbps <= 0)
        return QStringLiteral("Unknown");
    return fMsToTimeText(std::int64_t(blocks) * 2048 / kbps);
}

// Negative times are shown as zero. The hours are not wrapped at 24, so long values keep counting
// up. Example: 3723004 ms becomes "01:02:03.004".
QString TKubHeaderClass::fMsToTimeText(std::int64_t ms) {
    if (ms < 0)
        ms = 0;
    const std::int64_t h = ms / 3600000, m = ms / 60000 % 60, s = ms / 1000 % 60, z = ms % 1000;
    return QString::asprintf("%2.2d:%2.2d:%2.2d.%3.3d", int(h), int(m), int(s), int(z));
}

std::int64_t TKubHeaderClass::fTimeToMs(TDateTime time) {
    const platform::TimeParts t = platform::DecodeTime(time);
    return ((std::int64_t(t.hour) * 60 + t.minute) * 60 + t.second) * 1000 + t.msec;
}

// The way back from a length to blocks: milliseconds times kbit/s are bits, divided by 8 for bytes
// and by 256 for blocks. Eight seconds at 256 kbit/s give 8000 * 256 / 8 / 256 = 1000.
std::uint32_t TKubHeaderClass::fTimeToBlocks(int kbps, TDateTime time) {
    const double blocks = double(fTimeToMs(time)) * kbps / 8.0 / 256.0;
    // Rounds to the nearest whole number, halves to even (the default rounding mode).
    const double r = std::nearbyint(blocks);
    // Zero and negative results become 0 before the cast, because converting a negative double to
    // an unsigned type is undefined.
    return r <= 0 ? 0u : std::uint32_t(r);
}

// Header dates are 16-bit day counts that start 366 days after the zero day of TDateTime.
// fDateToWord takes off the same 366.
TDateTime TKubHeaderClass::fDayWordToDate(std::uint16_t day) {
    return double(day) + 366;
}

// The time of day is dropped before the shift. The result keeps 16 bits, so only dates from 366 to
// 65901 come back unchanged through fDayWordToDate.
std::uint16_t TKubHeaderClass::fDateToWord(TDateTime date) {
    return std::uint16_t(std::int64_t(std::trunc(date)) - 366);
}

// Day 25202 gives 0 and day 25203 gives 86400. Both ends of the word's range pass the limits of 32
// bits (day 0 would be -2,177,452,800), so the sum is done in 64 bits and then held to the nearest
// limit.
std::int32_t TKubHeaderClass::fDayWordToSecs(std::uint16_t day) {
    const std::int64_t secs = (std::int64_t(day) - 25202) * 86400;
    return std::int32_t(std::clamp<std::int64_t>(secs, INT32_MIN, INT32_MAX));
}

// Level 1 is +6 dB and each further step takes off 0.25 dB: level 37 is 6 - 36 * 0.25 = -3 dB, and
// 254 is the lowest at -57.25 dB. Bytes 0 and 255 lie outside this scale and read as 0 dB, the
// same as level 25.
double TKubHeaderClass::fLevelToDB(std::uint8_t level) {
    if (level == 0 || level == 25 || level == 255)
        return 0;
    return 6 - (int(level) - 1) * 0.25;
}

// Solves the scale of fLevelToDB for the level: -3 dB gives (-3 - 6.25) / -0.25 = 37. Gains
// between two steps are cut to the lower level number. Infinite or not-a-number input becomes 25,
// which is 0 dB.
std::uint8_t TKubHeaderClass::fDBToLevel(double db) {
    if (!std::isfinite(db))
        return 25;
    const double v = std::trunc((db - 6.25) / -0.25);
    // 0 and 255 both mean 0 dB: a gain beyond the range takes the nearest byte that keeps its sign.
    return std::uint8_t(std::clamp(v, 1.0, 254.0));
}

QString TKubHeaderClass::fLevelToDBText(std::uint8_t level) {
    return QString::number(fLevelToDB(level));
}

// Bit 0 stands for node 1, so bit n is node n + 1 over the whole set. The fields for nodes 17 to
// 64 count only when ExtendedDist is not zero; otherwise whatever they hold is ignored.
TNodeSet TKubHeaderClass::fGetDistributionSet(const TKubMainHeader& h) {
    TNodeSet set = getLE(h.data() + kubhdr::Dist1to16, 2);
    if (h[kubhdr::ExtendedDist] != 0) {
        // The cast to the wide type has to come before the shift, or the bits for the upper nodes
        // would be lost.
        set |= TNodeSet(getLE(h.data() + kubhdr::Dist17to32, 2)) << 16;
        set |= TNodeSet(getLE(h.data() + kubhdr::Dist33to64, 4)) << 32;
    }
    return set;
}

// Puts a blank before each node number, which fGetDistributionText trims at the front: field
// 0x0005 with first node 1 gives " 1 3". The limit of 32 keeps the shift within the width of the
// field.
QString TKubHeaderClass::fDistributionText(std::uint32_t field, int bits, int firstNode) {
    QString s;
    for (int i = 0; i < bits && i < 32; ++i)
        if (field & (1u << i))
            s += ' ' + QString::number(firstNode + i);
    return s;
}

QString TKubHeaderClass::fGetDistributionText(const TKubMainHeader& h) {
    QString s = fDistributionText(getLE(h.data() + kubhdr::Dist1to16, 2), 16, 1);
    if (h[kubhdr::ExtendedDist] != 0)
        s += ' ' + fDistributionText(getLE(h.data() + kubhdr::Dist17to32, 2), 16, 17) + ' ' +
             fDistributionText(getLE(h.data() + kubhdr::Dist33to64, 4), 32, 33);
    return s.trimmed();
}

// Gives the cuts that occur in a master's rotation, without order or repeats: bytes 2, 5, 2, 0
// give the set 2 and 5. Records without the master marker give an empty set.
TRotationSet TKubHeaderClass::fGetRotationSet(const TKubMainHeader& h, const TKubHeaderExt& ext) {
    TRotationSet set;
    if (fGetMarker(h, ext) != KubMarkerMaster)
        return set;
    for (int i = 0; i < kubhdr::RotationLen; ++i) {
        const std::uint8_t cut = h[kubhdr::Rotation + i];
        // A zero byte ends the rotation; bytes after it are not part of it.
        if (cut == 0)
            break;
        // Numbers above 103 are left out of the set, while fGetRotationText still lists them.
        if (cut <= 103)
            set.set(cut);
    }
    return set;
}

// Unlike fGetRotationSet this keeps the order and the repeats: bytes 2, 5, 2, 0 give "2 5 2 ",
// with a blank at the end.
QString TKubHeaderClass::fGetRotationText(const TKubMainHeader& h, const TKubHeaderExt& ext) {
    QString s;
    if (fGetMarker(h, ext) != KubMarkerMaster)
        return s;
    for (int i = 0; i < kubhdr::RotationLen; ++i) {
        const std::uint8_t cut = h[kubhdr::Rotation + i];
        if (cut == 0)
            break;
        s += QString::number(cut) + ' ';
    }
    return s;
}

// The names lie in slots of fixed length, and the first empty slot ends the list. It looks at the
// extension alone, so the caller has to know that the record is a version 1.4 master, as
// fHeaderToDisplay does.
QString TKubHeaderClass::fGetRotationCartList(const TKubHeaderExt& ext) {
    QStringList names;
    for (int i = 0; i < kubext::RotationCartCount; ++i) {
        QString name = getText(ext.data() + kubext::RotationCarts + i * kubext::RotationCartLen,
                               kubext::RotationCartLen);
        if (name.isEmpty())
            break;
        names << name;
    }
    return names.join(',');
}

// Changes one bit of a little-endian field in place and keeps the others: setting bit 9 of a
// two-byte field holding 0x0001 stores 0x0201. A null field, another width or a bit outside the
// field leaves everything as it was, without notice to the caller.
void TKubHeaderClass::pvSetHeaderBit(int bit, bool set, int width, std::uint8_t* field) {
    if (!field || (width != 1 && width != 2 && width != 4) || bit < 0 || bit >= width * 8)
        return;
    std::uint32_t v = getLE(field, width);
    if (set)
        v |= 1u << bit;
    else
        v &= ~(1u << bit);
    putLE(field, width, v);
}

// A dash in the cart name settles it: the record is a cut whatever its marker says. Otherwise the
// marker tells master from single, and an unknown marker gives 'E', for which fHeaderToDisplay
// fills the common fields only.
char TKubHeaderClass::fGetKind(const QString& cartName, const TKubMainHeader& h, const TKubHeaderExt& ext) {
    if (cartName.contains('-'))
        return 'C';
    switch (fGetMarker(h, ext)) {
    case KubMarkerMaster:
        return 'M';
    case KubMarkerSingle:
        return 'S';
    default:
        return 'E';
    }
}

// Drops the folder and the last extension, so "/x/A12-3.Kub" gives "A12-3". The name is shortened
// to what the cart field of the stored record can take.
QString TKubHeaderClass::fCartNameOf(const QString& fileName) {
    QString name = fileName.mid(fileName.lastIndexOf('/') + 1);
    int dot = name.lastIndexOf('.');
    if (dot >= 0)
        name.truncate(dot);
    return name.trimmed().left(TKubFileRec::CartNameMax);
}

// The order of the names must match the codes of fGetEncoding. Codes outside 0 to 7 give an empty
// text.
QString TKubHeaderClass::fEncodingName(int encoding) {
    static const char* names[] = {"PCM", "MPEG 1", "MPEG 2", "MPEG 3", "apt-X", "uLaw", "aLaw", "mcHdr"};
    return encoding >= 0 && encoding <= 7 ? QString::fromLatin1(names[encoding]) : QString();
}

// Code 4 does not come from fGetSampleRateCode; fHeaderToDisplay uses it for masters, which show
// no rate.
QString TKubHeaderClass::fSampleRateName(int code) {
    static const char* names[] = {"48   kHz", "44.1 kHz", "32   kHz", "16   kHz", "----"};
    return code >= 0 && code <= 4 ? QString::fromLatin1(names[code]) : QString();
}

QString TKubHeaderClass::fTransferStateName(std::uint32_t state) {
    switch (state) {
    case 0:
        return QStringLiteral("XO_NOT_XFRD");
    case 1:
        return QStringLiteral("XO_XFER_PENDING");
    case 2:
        return QStringLiteral("XO_XFER_COMPLETE");
    default:
        return QString();
    }
}

// ---- File operations --------------------------------------------------------------------------

bool TKubHeaderClass::fReadFileHeader(const QString& path, TKubFileRec& rec, QString* error) {
    // Fills the caller's text only when one was given, and returns false so that each check can
    // leave with one statement.
    auto fail = [&](const QString& why) {
        if (error)
            *error = why + " [fReadFileHeader]";
        return false;
    };
    const int slash = path.lastIndexOf('/');
    const QString fileName = path.mid(slash + 1);
    const QString folder = slash >= 0 ? path.left(slash + 1) : QString();
    // Size, date and header are all taken through this one descriptor, so they belong to the same
    // file even if the name is given to another file meanwhile.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // Kept at once, because the calls that build the message could change errno.
        const int err = errno;
        if (err == ENOENT || err == ENOTDIR)
            return fail("File " + path + " does not exist.");
        return fail("Unable to open file " + path + ": " + QString::fromLocal8Bit(std::strerror(err)) + ".");
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        return fail("Unable to read file " + path + ": " + QString::fromLocal8Bit(std::strerror(err)) + ".");
    }
    if (S_ISDIR(st.st_mode)) {
        ::close(fd);
        return fail(path + " is a folder, not an audio file.");
    }
    // The lengths are measured in station text, the form the limits of the stored record apply to,
    // and not in QString characters.
    if (platform::toStationText(fileName).size() > TKubFileRec::FileNameMax) {
        ::close(fd);
        return fail("The file name " + fileName + " is longer than " +
                    QString::number(TKubFileRec::FileNameMax) + " characters; file skipped.");
    }
    if (platform::toStationText(folder).size() > TKubFileRec::PathMax) {
        ::close(fd);
        return fail("The folder of " + path + " is longer than " + QString::number(TKubFileRec::PathMax) +
                    " characters; file skipped.");
    }
    std::uint8_t buf[KubHeaderSize];
    int got = 0;
    int readErr = 0;
    // A read may return fewer bytes than asked for or be interrupted by a signal, so it goes on
    // until the header is complete, the file ends or a real error occurs.
    while (got < KubHeaderSize) {
        ssize_t n = ::read(fd, buf + got, std::size_t(KubHeaderSize - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            readErr = errno;
        if (n <= 0)
            break;
        got += int(n);
    }
    ::close(fd);
    if (readErr != 0)
        return fail("Unable to read file " + path + ": " + QString::fromLocal8Bit(std::strerror(readErr)) +
                    ".");
    // The full header size is required of any version, although the earlier ones are written back
    // with the main part alone.
    if (got < KubHeaderSize)
        return fail("File " + path + " is too short for a Kub header (" + QString::number(got) + " of " +
                    QString::number(KubHeaderSize) + " bytes).");
    // The record is first touched here, after the last check, so a failed call leaves the caller's
    // record as it was.
    rec.Path = folder;
    rec.FileName = fileName;
    rec.FileSize = std::int64_t(st.st_size);
    rec.FileDate = localTimeOf(st.st_mtim);
    rec.CartName = fCartNameOf(fileName);
    std::memcpy(rec.Header.data(), buf, KubMainHeaderSize);
    std::memcpy(rec.HeaderExt.data(), buf + KubMainHeaderSize, KubHeaderExtSize);
    // Has to come last, since the kind is worked out from the cart name and the header bytes set
    // above.
    rec.Kind = fGetKind(rec.CartName, rec.Header, rec.HeaderExt);
    return true;
}

// Returns 0 when the file can't be examined.
TDateTime TKubHeaderClass::fGetFileTime(const QString& path) {
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return localTimeOf(st.st_mtim);
}

// A negative start means the beginning. To find the next match, call again with the last result
// plus one; -1 means there is none.
int TKubHeaderClass::fFindFileRec(const std::vector<TKubFileRec>& recs, int start, const QString& cart) {
    for (int i = std::max(start, 0); i < int(recs.size()); ++i)
        if (recs[i].CartName.compare(cart, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// The dash is part of the comparison, so "120-1" is a cut of "120" but not of "12". An empty
// master name has no cuts; without that test any name starting with a dash would match.
bool TKubHeaderClass::fIsCutOf(const QString& cutName, const QString& masterCart) {
    return !masterCart.isEmpty() && cutName.startsWith(masterCart + '-', Qt::CaseInsensitive);
}

int TKubHeaderClass::fFindCutRec(const std::vector<TKubFileRec>& recs, int start, const QString& cart) {
    for (int i = std::max(start, 0); i < int(recs.size()); ++i)
        if (fIsCutOf(recs[i].CartName, cart))
            return i;
    return -1;
}

// Orders by cart name and then by description, both without regard to case. Names compare as text,
// so "10" comes before "9". Records equal in both keep their order.
void TKubHeaderClass::pSortByCart(std::vector<TKubFileRec>& recs) {
    // The records are large: sort their keys and move each record once.
    struct Key {
        QString cart, desc;
        std::size_t index;
    };
    std::vector<Key> keys;
    keys.reserve(recs.size());
    for (std::size_t i = 0; i < recs.size(); ++i)
        keys.push_back({recs[i].CartName,
                        getText(recs[i].Header.data() + kubhdr::Description, kubhdr::DescriptionLen), i});
    std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        const int c = a.cart.compare(b.cart, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a.desc.compare(b.desc, Qt::CaseInsensitive) < 0;
    });
    std::vector<TKubFileRec> sorted;
    sorted.reserve(recs.size());
    // Each index occurs once among the keys, so no record is read after it has been moved away.
    for (const Key& k : keys)
        sorted.push_back(std::move(recs[k.index]));
    recs = std::move(sorted);
}

// Collects the master's cuts that have exactly its node set, sorted by cart, and returns false
// when there are none. The result list is cleared first, so it must be neither the list searched
// nor the one that holds the master.
bool TKubHeaderClass::fGetCutList(const std::vector<TKubFileRec>& recs, const TKubFileRec& master,
                                  bool reRead, std::vector<TKubFileRec>& cuts) {
    cuts.clear();
    const TNodeSet masterNodes = fGetDistributionSet(master.Header);
    for (const TKubFileRec& r : recs) {
        if (!fIsCutOf(r.CartName, master.CartName))
            continue;
        // Works on a copy, so that reading the file again does not alter the caller's list.
        TKubFileRec cut = r;
        // A cut whose file can no longer be read is not a cut to keep in step.
        if (reRead && !fReadFileHeader(r.fullPath(), cut))
            continue;
        if (fGetDistributionSet(cut.Header) == masterNodes)
            cuts.push_back(std::move(cut));
    }
    if (cuts.empty())
        return false;
    pSortByCart(cuts);
    return true;
}

// The result is reset first, so fields that don't apply to the record's kind or version keep their
// defaults and nothing remains from an earlier call.
bool TKubHeaderClass::fHeaderToDisplay(const TKubFileRec& rec, TKubDisplayRecord& d) {
    const TKubMainHeader& h = rec.Header;
    const TKubHeaderExt& x = rec.HeaderExt;
    d = TKubDisplayRecord{};
    d.Cart = rec.CartName.trimmed();
    d.Kind = rec.Kind;
    d.Description = getText(h.data() + kubhdr::Description, kubhdr::DescriptionLen).trimmed();
    d.LogLength = getText(h.data() + kubhdr::LogLength, kubhdr::LogLengthLen).trimmed();
    d.StartDate = fDayWordToDate(std::uint16_t(getLE(h.data() + kubhdr::StartDay, 2)));
    d.EndDate = fDayWordToDate(std::uint16_t(getLE(h.data() + kubhdr::EndDay, 2)));
    d.Agency = getText(h.data() + kubhdr::Agency, kubhdr::AgencyLen);
    d.Blocks = getLE(h.data() + kubhdr::Blocks, 4);
    d.OwnerNode = h[kubhdr::OwnerNode];
    d.VersionText = fGetVersionText(h);
    d.Version = fGetHeaderVersion(h);
    d.ExtendedDist = h[kubhdr::ExtendedDist];
    d.Revision = h[kubhdr::Revision];
    d.TransferState = fTransferStateName(getLE(h.data() + kubhdr::TransferState, 2));
    d.Byte129 = h[kubhdr::Byte129];
    d.Path = rec.Path;
    d.FileName = rec.FileName;
    d.FileSize = rec.FileSize;
    d.FileDate = rec.FileDate;
    d.DistributionText = fGetDistributionText(h);
    d.NodeSet = fGetDistributionSet(h);

    // The extension is decoded for version 1.4 headers only; for earlier ones fixed values are set
    // and the texts stay empty. The flag tells whether the rotation cart list is wanted, which
    // only masters have.
    auto fillExtension = [&](bool master) {
        if (fIsVersion14(h)) {
            d.Artist = getText(x.data() + kubext::Artist, kubext::TextLen);
            d.Album = getText(x.data() + kubext::Album, kubext::TextLen);
            d.OutCue = getText(x.data() + kubext::OutCue, kubext::TextLen);
            for (int i = 0; i < kubext::ValueCount; ++i)
                d.Values[std::size_t(i)] = getLE(x.data() + kubext::Values + 4 * i, 4);
            d.Intro = fMsToTimeText(getLE(x.data() + kubext::Intro, 4));
            d.Outro = fMsToTimeText(getLE(x.data() + kubext::Outro, 4));
            d.HookStart = fMsToTimeText(getLE(x.data() + kubext::HookStart, 4));
            d.HookEnd = fMsToTimeText(getLE(x.data() + kubext::HookEnd, 4));
            d.FadeStart = fMsToTimeText(getLE(x.data() + kubext::FadeStart, 4));
            d.Category = getText(x.data() + kubext::Category, kubext::ShortTextLen);
            d.SpotId = getText(x.data() + kubext::SpotId, kubext::ShortTextLen);
            d.Value272 = getLE(x.data() + kubext::Value272, 4);
            d.PreLinkCart = getText(x.data() + kubext::PreLink, kubext::LinkLen);
            d.PostLinkCart = getText(x.data() + kubext::PostLink, kubext::LinkLen);
            std::memcpy(d.RotationCarts.data(), x.data() + kubext::RotationCarts, d.RotationCarts.size());
            d.RotationList = master ? fGetRotationCartList(x) : QString();
            d.TagText = getText(x.data() + kubext::Tag, kubext::TagLen);
        } else {
            d.Values.fill(16777215);
            d.Value272 = 0;
        }
    };

    switch (rec.Kind) {
    case 'C':
    case 'S': {
        const std::uint8_t f = h[kubhdr::FormatFlags];
        d.Stereo = fIsStereo(f);
        d.SampleRate = fSampleRateName(fGetSampleRateCode(h[kubhdr::RateFlags]));
        d.FileType = fEncodingName(fGetEncoding(h));
        d.BitRate = fGetBitRate(h);
        // Needs Blocks and BitRate, both set before this point. A rate of 0 makes the text
        // "Unknown".
        d.LengthText = fBlocksToTimeText(d.Blocks, d.BitRate);
        d.AuxMark = getLE(h.data() + kubhdr::AuxMark, 4);
        // A mark of 0 means none was set, and the full length is shown instead.
        d.AuxMarkText = d.AuxMark == 0 ? d.LengthText : fBlocksToTimeText(d.AuxMark, d.BitRate);
        d.AnalogGain = fLevelToDBText(h[kubhdr::AnalogGain]);
        d.DigitalGain = fLevelToDBText(h[kubhdr::DigitalGain]);
        d.FactoryAnalogGain = fLevelToDBText(h[kubhdr::FactoryAnalogGain]);
        d.FactoryDigitalGain = fLevelToDBText(h[kubhdr::FactoryDigitalGain]);
        fillExtension(false);
        break;
    }
    // A master is shown without format, rate or length; it gets the next cut and the rotation
    // instead.
    case 'M':
        d.Stereo = false;
        d.SampleRate = fSampleRateName(4);
        d.FileType = fEncodingName(7);
        d.AuxMark = 0;
        d.BitRate = 0;
        d.NextCut = QString::number(h[kubhdr::NextCut]);
        d.RotationText = fGetRotationText(h, x);
        d.RotationSet = fGetRotationSet(h, x);
        fillExtension(true);
        break;
    default:
        break;
    }
    return true;
}

// With a handler set, each call holds up the calling thread for 200 ms; without one it costs
// nothing. A successful fUpdateFileHeader makes three such calls, so it takes at least 600 ms per
// file.
void TKubHeaderClass::status(const QString& text) {
    if (!OnStatus)
        return;
    OnStatus(this, text);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
}

// Copies the file, writes the header into the copy and then renames the copy, either over the
// original or, for an alternate copy, to the same name with .Wyf. The message is also filled on
// success, so the return value alone tells the outcome.
bool TKubHeaderClass::fUpdateFileHeader(const TKubFileRec& rec, bool makeAlternateCopy, QString& message) {
    const QString path = rec.fullPath();
    const QByteArray nativePath = QFile::encodeName(path);
    struct stat original;
    if (::stat(nativePath.constData(), &original) != 0) {
        message = "File " + path + " does not exist.";
        return false;
    }
    // The copy lies in the original's folder, which keeps the later rename within one file system.
    const QString temp = changeExt(path, QStringLiteral(".^^^"));
    status("Copying " + path + " to " + temp);
    switch (copyFileToTemporary(path, temp)) {
    case CopyResult::Ok:
        break;
    case CopyResult::SourceOpen:
        message = "Problem with opening or otherwise accessing " + path + ".";
        return false;
    case CopyResult::TargetOpen:
        message = "Problem with opening or otherwise accessing " + temp + ".";
        return false;
    case CopyResult::Read:
        message = "Problem with reading file " + path + ".";
        return false;
    case CopyResult::Write:
        message = "Problem with writing file " + temp + ".";
        return false;
    case CopyResult::Stamp:
        message = "Problem getting " + path + " time stamp or attributes for copying.";
        return false;
    }
    const QByteArray nativeTemp = QFile::encodeName(temp);
    // The copy carries the original's mode; it must be writable for the header.
    struct stat copied;
    if (::stat(nativeTemp.constData(), &copied) != 0 ||
        (!(copied.st_mode & S_IWUSR) &&
         ::chmod(nativeTemp.constData(), (copied.st_mode | S_IWUSR) & 07777) != 0)) {
        message = "Unable to remove read-only attribute from " + temp + ".";
        removeNoting(temp, message);
        return false;
    }
    const int fd = ::open(nativeTemp.constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        message = "Unable to open file " + temp + " to write data, update failed.";
        removeNoting(temp, message);
        return false;
    }
    status("Updating header for " + temp);
    const bool v14 = fIsVersion14(rec.Header);
    std::uint8_t buf[KubHeaderSize];
    std::memcpy(buf, rec.Header.data(), KubMainHeaderSize);
    std::memcpy(buf + KubMainHeaderSize, rec.HeaderExt.data(), KubHeaderExtSize);
    // For earlier versions only the main part is written, and the bytes after it stay as they were
    // copied.
    const int want = v14 ? KubHeaderSize : KubMainHeaderSize;
    const ssize_t wrote = ::pwrite(fd, buf, std::size_t(want), 0);
    // The data must be on disk before the rename; otherwise a power loss could leave the name
    // pointing at an incomplete file.
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    // Set in advance as the text for success; the failures below replace it.
    message = "Kub Header data written to " + temp + ".";
    if (wrote != want || !synced) {
        message = "Unable to write updated header information in " + temp + ".";
        removeNoting(temp, message);
        return false;
    }
    // The new file keeps the original's mode and time stamps.
    const struct timespec times[2] = {original.st_atim, original.st_mtim};
    ::utimensat(AT_FDCWD, nativeTemp.constData(), times, 0);
    ::chmod(nativeTemp.constData(), original.st_mode & 07777);
    // A rename would also succeed with no original there, and would bring back a file that was
    // removed during the copying.
    if (::access(nativePath.constData(), F_OK) != 0) {
        message = "Unable to find original source file " + path + " when checking file attributes.";
        removeNoting(temp, message);
        return false;
    }
    if (makeAlternateCopy) {
        status("Finishing .Wyf creation from " + temp);
        const QString wyf = changeExt(path, QStringLiteral(".Wyf"));
        const QByteArray nativeWyf = QFile::encodeName(wyf);
        // An earlier .Wyf is removed first, so that failing to do so gets its own message. The
        // original file keeps its old header in this branch.
        if (::access(nativeWyf.constData(), F_OK) == 0 && ::unlink(nativeWyf.constData()) != 0) {
            message = "Unable to remove existing file " + wyf + ".";
            removeNoting(temp, message);
            return false;
        }
        if (::rename(nativeTemp.constData(), nativeWyf.constData()) != 0) {
            message = "Unable to rename " + temp + " to " + wyf + ".";
            removeNoting(temp, message);
            return false;
        }
        return true;
    }
    status("Finishing .Kub creation from " + temp);
    // The complete copy replaces the original in one step; until then the original is untouched.
    if (::rename(nativeTemp.constData(), nativePath.constData()) != 0) {
        message = "Unable to rename " + temp + " to " + path + ".";
        removeNoting(temp, message);
        return false;
    }
    return true;
}

// Overwrites the header inside the existing file without a copy; the audio after it and the file's
// length are left alone. Unlike fUpdateFileHeader, it gives the file the current time.
bool TKubHeaderClass::fWriteHeaderDirect(const TKubFileRec& rec, QString& message) {
    const QString path = rec.fullPath();
    const QByteArray native = QFile::encodeName(path);
    struct stat st;
    if (::stat(native.constData(), &st) != 0) {
        message = "File " + path + " does not exist.";
        return false;
    }
    if (!(st.st_mode & S_IWUSR) && ::chmod(native.constData(), (st.st_mode | S_IWUSR) & 07777) != 0) {
        message = "Unable to remove read-only attribute from " + path + ".";
        return false;
    }
    const int fd = ::open(native.constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        message = "Unable to open file " + path + " to write data, update failed.";
        return false;
    }
    std::uint8_t buf[KubHeaderSize];
    std::memcpy(buf, rec.Header.data(), KubMainHeaderSize);
    std::memcpy(buf + KubMainHeaderSize, rec.HeaderExt.data(), KubHeaderExtSize);
    const int want = fIsVersion14(rec.Header) ? KubHeaderSize : KubMainHeaderSize;
    const ssize_t wrote = ::pwrite(fd, buf, std::size_t(want), 0);
    message = "Kub Header data written to " + path + ".";
    ::fsync(fd);
    ::close(fd);
    bool ok = true;
    if (wrote != want) {
        message = "Unable to write updated header information in " + path + ".";
        ok = false;
    }
    // A null pointer for the times means now. A failure here adds to the message but does not
    // change the result, which depends on the header write.
    if (::utimensat(AT_FDCWD, native.constData(), nullptr, 0) != 0)
        message += (message.isEmpty() ? "" : " ") + ("Unable to set date/time stamp in " + path);
    return ok;
}

// Widens the master's date range to take in the cut's and never narrows it: master days 100 to 200
// with a cut of 90 to 150 become 90 to 200. If nothing changes, no file is written and the message
// is left alone. The caller's master gets the new days before the file is written.
bool TKubHeaderClass::fUpdateMasterRecord(TKubFileRec& master, const TKubFileRec& cut, QString& message,
                                          bool makeAlternateCopy) {
    const std::uint32_t mStart = getLE(master.Header.data() + kubhdr::StartDay, 2);
    const std::uint32_t mEnd = getLE(master.Header.data() + kubhdr::EndDay, 2);
    const std::uint32_t cStart = getLE(cut.Header.data() + kubhdr::StartDay, 2);
    const std::uint32_t cEnd = getLE(cut.Header.data() + kubhdr::EndDay, 2);
    bool changed = false;
    if (cStart < mStart) {
        putLE(master.Header.data() + kubhdr::StartDay, 2, cStart);
        changed = true;
    }
    if (cEnd > mEnd) {
        putLE(master.Header.data() + kubhdr::EndDay, 2, cEnd);
        changed = true;
    }
    if (!changed)
        return true;
    return fUpdateFileHeader(master, makeAlternateCopy, message);
}

// Brings the cuts in step with the master's distribution and goes on after a failure, so one bad
// file does not hold up the rest. The message starts with a title, and each problem follows after
// a "|"; the result is true only if no cut failed.
bool TKubHeaderClass::fUpdateCutDistribution(std::vector<TKubFileRec>& cuts, const TKubFileRec& master,
                                             QString& message, bool makeAlternateCopy) {
    message = "Update Cut Disribution Results";
    bool ok = true;
    for (TKubFileRec& cut : cuts) {
        const QString path = cut.fullPath();
        if (!QFileInfo::exists(path)) {
            message += "| Cut file " + path + " does not exist.";
            ok = false;
            continue;
        }
        // The header is read anew, so changes made in the file since the list was built are not
        // overwritten with old values.
        TKubFileRec fresh;
        QString error;
        if (!fReadFileHeader(path, fresh, &error)) {
            message += "|" + error;
            ok = false;
            continue;
        }
        // The version text comes from the master too, so fUpdateFileHeader goes by the master's
        // version when it decides how many bytes to write.
        std::memcpy(fresh.Header.data(), master.Header.data(), 35);
        fresh.Header[kubhdr::ExtendedDist] = master.Header[kubhdr::ExtendedDist];
        std::memcpy(fresh.Header.data() + kubhdr::Dist17to32, master.Header.data() + kubhdr::Dist17to32, 2);
        std::memcpy(fresh.Header.data() + kubhdr::Dist33to64, master.Header.data() + kubhdr::Dist33to64, 4);
        std::memcpy(fresh.Header.data() + kubhdr::Dist1to16, master.Header.data() + kubhdr::Dist1to16, 2);
        fresh.Header[kubhdr::OwnerNode] = master.Header[kubhdr::OwnerNode];
        // One byte wide, so 255 is followed by 0.
        fresh.Header[kubhdr::Revision] = std::uint8_t(fresh.Header[kubhdr::Revision] + 1);
        QString one;
        // The list entry is replaced only after the file was written, so it keeps matching the
        // disk when the update fails.
        if (fUpdateFileHeader(fresh, makeAlternateCopy, one))
            cut = fresh;
        else {
            message += "|" + one;
            ok = false;
        }
    }
    return ok;
}

// Sets access and modification time to the same moment, to the millisecond: 250 ms become
// 250,000,000 ns. The file must exist and be writable, as opening it here neither creates nor
// shortens it.
bool TKubHeaderClass::fSetFileDateTime(const QString& path, TDateTime when) {
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const std::int64_t secs = platform::toUnixSeconds(when);
    const platform::TimeParts t = platform::DecodeTime(when);
    struct timespec ts;
    ts.tv_sec = time_t(secs);
    ts.tv_nsec = long(t.msec) * 1000000L;
    const struct timespec times[2] = {ts, ts};
    const bool ok = ::futimens(fd, times) == 0;
    ::close(fd);
    return ok;
}

} // namespace formats
