// The main window's side of the log splice thread: its creation, the splice of today's log when
// its file changed on disk, the spliced log taken into today's log, the snapshot asked for after
// every aired cart, and the snapshot restored when today's log is loaded.

#include "corvane/onair/cvMainForm.h"

#include "common/database/DMNexus.h"
#include "common/eventlog/pvAppEventLog.h"
#include "common/formats/pvRibo_AdtRpt_Thread.h"
#include "corvane/automation/cvLogSpliceThread.h"
#include "corvane/logedit/logGridModel.h"
#include "corvane/logedit/mainLogs.h"
#include "platform/clock.h"

#include <algorithm>

namespace onair {

using automation::TcvLogSpliceThread;
using automation::TLogSpliceNotify;
using logedit::TLogDay;

namespace {

const QString kLabelDate = QStringLiteral("dddd MMM dd, yyyy");

// The first log splice thread of the thread list.
TcvLogSpliceThread* firstSpliceThread(std::vector<std::unique_ptr<TcvAppThread>>* list) {
    // A null list gives the same null result as a list without such a thread, so callers test only
    // the returned pointer.
    if (!list)
        return nullptr;
    // The kind test is what makes the static_cast valid, and empty entries are skipped first. The
    // list keeps ownership: the returned pointer must not be deleted, nor used after its entry is
    // removed.
    for (const auto& t : *list)
        if (t && t->ThreadKind() == TcvAppThread::Kind::LogSplice)
            return static_cast<TcvLogSpliceThread*>(t.get());
    return nullptr;
}

// The highest record identity of the log's elements after the header (0 without any).
int highestRecordID(const formats::TRiboLogArray& log) {
    int m = 0;
    // Starting at 1 skips the header and also covers an empty log, where the loop never runs.
    // Elements with identities 5, 12 and 9 give 12.
    for (size_t i = 1; i < log.size(); ++i)
        m = std::max(m, int(log[i].RecordID));
    return m;
}

} // namespace

void TfrmCVMainForm::pCreateLogSpliceThread() {
    if (!threadList_ || !dmNexus_)
        return;
    auto thread = std::make_unique<TcvLogSpliceThread>();
    thread->NotifyWindow = this;
    thread->SpliceVerbose = true;
    thread->OpMode = session_->OpMode;
    thread->AliasName = dmNexus_->AliasName();
    thread->AliasPath = dmNexus_->AliasPath();
    thread->ServerEngine = dmNexus_->ServerEngine();
    thread->LogThread = eventlog::appEventLog();
    // The plain pointer is taken before the move, because the local unique_ptr is null once the
    // list owns the thread.
    TcvLogSpliceThread* t = thread.get();
    threadList_->push_back(std::move(thread));
    // Resume comes last, when the fields above are set and the list, where the handlers look for
    // the thread, already holds it.
    t->Resume();
    logLine("LogSplice thread " + QString::number(t->ThreadID()) + " created.");
}

// The audit record of a change of today's log (a splice is kind 33 with its splice time).
void TfrmCVMainForm::pAuditLogChange(int kind, const QString& text, const formats::TRiboLogRec& rec) {
    logs_->pAuditLogChange(kind, text, rec);
}

// True means only that the thread accepted the request. Today's log is still unchanged then; the
// result arrives later in OnWM_CV_LSDATA.
bool TfrmCVMainForm::fCallSplice(const QString& fileName, platform::TDateTime logDate) {
    TDirectiveTrackObj& track = session_->DirectiveTrack();
    int index = -1;
    // The whole part of a TDateTime is the day, so 45000.25 and 45000.9 match. The directive's
    // index counts only if it belongs to the day being spliced; otherwise -1 leaves the choice to
    // the other two positions.
    if (std::floor(track.NextTime()) == std::floor(logDate))
        index = track.NextIndex();
    // The furthest position wins, so the splice point is not before the last active cart or the
    // next one to play. With 14, 11 and 12 the index is 14.
    index = std::max({index, fGetLastActiveCartIdx(), session_->NextToPlay});
    // Index 0 is the header, so a splice needs at least element 1.
    if (index <= 0) {
        logLine(QStringLiteral("No valid log splice point was found. [fCallSplice]"));
        return false;
    }
    TcvLogSpliceThread* thread = firstSpliceThread(threadList_.get());
    const formats::TRiboLogArray* today = logs_ ? logs_->arrays().today() : nullptr;
    if (!thread || !today)
        return false;
    if (!thread->RequestSplice(*today, fileName, index, logDate)) {
        logLine(QStringLiteral("SpliceLog call failed. [fCallSplice]"));
        return false;
    }
    logLine(QStringLiteral("SpliceLog successfully called. [fCallSplice]"));
    setStatusText(0, QStringLiteral("Updating log ..."));
    return true;
}

void TfrmCVMainForm::OnWM_CV_LSDATA(std::unique_ptr<platform::MessageRecord> record) {
    auto* rec = dynamic_cast<TLogSpliceNotify*>(record.get());
    if (!rec)
        return;
    // The values are copied out because rec points into the record, which is freed by the reset
    // below.
    const int code = rec->Code;
    const QString text = rec->Text;
    const QString spliceTime = rec->SpliceTime;
    record.reset();

    TcvLogSpliceThread* thread = firstSpliceThread(threadList_.get());
    if (code == TLogSpliceNotify::lsSpliced) {
        logLine("Spliced log is ready. Splice time: " + spliceTime);
        if (!thread || !logs_)
            return;
        // The thread fills a separate array, so a failed take leaves today's log as it was.
        auto spliced = std::make_unique<formats::TRiboLogArray>();
        if (!thread->TakeSplicedLog(*spliced)) {
            logLine(QStringLiteral(
                "The spliced log could not be taken from the log splice thread. [OnWM_CV_LSDATA]"));
            return;
        }
        logedit::TLogGridModel& grid = logs_->gridModel(TLogDay::Today);
        logs_->replaceLog(TLogDay::Today, std::move(spliced));
        // The reference is fetched after replaceLog so that it names the new array, not the one
        // replaced.
        formats::TRiboLogArray& log = *logs_->arrays().today();
        grid.setGridEnabled(true);
        // The new log is already in place here, so an exception in these steps is only logged, and
        // the repaint, audit record and identity update below still run.
        try {
            logs_->pGetHourTotals(TLogDay::Today);
            logs_->pUpdateLoadDirectiveLengths(TLogDay::Today);
            if (fUpdateDirectiveInfo())
                pUpdateEventThreadDirectiveTime();
            // pMusicLookup over today's log, through the logs' hook.
            logLine(QStringLiteral("Starting music database lookup. [OnWM_CV_LSDATA]"), eventlog::llDebug);
            if (logs_->hooks().musicLookup)
                logs_->hooks().musicLookup(log, 0);
            logLine(QStringLiteral("Finished music database lookup. [OnWM_CV_LSDATA]"), eventlog::llDebug);
        } catch (const std::exception& e) {
            logLine(QStringLiteral("Error while taking the spliced log: ") + e.what() + " [OnWM_CV_LSDATA]");
        }
        grid.refresh();
        logLine(QStringLiteral("Spliced log loaded."));
        setStatusText(0, "Log updated from disk " + platform::DateTimeToStr(platform::Now()));
        pAuditLogChange(formats::asLogSplice, spliceTime, formats::TRiboLogRec{});
        TLogTrackObj& track = session_->LogTrack();
        const int m = highestRecordID(log);
        // The next identity must lie above those already in the log, or a new element could repeat
        // one. If the highest is 57, a next value of 50 becomes 58, while 60 stays.
        if (m >= track.L1NextRecID) {
            logLine("NextRecID updated to " + QString::number(m + 1) + " from " +
                    QString::number(track.L1NextRecID) + ". [OnWM_CV_LSDATA]");
            track.L1NextRecID = m + 1;
        }
        // LogInfoLabel.
        logs_->setLogLabel(TLogDay::Today,
                           "Current Log: " + platform::FormatDateTime(kLabelDate, track.L1LogDate) + " for " +
                               session_->StationName);
    } else if (code == TLogSpliceNotify::lsNoSplicePoint) {
        logLine("Error: " + text);
        if (thread)
            thread->RequestClear();
    } else if (code <= 8) {
        logLine(text);
    }
}

void TfrmCVMainForm::OnWM_CV_AUDITDATA(std::unique_ptr<platform::MessageRecord> record) {
    auto* rec = dynamic_cast<formats::TWM_AuditMsgRec*>(record.get());
    if (!rec)
        return;
    const int kind = rec->Code;
    const int recordId = int(rec->RecordID);
    const platform::TDateTime startTime = rec->QueuedTime();
    const QString text = rec->Text;
    record.reset();

    if (kind == 1 || kind == 2) {
        logLine("Audit Message: " + text);
        return;
    }
    if (kind != 0)
        return;
    formats::TRiboLogArray* today = logs_ ? logs_->arrays().today() : nullptr;
    // The element is found by its identity, not by a row number, so the mark still reaches the
    // right one after a splice has moved rows.
    if (recordId > 0 && today) {
        int index = -1;
        if (logs_->genLog().fFindItemID(*today, recordId, index)) {
            (*today)[size_t(index)].AiredOK = 1;
            (*today)[size_t(index)].TimeAired = startTime;
            logs_->gridModel(TLogDay::Today).recordsChanged(index, index);
        }
    }
    logLine("Audit Message: " + text +
            " [Start Time: " + platform::FormatDateTime(QStringLiteral("hh:nn:ss.zzz"), startTime) + "]");
    // The request follows the marking above, so the log handed over already carries the aired
    // state. It is made even when no element matched.
    if (TcvLogSpliceThread* thread = firstSpliceThread(threadList_.get())) {
        if (today && thread->RequestSnapshot(*today, session_->LogTrack().L1LogDate))
            logLine(QStringLiteral("LogSnapShot successfully called."));
        else
            logLine(QStringLiteral("LogSnapShot call failed."));
    }
}

void TfrmCVMainForm::pRestoreLogSnapShot() {
    const QString tag = QStringLiteral(" [pRestoreLogSnapShot]");
    if (!threadList_) {
        logLine("Thread list not assigned, could not perform snapshot load." + tag);
        return;
    }
    TcvLogSpliceThread* thread = firstSpliceThread(threadList_.get());
    if (!thread) {
        logLine("Log splice thread could not be found, snapshot not restored." + tag);
        return;
    }
    formats::TRiboLogArray* today = logs_ ? logs_->arrays().today() : nullptr;
    if (!today)
        return;
    TLogTrackObj& track = session_->LogTrack();
    logedit::TLogGridModel& grid = logs_->gridModel(TLogDay::Today);
    // The snapshot is loaded into the existing array, so the grid is told before and after.
    // endLogChange runs before the result is tested, which keeps the pair matched on failure too.
    grid.beginLogChange();
    const bool restored =
        thread->LoadLogSnapShot(track.L1FileName, *today, track.L1FileDate, track.L1LogDate);
    grid.endLogChange();
    // Without a restored snapshot the directive times and the next identity stay as they were.
    if (!restored)
        return;
    logLine("Starting music database lookup." + tag, eventlog::llDebug);
    if (logs_->hooks().musicLookup)
        logs_->hooks().musicLookup(*today, 0);
    logLine("Finished music database lookup." + tag, eventlog::llDebug);
    grid.refresh();
    if (fUpdateDirectiveInfo())
        pUpdateEventThreadDirectiveTime();
    // Unlike after a splice, the value is set outright and may go down. It is never below 2: a log
    // without elements gives 0 + 1 = 1, raised to 2.
    track.L1NextRecID = std::max(highestRecordID(*today) + 1, 2);
}

} // namespace onair
