#pragma once
// TpvRiboGenLog: the one place that reads, repairs, edits, searches and writes play-log files.
// The component holds no log of its own: every operation is handed the log array it works on,
// so one component serves today's log, tomorrow's log and any log a dialog opens. Element 0 of
// a log array is the log's information line; the element searches and the repairs skip it.
//
// No locks: a log array and the component are used by one thread at a time.

#include "common/formats/RiboLogRec.h"
#include "common/formats/pvProgressEvents.h"
#include "platform/datetime.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <vector>

namespace formats {

// A log in memory: one record per line of the file, element 0 the information line.
using TRiboLogArray = std::vector<TRiboLogRec>;

// Bits of the kind set of fFindItemTypes (bit n for kind n; Audio and Open Avail both mean "C").
using TRiboLogItemTypes = unsigned;
constexpr TRiboLogItemTypes litBit(TRiboLogItemType kind) {
    return 1u << unsigned(kind);
}

class TpvRiboGenLog : public QObject {
public:
    explicit TpvRiboGenLog(QObject* owner = nullptr) : QObject(owner) {}

    // Events, raised on the caller's thread.
    TProgressBeginEvent OnLoadBegin;
    TProgressEndEvent OnLoadEnd;
    TProgressEvent OnLoadProgress;
    TLoadSaveErrorEvent OnLogLoadError;
    TProgressBeginEvent OnLogTimeFixBegin;
    TProgressEndEvent OnLogTimeFixEnd;
    TProgressEvent OnLogTimeFixProgress;
    TProgressBeginEvent OnSaveBegin;
    TProgressEndEvent OnSaveEnd;
    TProgressEvent OnSaveProgress;

    static QString Version() { return QStringLiteral("2.13 (11/16/2008)"); }
    void SetVersion(const QString&) {}

    // ---- kinds and fields of one record
    static TRiboLogItemType fGetItemType(const TRiboLogRec& rec);
    // dtUnknown unless the type letter is an upper-case "D".
    static TRiboDirectiveType fGetDirectiveType(const TRiboLogRec& rec);
    // dmUnknown unless the type letter is an upper-case "D".
    static TRiboDirectiveMark fGetDirectiveMark(const TRiboLogRec& rec);
    // Seconds since midnight: the "hhmm" time, plus the seconds of a time-offset directive;
    // -1 when invalid.
    static int fGetItemTime(const TRiboLogRec& rec);
    // A length text ("00330", "0330", "3:30", "330", ...) to seconds; -1 when it is no valid time.
    static int fLengthStrToSecs(const QString& text);
    // Five digits: minutes zero-padded to three, then two of seconds; "00000" at 60,000 seconds
    // or more (and for a negative length).
    static QString fSecsToLengthStr(int secs);

    // ---- whole arrays
    // Replaces the array by one of a single cleared element.
    bool fNewLogArray(TRiboLogArray& log);
    // Reads a play-log file into a new array; record i gets the record ID firstRecordId + i.
    // Lines of an unknown type letter are skipped and reported through OnLogLoadError.
    bool fLoadLog(const QString& fileName, TRiboLogArray& log, int firstRecordId);
    bool fLoadLogFile(const QString& fileName, TRiboLogArray& log, int firstRecordId);
    // Writes the array as a play-log file (through a temporary file renamed into place), asking
    // before it replaces an existing file. With fourDigitLengths an upper-case "C" line's length
    // "0mmss" is written "mmss ".
    bool fSaveLog(const QString& fileName, const TRiboLogArray& log, bool fourDigitLengths, bool beep);
    // One 67-character text per element; false when the array is empty.
    bool fLogToStrings(const TRiboLogArray& log, QStringList& list);

    // ---- editing
    bool fInsertLogItem(TRiboLogArray& log, const TRiboLogRec& rec, QString& message, int index);
    bool fDeleteLogItem(TRiboLogArray& log, int index, QString& message);
    // rec is the element at source as the caller holds it.
    bool fMoveLogItem(TRiboLogArray& log, const TRiboLogRec& rec, QString& message, int destination,
                      int source);

    // ---- repairs
    // Renumbers every run of Audio elements; the list gets one line per changed time.
    bool fResequenceLog(TRiboLogArray& log, QStringList& list);
    // Puts the times of the non-Audio elements in order, renumbers the Audio runs after the
    // elements it moved, rewrites "XF" directives to "PV" and mends lengths written with ":".
    bool fFixLogTimes(TRiboLogArray& log, QStringList& report, const QString& logName);
    // Renumbers the run of Audio elements after element index; the time of the last one handled.
    int fFixCartRun(TRiboLogArray& log, int index);

    // ---- searches (index is -1 when nothing is found); direction 0 forward, 1 backward
    bool fFindItemType(const TRiboLogArray& log, int kind, int start, int direction, int& index) const;
    bool fFindItemTypeByTime(const TRiboLogArray& log, int kind, int seconds, int direction,
                             int& index) const;
    bool fFindItemTypes(const TRiboLogArray& log, TRiboLogItemTypes kinds, int start, int direction,
                        int& index) const;
    bool fFindTime(const TRiboLogArray& log, int seconds, int& index) const;
    bool fFindSchedTime(const TRiboLogArray& log, int seconds, int& index) const;
    bool fFindItemID(const TRiboLogArray& log, int recordId, int& index) const;
    // Mode 0 the cart number, mode 1 the text; from start (inclusive), without regard to case.
    bool fSearchLog(const TRiboLogArray& log, int mode, int start, const QString& text, int& index) const;

    // ---- files
    static qint64 fGetFileSize(const QString& fileName);
    // Bytes free to the caller on the file system of the file's folder; 0 when unknown.
    static qint64 fGetDiskFree(const QString& fileName);
    // Sets the last-access and last-write times to the local date-time. (A Linux file system
    // keeps no settable creation time, so that one is left as the system keeps it.)
    static bool fSetFileDateTime(const QString& fileName, platform::TDateTime localTime);

private:
    // Numbers one Audio element of a run: the time base, the next sequence, the length padded.
    static void numberCart(TRiboLogRec& rec, QByteArray& base, int& sequence);
    void raiseBegin(const TProgressBeginEvent& e, bool saving, const QString& name) {
        if (e)
            e(this, 0, saving, name);
    }
    void raiseProgress(const TProgressEvent& e, int percent) {
        if (e)
            e(this, percent);
    }
    void raiseEnd(const TProgressEndEvent& e, bool success) {
        if (e)
            e(this, 100, success);
    }
};

} // namespace formats
