#pragma once
// One element of a day log: the 69-byte line of the play-log file (type letter, "hhmm" time,
// 62-column body, carriage return and line feed) and the run-time state that the main program
// adds to it, together the 172-byte record that log arrays, binary log files, log snapshots and
// log splices all share. The record is packed little-endian; readFrom()/writeTo() move it field
// by field at the offsets below.

#include "platform/datetime.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>

namespace formats {

// Line kinds, from the type letter in either case.
enum TRiboLogItemType : int {
    litInfo = 0,      // "I"
    litBlank = 1,     // "B"
    litAudio = 2,     // "C"
    litOpenAvail = 3, // "C" with "****" as the cart
    litDirective = 4, // "D"
    litLogNote = 5,   // "L"
    litProgTitle = 6, // "P"
    litUnknown = 7,   // any other letter
};

// Directive codes of an upper-case "D" line (body columns 1-2, upper-cased).
enum TRiboDirectiveType : int {
    dtExecFunction = 0, // "PV", or its malformed form "XF"
    dtLoadWindow = 1,   // "LW"
    dtLoadPlay = 2,     // "LP"
    dtLoadRequired = 3, // "LR"
    dtLoadOptional = 4, // "LS"
    dtPlayCart = 5,     // "PC"
    dtUnknown = 6,
};

// Marks of an upper-case "D" line, from body column 27.
enum TRiboDirectiveMark : int {
    dmCastOff = 0,         // "$"
    dmLoadWindowValue = 1, // a "$" further on in columns 28-55
    dmTimeApprox = 2,      // "~"
    dmSuspendAuto = 3,     // "^"
    dmTimeOffset = 4,      // ":" (columns 28-29 hold seconds added to the log time)
    dmHardSync = 5,        // "!"
    dmResumeAuto = 6,      // "@"
    dmUnknown = 7,
};

// Display names, indexed by the values above.
extern const std::array<const char*, 8> RiboLogItemTypeNames;
extern const std::array<const char*, 7> RiboDirectiveTypeNames;
extern const std::array<const char*, 8> RiboDirectiveMarkNames;

struct TRiboLogRec {
    static constexpr int Size = 172;
    static constexpr int LineSize = 69; // a line of the play-log file, line end included
    static constexpr int BodySize = 62;
    static constexpr int TextMax = 40; // title and artist

    // Offsets in the packed record (offsets 0-68 are the line itself).
    static constexpr int oLineType = 0;
    static constexpr int oLogTime = 1;
    static constexpr int oBody = 5;
    static constexpr int oLineEnd = 67;
    static constexpr int oAiredOK = 69;
    static constexpr int oTitle = 70;
    static constexpr int oArtist = 111;
    static constexpr int oRecordID = 152;
    static constexpr int oTimeAired = 156;
    static constexpr int oSchedTime = 164;

    char LineType = 0;
    std::array<char, 4> LogTime{};     // "hhmm"
    std::array<char, BodySize> Body{}; // body columns 1-62 (column k is Body[k - 1])
    std::array<char, 2> LineEnd{};
    std::uint8_t AiredOK = 0;
    std::array<char, 41> Title{};  // length byte, then up to 40 characters
    std::array<char, 41> Artist{}; // the same
    std::int32_t RecordID = 0;
    platform::TDateTime TimeAired = 0; // 0 when not aired
    platform::TDateTime SchedTime = 0; // 0 when not set

    // The 172 bytes at p.
    void readFrom(const char* p);
    void writeTo(char* p) const;
    QByteArray toBytes() const;
    static TRiboLogRec fromBytes(const char* p);

    // Body columns, 1-based as the line layouts count them; a column outside 1-62 reads as 0 and
    // is never written.
    char bodyCol(int col) const { return col >= 1 && col <= BodySize ? Body[col - 1] : char(0); }
    void setBodyCol(int col, char c) {
        if (col >= 1 && col <= BodySize)
            Body[col - 1] = c;
    }
    // The raw bytes of body columns first..last.
    QByteArray bodyBytes(int first, int last) const;
    // Body columns first..last as station text.
    QString bodyField(int first, int last) const;
    // Puts text into body columns first..first+width-1, padded with spaces, cut at the width.
    void setBodyField(int first, int width, const QString& text);
    void setBodyBytes(int first, int width, const QByteArray& bytes);
    // The body up to its first zero byte.
    QString bodyText() const;
    QString logTimeText() const; // the four time characters as they stand
    void setLogTime(const QByteArray& hhmm);

    // The counted texts; a length byte above 40 reads as 40.
    QString titleText() const;
    QString artistText() const;
    void setTitleText(const QString& text);
    void setArtistText(const QString& text);

    bool operator==(const TRiboLogRec& other) const = default;
};

// Counted (length-prefixed) text fields.
QString countedText(const std::array<char, 41>& field);
void setCountedText(std::array<char, 41>& field, const QString& text);

// Integer text as the classic StrToIntDef reads it: leading blanks, an optional sign, decimal
// digits and nothing after them; def otherwise.
int strToIntDef(const QByteArray& text, int def);

// "hhmm" to seconds since midnight (hours 0-23, minutes 0-59); -1 when invalid.
int hhmmToSecs(const char* hhmm);
inline int hhmmToSecs(const std::array<char, 4>& t) {
    return hhmmToSecs(t.data());
}
// Seconds since midnight to "hhmm" (the seconds are dropped).
QByteArray secsToHhmm(int secs);
// "hh:mm" of a valid "hhmm", else the four characters as they stand with ":" after the second.
QString hhmmDisplay(const std::array<char, 4>& t);

} // namespace formats
