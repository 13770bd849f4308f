#pragma once
// The 2048-byte header in front of every Kub audio file: its layout, the file record that the
// scanner and the header editor keep for one file, the display record of one decoded header, and
// TKubHeaderClass, which reads, decodes and rewrites headers.
//
// Bytes 0-255 are the main header, bytes 256-2047 the extension, the audio follows at 2048.
// Numbers are little-endian; lengths and positions in the audio count 256-byte blocks. The
// extension counts only in version 1.4 headers and only they are written back with it.

#include "common/formats/byteFields.h"
#include "platform/datetime.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <vector>

namespace formats {

constexpr int KubMainHeaderSize = 256;
constexpr int KubHeaderExtSize = 1792;
constexpr int KubHeaderSize = KubMainHeaderSize + KubHeaderExtSize;

using TKubMainHeader = std::array<std::uint8_t, KubMainHeaderSize>;
using TKubHeaderExt = std::array<std::uint8_t, KubHeaderExtSize>;
// Nodes 0-63; node n is shown as n + 1.
using TNodeSet = std::uint64_t;
constexpr TNodeSet AllNodes = ~TNodeSet(0);
// Cut numbers 0-103 of a multi-cut master's rotation.
using TRotationSet = std::bitset<104>;

constexpr std::uint32_t KubMarkerMaster = 0xDADADADA;
constexpr std::uint32_t KubMarkerSingle = 0xFE7F808F;

inline constexpr char KubVersion12Text[] = "Digital Audio Data File Version 1.2"; // 35 characters
inline constexpr char KubVersion13Text[] = "Kub File Version 1.3";                // 20 characters
inline constexpr char KubVersion14Text[] = "Kub File Version 1.4";

// Offsets of the main header fields.
namespace kubhdr {
constexpr int Version = 0;
constexpr int Description = 37, DescriptionLen = 26;
constexpr int Agency = 63, AgencyLen = 17;
constexpr int LogLength = 80, LogLengthLen = 7;
constexpr int Blocks = 105;        // 32-bit
constexpr int RateFlags = 109;     // byte
constexpr int FormatFlags = 110;   // byte
constexpr int StartDay = 111;      // 16-bit, days since 1900-12-31
constexpr int EndDay = 113;        // 16-bit
constexpr int ExtendedDist = 117;  // byte
constexpr int Dist17to32 = 118;    // 16-bit
constexpr int Dist33to64 = 120;    // 32-bit
constexpr int Dist1to16 = 124;     // 16-bit
constexpr int OwnerNode = 126;     // byte, zero-based
constexpr int TransferState = 127; // 16-bit
constexpr int Byte129 = 129;
constexpr int Revision = 130; // byte
constexpr int AuxMark = 132;  // 32-bit, single carts
constexpr int NextCut = 132;  // byte, masters
constexpr int Rotation = 133, RotationLen = 99;
constexpr int AnalogGain = 240, DigitalGain = 241, FactoryAnalogGain = 242, FactoryDigitalGain = 243;
constexpr int MpegByte3 = 245; // bit-rate index in bits 4-7
constexpr int MpegByte2 = 246; // layer in bits 1-2
constexpr int Marker = 252;    // 32-bit, versions 1.2 and 1.3
} // namespace kubhdr

// Offsets of the extension fields (from the start of the extension).
namespace kubext {
constexpr int Artist = 0, Album = 64, OutCue = 128, TextLen = 64;
constexpr int Values = 192, ValueCount = 7;
constexpr int Intro = 220, Outro = 224, HookStart = 228, HookEnd = 232, FadeStart = 236;
constexpr int Category = 240, SpotId = 256, ShortTextLen = 16;
constexpr int Value272 = 272;
constexpr int PreLink = 276, PostLink = 284, LinkLen = 8;
constexpr int RotationCarts = 292, RotationCartCount = 100, RotationCartLen = 8;
constexpr int Tag = 1092, TagLen = 512;
constexpr int Marker = 1788; // 32-bit, version 1.4
} // namespace kubext

// Field access on a header part (little-endian numbers getLE/putLE, zero-terminated texts
// getText/putText) is in byteFields.h.

// One audio file as the scanner and the header editor keep it; also the record of the scan
// results file. On disk it takes 2349 bytes.
struct TKubFileRec {
    static constexpr int RecordSize = 2349;
    static constexpr int PathMax = 260;    // folder, zero-terminated in 261 bytes
    static constexpr int FileNameMax = 12; // length-prefixed in 13 bytes
    static constexpr int CartNameMax = 9;  // length-prefixed in 10 bytes

    QString Path;     // the folder, with a trailing "/"
    QString FileName; // name with extension
    std::int64_t FileSize = 0;
    platform::TDateTime FileDate = 0; // last-write time, local
    QString CartName;
    TKubMainHeader Header{};
    TKubHeaderExt HeaderExt{};
    char Kind = 0; // 'C' cut, 'M' multi-cut master, 'S' single, 'E' anything else

    QString fullPath() const { return Path + FileName; }
    // The record as stored; texts longer than their fields are cut (the scanner never keeps such
    // a record, see fReadFileHeader).
    QByteArray toBytes() const;
    // Reads a stored record (at least RecordSize bytes).
    static TKubFileRec fromBytes(const char* data);
};

// One header decoded for the header editor.
struct TKubDisplayRecord {
    QString Cart;
    char Kind = 0;
    QString Description;
    QString LogLength;
    QString LengthText;
    QString AuxMarkText;
    platform::TDateTime StartDate = 0;
    platform::TDateTime EndDate = 0;
    QString FileType;
    bool Stereo = false;
    QString SampleRate;
    QString NextCut;
    QString RotationText;
    TRotationSet RotationSet;
    QString Agency;
    std::uint32_t Blocks = 0;
    std::uint32_t AuxMark = 0;
    std::int32_t BitRate = 0;
    QString AnalogGain, DigitalGain, FactoryAnalogGain, FactoryDigitalGain;
    QString DistributionText;
    TNodeSet NodeSet = 0;
    std::uint8_t ExtendedDist = 0;
    std::uint32_t OwnerNode = 0;
    QString VersionText;
    double Version = 0;
    std::uint32_t Revision = 0;
    QString TransferState;
    std::uint32_t Byte129 = 0;
    QString Path;
    QString FileName;
    std::int64_t FileSize = 0;
    platform::TDateTime FileDate = 0;
    QString Artist, Album, OutCue;
    std::array<std::uint32_t, kubext::ValueCount> Values{};
    QString SpareText;
    QString Intro, Outro, HookStart, HookEnd, FadeStart;
    QString Category, SpotId;
    std::uint32_t Value272 = 0;
    QString PreLinkCart, PostLinkCart;
    std::array<std::uint8_t, kubext::RotationCartCount * kubext::RotationCartLen> RotationCarts{};
    QString RotationList;
    QString TagText;
};

class TKubHeaderClass {
public:
    // Raised by the standard inventory build.
    std::function<void(TKubHeaderClass* sender, int percent)> OnProgress;
    // Raised by the scan results writer.
    std::function<void(TKubHeaderClass* sender, int percent, bool saving, const QString& fileName)>
        OnSaveBegin;
    std::function<void(TKubHeaderClass* sender, int percent)> OnSaveProgress;
    std::function<void(TKubHeaderClass* sender, int percent, bool success)> OnSaveEnd;
    // Raised by the header rewrite through a copy; with it set, each step also pauses 200 ms.
    std::function<void(TKubHeaderClass* sender, const QString& text)> OnStatus;

    // Decoders.
    static double fGetHeaderVersion(const TKubMainHeader& h); // 1.2, 1.3, 1.4 or 0
    static bool fIsVersion14(const TKubMainHeader& h);
    static QString fGetVersionText(const TKubMainHeader& h);
    static std::uint32_t fGetMarker(const TKubMainHeader& h, const TKubHeaderExt& ext);
    static int fGetEncoding(const TKubMainHeader& h);
    static int fGetSampleRateCode(std::uint8_t flags);
    static int fGetBitsPerSample(std::uint8_t flags);
    static bool fIsStereo(std::uint8_t flags);
    static int fGetBitRate(const TKubMainHeader& h);
    static int fMpegBitRate(std::uint8_t byte245, int layer);
    static std::int64_t fBlocksToCentisecs(std::uint32_t blocks, int kbps);
    static QString fBlocksToTimeText(std::uint32_t blocks, int kbps);
    static QString fMsToTimeText(std::int64_t ms);
    static std::int64_t fTimeToMs(platform::TDateTime time);
    static std::uint32_t fTimeToBlocks(int kbps, platform::TDateTime time);
    static platform::TDateTime fDayWordToDate(std::uint16_t day);
    static std::uint16_t fDateToWord(platform::TDateTime date);
    // The inventory's date value (seconds since 1970) of a header day, kept within its signed
    // 32-bit field.
    static std::int32_t fDayWordToSecs(std::uint16_t day);
    static double fLevelToDB(std::uint8_t level);
    // The gain byte nearest to the dB value that still means that gain (1 = +6 dB ... 254).
    static std::uint8_t fDBToLevel(double db);
    static QString fLevelToDBText(std::uint8_t level);
    static TNodeSet fGetDistributionSet(const TKubMainHeader& h);
    // The nodes of one distribution field: " n" for each set bit, firstNode for bit 0.
    static QString fDistributionText(std::uint32_t field, int bits, int firstNode);
    static QString fGetDistributionText(const TKubMainHeader& h);
    static TRotationSet fGetRotationSet(const TKubMainHeader& h, const TKubHeaderExt& ext);
    static QString fGetRotationText(const TKubMainHeader& h, const TKubHeaderExt& ext);
    static QString fGetRotationCartList(const TKubHeaderExt& ext);
    static void pvSetHeaderBit(int bit, bool set, int width, std::uint8_t* field);
    // The kind letter of a file from its cart name and header.
    static char fGetKind(const QString& cartName, const TKubMainHeader& h, const TKubHeaderExt& ext);
    // The cart name of a file: its name without folder and extension, trimmed, at most 9 characters.
    static QString fCartNameOf(const QString& fileName);
    static QString fEncodingName(int encoding);
    static QString fSampleRateName(int code);
    static QString fTransferStateName(std::uint32_t state);

    // File operations. fReadFileHeader fails for a missing, unreadable or short file and for a
    // name too long for the record; error (when given) then says why.
    static bool fReadFileHeader(const QString& path, TKubFileRec& rec, QString* error = nullptr);
    static platform::TDateTime fGetFileTime(const QString& path);
    static int fFindFileRec(const std::vector<TKubFileRec>& recs, int start, const QString& cart);
    static int fFindCutRec(const std::vector<TKubFileRec>& recs, int start, const QString& cart);
    // True when the cart name is a cut of the master cart: it starts with cart + "-".
    static bool fIsCutOf(const QString& cutName, const QString& masterCart);
    static bool fGetCutList(const std::vector<TKubFileRec>& recs, const TKubFileRec& master, bool reRead,
                            std::vector<TKubFileRec>& cuts);
    static bool fHeaderToDisplay(const TKubFileRec& rec, TKubDisplayRecord& disp);
    bool fUpdateFileHeader(const TKubFileRec& rec, bool makeAlternateCopy, QString& message);
    static bool fWriteHeaderDirect(const TKubFileRec& rec, QString& message);
    bool fUpdateMasterRecord(TKubFileRec& master, const TKubFileRec& cut, QString& message,
                             bool makeAlternateCopy);
    bool fUpdateCutDistribution(std::vector<TKubFileRec>& cuts, const TKubFileRec& master, QString& message,
                                bool makeAlternateCopy);
    static bool fSetFileDateTime(const QString& path, platform::TDateTime when);

    // Sorts file records by cart name, then by the 26 description characters, both without
    // regard to case.
    static void pSortByCart(std::vector<TKubFileRec>& recs);

private:
    void status(const QString& text);
};

} // namespace formats
