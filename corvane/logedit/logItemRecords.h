#pragma once
// The log items that the operator adds and edits, as records: the kinds offered when adding, the
// fields of each kind's dialog, the record each kind writes (a new one, or an edited one that
// keeps what the kind does not write), the fields read back for editing, and the time rules that
// keep non-audio items in time order and number the cart times. Plain functions over log arrays.
//
// Times are seconds since midnight. A record's time field "hhmm" holds whole minutes; a cart adds
// its seconds as ":ss" in body columns 1-3.

#include "common/formats/pvRiboGenLog.h"
#include "common/formats/pvRiboInventory.h"

#include <QString>

#include <array>

namespace logedit {

// The kinds offered when adding, by index.
enum TLogItemKind : int {
    ikBlankLine = 0,
    ikCart = 1,
    ikExecFunction = 2,
    ikLoadDirective = 3,
    ikLoadWindow = 4,
    ikLogNote = 5,
    ikOpenAvail = 6,
    ikPlayCart = 7,
    ikProgramTitle = 8,
};
inline constexpr std::array<const char*, 9> kLogItemKindNames = {
    "Blank Line", "Cart",       "Execute Function",    "Load Directive", "Load Window",
    "Log Note",   "Open Avail", "Play Cart Directive", "Program Title"};
// A kind mask is a set of bits over the kinds; all of them, or only Cart and Open Avail.
inline constexpr int kAllKindsMask = 511;
inline constexpr int kCartsOnlyMask = (1 << ikCart) | (1 << ikOpenAvail);
// The chooser's answer when no kind is selected.
inline constexpr int kNoKind = 9;

// How a kind routine places its item: at the active row, over it, or after the last record.
enum TEditMode : int { emInsert = 0, emEdit = 1, emAppend = 2 };

// The last second of the day; no time is numbered past it.
inline constexpr int kLastSecond = 86399;
// The time a new cart takes after base time b: one second later, but never past the day's end.
inline int fNextCartTime(int b) {
    return b < kLastSecond ? b + 1 : kLastSecond;
}

// ---- fields of the kinds' dialogs
struct TLogNoteFields {
    int time = 0;
    QString note;
};
struct TProgTitleFields {
    int time = 0;
    QString title;
    int length = 300;
    QString typeCode;
};
struct TDirectiveFields {
    int time = 0;
    QString code; // "LP", "LR", "LS"
    QString description;
    int length = 0;
};
// An execute function ("PV") or a load window ("LW").
struct TXFLWFields {
    int time = 0;
    bool loadWindow = false;
    int relay = 1;
    QString description;
};
struct TPlayCartFields {
    int time = 0;
    QString cart, description, typeCode, prodCode, relay;
    int length = 60;
};
struct TSpotFields {
    int time = 0;
    QString cart, description, typeCode, custNo, posFlag, prodCode, modId;
    int length = 60;
};

// ---- records
// A record of a new item: all zero, then the type letter, the time field, 62 blank body columns,
// carriage return and line feed, and the record ID.
formats::TRiboLogRec fNewItemRecord(char letter, int time, int recordId);
// Writes a kind's letter, time field and body columns into the record (new, or the one edited).
void fWriteBlankLine(formats::TRiboLogRec& rec, int time);
void fWriteLogNote(formats::TRiboLogRec& rec, const TLogNoteFields& f);
void fWriteProgTitle(formats::TRiboLogRec& rec, const TProgTitleFields& f);
void fWriteDirective(formats::TRiboLogRec& rec, const TDirectiveFields& f);
void fWriteXFLW(formats::TRiboLogRec& rec, const TXFLWFields& f);
void fWritePlayCart(formats::TRiboLogRec& rec, const TPlayCartFields& f);
// A cart: its time field from f.time, ":ss" from the seconds given; columns 55-62 (the Mod ID)
// are left as the record holds them.
void fWriteSpot(formats::TRiboLogRec& rec, const TSpotFields& f, int secondsOfMinute);
// An open avail at time t: "hhmm" and ":ss" of t, then "****".
formats::TRiboLogRec fOpenAvailRecord(int t, int recordId);
// An inventory cart dropped on a log at time t: the cart, its description, the whole seconds of
// its aux mark as the length, type code "CM".
formats::TRiboLogRec fDroppedCartRecord(const formats::TRiboInvRec& inv, int t, int recordId);

// ---- fields read back for editing
TLogNoteFields fReadLogNote(const formats::TRiboLogRec& rec);
TProgTitleFields fReadProgTitle(const formats::TRiboLogRec& rec);
TDirectiveFields fReadDirective(const formats::TRiboLogRec& rec);
// False when the relay number does not read as a whole number.
bool fReadXFLW(const formats::TRiboLogRec& rec, TXFLWFields& f);
TPlayCartFields fReadPlayCart(const formats::TRiboLogRec& rec);
TSpotFields fReadSpot(const formats::TRiboLogRec& rec);

// ---- times
// The record's time field in seconds (0 seconds); -1 when it does not read.
int fRecordMinuteSecs(const formats::TRiboLogRec& rec);
// A cart's "hhmm" plus ":ss", any other record's "hhmm".
int fItemSecs(const formats::TRiboLogRec& rec);
// A record of a cart (type 'C' in either case, open avails included).
bool fIsAudioItem(const formats::TRiboLogRec& rec);
// "hhmm:ss" of a time.
QString fHhmmss(int secs);

// The time of the record before the index; 0 when the index is 1 or less or the log has fewer
// than 2 records.
int fPrevItemTime(int index, const formats::TRiboLogArray& log);
// The bounds of a non-audio item's time at the row: the previous non-audio time (-60 when there
// is none) and the next (86399 when there is none).
int fPrevNonAudioTime(int row, int mode, const formats::TRiboLogArray& log);
int fNextNonAudioTime(int row, int mode, const formats::TRiboLogArray& log);
// False when an item inserted at the row would come before midnight's item.
bool fInsertAllowed(int row, const formats::TRiboLogArray& log);

// Why a non-audio item cannot be placed between bounds p and n, before any dialog; empty when it
// can. kindName names the kind in the no-room message.
QString fTimeWindowRefusal(int p, int n, int mode, const QString& kindName);
// The time a dialog's answer may take: its start value, or strictly between the bounds.
bool fTimeInWindow(int t, int start, int p, int n);
// "Log Time must be in the range hh:mm to hh:mm" for the bounds.
QString fTimeRangeMessage(int p, int n);

// The cart times after the index renumbered from s: each following cart (upper-case 'C') takes
// the next second (never past 23:59:59). The result tells where the run stopped.
struct TCartRenumber {
    int last = 0;         // the time of the last cart numbered (s when none)
    int stoppedAt = -1;   // the index of the record that ended the run; -1 at the log's end
    bool overran = false; // the run reached the minute of that record
};
TCartRenumber fRenumberCarts(formats::TRiboLogArray& log, int index, int s);

// Typed text of a field: control characters are refused; the text is cut to its field.
bool fHasControlChars(const QString& text);

} // namespace logedit
