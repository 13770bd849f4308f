/*
 * Converts a log record between its struct and its packed bytes and offers its fields as text.
 * readFrom() and writeTo() mirror each other field by field, so the layout does not depend on the
 * struct's padding, and a change to one needs the same change in the other. Body access goes
 * through 1-based columns, with text converted by the station codec. The time helpers at the end
 * build on strToIntDef().
 */
#include "common/formats/RiboLogRec.h"

#include "common/formats/byteFields.h"
#include "platform/textcodec.h"

#include <algorithm>

namespace formats {

// These three tables are indexed by the enum values, so their order must follow the enums, with
// "Unknown" last.
const std::array<const char*, 8> RiboLogItemTypeNames{
    "Info Record", "Blank Line", "Audio", "Open Avail", "Directive", "Log Note", "Program Title", "Unknown"};
const std::array<const char*, 7> RiboDirectiveTypeNames{
    "Execute Function", "Load Window", "Load Play", "Load Required", "Load Optional", "Play Cart", "Unknown"};
const std::array<const char*, 8> RiboDirectiveMarkNames{
    "Cast-Off",    "Load Window Value", "Time-Approximate",  "Suspend Automation",
    "Time Offset", "Hard Sync",         "Resume Automation", "Unknown"};

// The caller must supply 172 readable bytes; the size is not checked here. Values are taken as
// they stand, without validation.
void TRiboLogRec::readFrom(const char* p) {
    LineType = p[oLineType];
    getBytes(p + oLogTime, LogTime);
    getBytes(p + oBody, Body);
    getBytes(p + oLineEnd, LineEnd);
    AiredOK = std::uint8_t(p[oAiredOK]);
    getBytes(p + oTitle, Title);
    getBytes(p + oArtist, Artist);
    RecordID = getI32LE(p + oRecordID);
    TimeAired = getF64LE(p + oTimeAired);
    SchedTime = getF64LE(p + oSchedTime);
}

void TRiboLogRec::writeTo(char* p) const {
    p[oLineType] = LineType;
    putBytes(p + oLogTime, LogTime);
    putBytes(p + oBody, Body);
    putBytes(p + oLineEnd, LineEnd);
    p[oAiredOK] = char(AiredOK);
    putBytes(p + oTitle, Title);
    putBytes(p + oArtist, Artist);
    putI32LE(p + oRecordID, RecordID);
    putF64LE(p + oTimeAired, TimeAired);
    putF64LE(p + oSchedTime, SchedTime);
}

QByteArray TRiboLogRec::toBytes() const {
    QByteArray b(Size, '\0');
    writeTo(b.data());
    return b;
}

TRiboLogRec TRiboLogRec::fromBytes(const char* p) {
    TRiboLogRec r;
    r.readFrom(p);
    return r;
}

QByteArray TRiboLogRec::bodyBytes(int first, int last) const {
    // Cuts the range to the body: columns 60-70 give the three bytes of 60-62, and a range wholly
    // outside gives an empty array.
    first = std::max(first, 1);
    last = std::min(last, BodySize);
    if (last < first)
        return {};
    return QByteArray(Body.data() + first - 1, last - first + 1);
}

QString TRiboLogRec::bodyField(int first, int last) const {
    return platform::fromStationText(bodyBytes(first, last));
}

void TRiboLogRec::setBodyBytes(int first, int width, const QByteArray& bytes) {
    // setBodyCol() drops columns past the body, so four bytes put at column 61 store only the
    // first two.
    for (int i = 0; i < width; ++i)
        setBodyCol(first + i, i < bytes.size() ? bytes[i] : ' ');
}

void TRiboLogRec::setBodyField(int first, int width, const QString& text) {
    // Converted before it is cut, so the width counts station bytes and not QString characters.
    setBodyBytes(first, width, platform::toStationText(text));
}

QString TRiboLogRec::bodyText() const {
    return zeroTerminatedText(Body);
}

QString TRiboLogRec::logTimeText() const {
    return platform::fromStationText(LogTime.data(), 4);
}

void TRiboLogRec::setLogTime(const QByteArray& hhmm) {
    // Not checked as a time: a short text is filled with blanks and a longer one cut at four.
    for (int i = 0; i < 4; ++i)
        LogTime[i] = i < hhmm.size() ? hhmm[i] : ' ';
}

QString countedText(const std::array<char, 41>& field) {
    return lengthPrefixedText(field.data(), TRiboLogRec::TextMax);
}

void setCountedText(std::array<char, 41>& field, const QString& text) {
    // Cleared first, so the tail of a longer earlier text cannot remain in the record's bytes or
    // upset its comparison with another.
    field.fill(0);
    putLengthPrefixedText(field.data(), TRiboLogRec::TextMax, text);
}

QString TRiboLogRec::titleText() const {
    return countedText(Title);
}
QString TRiboLogRec::artistText() const {
    return countedText(Artist);
}
void TRiboLogRec::setTitleText(const QString& text) {
    setCountedText(Title, text);
}
void TRiboLogRec::setArtistText(const QString& text) {
    setCountedText(Artist, text);
}

int strToIntDef(const QByteArray& text, int def) {
    int i = 0, n = int(text.size());
    while (i < n && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Blanks alone, or a sign with nothing after it, hold no number.
    if (i >= n)
        return def;
    long long v = 0;
    for (; i < n; ++i) {
        char c = text[i];
        if (c < '0' || c > '9')
            return def;
        v = v * 10 + (c - '0');
        // Checked at each digit, so v cannot overflow. The limit is one above the largest int
        // because -2147483648 is valid; a positive 2147483648 is refused after the sign is
        // applied.
        if (v > 0x7FFFFFFFLL + 1)
            return def;
    }
    v = negative ? -v : v;
    if (v > 0x7FFFFFFFLL)
        return def;
    return int(v);
}

// Reads exactly four characters and needs no terminator. A leading blank in either half is
// accepted: "0630" and " 630" both give 6 * 3600 + 30 * 60 = 23400, but "6 30" gives -1.
int hhmmToSecs(const char* hhmm) {
    int h = strToIntDef(QByteArray(hhmm, 2), -1);
    int m = strToIntDef(QByteArray(hhmm + 2, 2), -1);
    if (h < 0 || h > 23 || m < 0 || m > 59)
        return -1;
    return h * 3600 + m * 60;
}

QByteArray secsToHhmm(int secs) {
    if (secs < 0)
        secs = 0;
    // Hours do not wrap at midnight: 90000 gives "2500", which hhmmToSecs() refuses. The remainder
    // by 100 keeps the hours at two digits, so the result is four characters long.
    int h = secs / 3600, m = (secs % 3600) / 60;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d%02d", h % 100, m);
    return QByteArray(buf, 4);
}

QString hhmmDisplay(const std::array<char, 4>& t) {
    // Goes through the seconds to normalise a valid time, so " 630" shows "06:30", while an
    // invalid "****" shows "**:**".
    int s = hhmmToSecs(t);
    if (s >= 0)
        return QString::asprintf("%02d:%02d", s / 3600, (s % 3600) / 60);
    return platform::fromStationText(t.data(), 2) + ':' + platform::fromStationText(t.data() + 2, 2);
}

} // namespace formats
