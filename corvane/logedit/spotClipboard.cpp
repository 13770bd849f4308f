/*
 * Copies one cart line out of a day's log into a private record and inserts new items built from
 * it as often as asked. A copy fills rec_ and sets valid_, and a paste does nothing unless valid_
 * is set. A paste works out its own time and record ID and inserts the item. Only after that does
 * it move the ID counter, the modified flag and Next-To-Play and call the hooks and the grid
 * refresh, so a refused insert leaves all of them alone.
 */
#include "corvane/logedit/spotClipboard.h"

#include "common/eventlog/pvAppEventLog.h"
#include "corvane/logedit/logGridModel.h"
#include "corvane/logedit/logItemRecords.h"
#include "corvane/logedit/logSession.h"
#include "corvane/logedit/mainLogs.h"
#include "platform/dialogservice.h"

#include <algorithm>

namespace logedit {

namespace {

// Used just for the event log texts; neither the copy nor the paste decides anything by it.
QString cartOf(const formats::TRiboLogRec& rec) {
    return rec.bodyField(4, 7);
}

} // namespace

TSpotClipboard::TSpotClipboard(TMainLogs& logs) : logs_(logs) {
    pInitializeClpRec();
}

QByteArray TSpotClipboard::bytes() const {
    return QByteArray(1, char(valid_ ? 1 : 0)) + rec_.toBytes();
}

void TSpotClipboard::pInitializeClpRec() {
    valid_ = false;
    rec_ = formats::TRiboLogRec();
    rec_.LineType = 'C';
    rec_.LineEnd = {'\r', '\n'};
    // A copy does not touch RecordID or LineEnd, so they keep these values; a paste sets both
    // afresh on the new item.
    rec_.RecordID = -1;
    eventlog::pLogEvent(QStringLiteral("pInitializeClpRec"), QStringLiteral("Spot clipboard cleared"),
                        eventlog::llHigh);
}

void TSpotClipboard::pCopySpotRecord(int index, TLogDay day) {
    if (hooks_.gridHasFocus && !hooks_.gridHasFocus(day))
        return;
    const formats::TRiboLogArray* log = logs_.arrays().log(day);
    // Index 0 is refused like an index past the end. rec_ keeps its old contents, but with valid_
    // false a paste ignores them.
    if (!log || index < 1 || index >= int(log->size())) {
        // No record to copy: the clipboard holds no spot.
        valid_ = false;
        eventlog::pLogEvent(QStringLiteral("pCopySpotRecord"),
                            "Copy spot to clipboard failed. [ Idx: " + QString::number(index) + " ]",
                            eventlog::llNormal);
        return;
    }
    // Unlike a bad index, a line of another type leaves an earlier copied spot in place and still
    // ready to paste.
    if ((*log)[size_t(index)].LineType != 'C')
        return;
    const formats::TRiboLogRec& src = (*log)[size_t(index)];
    rec_.LineType = src.LineType;
    rec_.LogTime = src.LogTime;
    rec_.Body = src.Body;
    rec_.Title = src.Title;
    rec_.Artist = src.Artist;
    rec_.AiredOK = 0;
    valid_ = true;
    eventlog::pLogEvent(QStringLiteral("pCopySpotRecord"),
                        "Spot copied to spot clipboard. [ Idx: " + QString::number(index) +
                            " Cart: " + cartOf(src) + " ]",
                        eventlog::llNormal);
}

bool TSpotClipboard::fPasteSpotRecord(int index, TLogDay day) {
    if (!valid_ || (hooks_.gridHasFocus && !hooks_.gridHasFocus(day)))
        return false;
    formats::TRiboLogArray* log = logs_.arrays().log(day);
    if (!log)
        return false;
    if (!fInsertAllowed(index, *log)) {
        platform::MessageDlg(QStringLiteral("You cannot insert an item before Midnight. [00:00]"),
                             platform::MsgDlgType::mtWarning, platform::mbOK);
        return false;
    }
    // The second after the item before it, never past the day's last second.
    const int time = std::min(fPrevItemTime(index, *log) + 1, kLastSecond);
    // Seven characters, hhmm:ss. With the previous item at 34204 the time is 34205, which gives
    // "0930:05": the first four go to the log time, the last three (":05") into the body.
    const QByteArray text = QByteArray::number(time / 3600).rightJustified(2, '0') +
                            QByteArray::number(time / 60 % 60).rightJustified(2, '0') + ':' +
                            QByteArray::number(time % 60).rightJustified(2, '0');
    TLogSession& s = logs_.session();
    formats::TRiboLogRec rec;
    rec.LineType = rec_.LineType;
    rec.setLogTime(text.left(4));
    rec.Body = rec_.Body;
    // Has to follow the Body copy, which brings the copied spot's own seconds along and would
    // overwrite these.
    rec.setBodyBytes(1, 3, text.mid(4, 3));
    rec.LineEnd = {'\r', '\n'};
    rec.AiredOK = 0;
    rec.RecordID = s.nextRecordID(day);
    const QString cart = cartOf(rec);
    QString message;
    if (!logs_.genLog().fInsertLogItem(*log, rec, message, index)) {
        platform::MessageDlg(message, platform::MsgDlgType::mtWarning, platform::mbOK);
        eventlog::pLogEvent(QStringLiteral("fPasteSpotRecord"),
                            "Error: Paste of spot record failed. [Idx: " + QString::number(index) +
                                " Cart: " + cart + "]",
                            eventlog::llNormal);
        return false;
    }
    // The counter moves only after the insert succeeded, so a failed paste uses up no ID.
    s.setNextRecordID(day, rec.RecordID + 1);
    eventlog::pLogEvent(QStringLiteral("fPasteSpotRecord"),
                        "Spot record pasted into log. [Idx: " + QString::number(index) +
                            " ID: " + QString::number(rec.RecordID) + " Cart: " + cart + "]",
                        eventlog::llNormal);
    s.setLogModified(day, true);
    if (day == TLogDay::Today) {
        if (hooks_.pAuditLogChange)
            hooks_.pAuditLogChange(index, 30);
        // An insert before Next-To-Play pushes that item down one: pasting at 5 turns 8 into 9.
        // Pasting at 8 itself leaves 8, so the new item becomes the next to play.
        if (index < s.nextToPlay())
            s.setNextToPlay(s.nextToPlay() + 1);
    }
    if (hooks_.pUpdateCRecTimes)
        hooks_.pUpdateCRecTimes(day, index, time);
    if (logs_.hooks().musicLookup)
        logs_.hooks().musicLookup(*log, index);
    logs_.gridModel(day).refresh();
    logs_.pGetHourTotals(day);
    logs_.pUpdateStatusLED();
    return true;
}

} // namespace logedit
