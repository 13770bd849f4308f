/*
 * Splices a newly read log file into the log on air, keeps a daily snapshot of that log in the
 * database and prunes old rows, on a thread of its own. Callers leave requests in slots under
 * requestMutex_; the thread takes them in Pass, works under workMutex_, and reports by posted
 * notices and log lines. The spliced log goes back into the slot its request came in by, for
 * TakeSplicedLog to fetch. While busy_ is set, new splice and snapshot requests are refused.
 * LoadLogSnapShot does its work on the caller's thread with its own database session, and shares
 * workMutex_, the log helper and the ID counter with the thread. Where both locks are held,
 * workMutex_ is taken first; the opposite order could deadlock.
 */
#include "corvane/automation/cvLogSpliceThread.h"

#include "common/database/dbEngine.h"
#include "common/eventlog/pvLogThread.h"
#include "common/formats/DIUclStreams.h"
#include "common/formats/byteFields.h"
#include "corvane/automation/DMcvLogSplice.h"
#include "platform/clock.h"

#include <QBuffer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <future>
#include <utility>

#include <unistd.h>

using formats::TRiboLogArray;
using formats::TRiboLogRec;
using platform::TDateTime;

namespace automation {

namespace {

const QString kDateFormat = QStringLiteral("mm/dd/yyyy");
const QString kTimeStamp = QStringLiteral("hh:nn:ss.zzz");
const QString kNoDirective =
    QStringLiteral("Unable to find a directive on the base log to set as splice point.");
// clang-format off
const QString kCompressFailed01 = QStringLiteral("Unable to compress data - SL01");
const QString kCompressFailed02 = QStringLiteral("Unable to compress data - SL02");
const QString kNoSpliceTable = QStringLiteral("PerformSplice: Unable to save copies of the original logs. DataModule not assigned or nxTblLogData not active.");
const QString kNoSnapshotTable = QStringLiteral("LoadLogSnapShot: Log snapshot failed. The database module is not assigned or nxTblLogData table is not active.");
// clang-format on
const QString kNoTimes = QStringLiteral("Unable to find any log times on the new log beyond ");

// The whole part of a TDateTime is the day and the fraction the time, so 45000.75 (18:00) becomes
// 45000. Row keys and the storage cut-off compare days in this form.
TDateTime wholeDay(TDateTime dt) {
    return std::floor(dt);
}

QString dayText(TDateTime dt) {
    return platform::FormatDateTime(kDateFormat, dt);
}

bool isDirective(const TRiboLogRec& rec) {
    return formats::TpvRiboGenLog::fGetItemType(rec) == formats::litDirective;
}

// The binary log form: a 32-bit count, then every record of the log, the header record first.
QByteArray binaryLog(const TRiboLogArray& log) {
    // LoadLogSnapShot reads this layout back, so a change here needs the same change there, and
    // rows already stored keep the old form. Three records take 4 + 3 * Size bytes.
    QByteArray bytes(4 + TRiboLogRec::Size * int(log.size()), '\0');
    formats::putLE<std::int32_t>(bytes.data(), std::int32_t(log.size()));
    for (size_t i = 0; i < log.size(); ++i)
        log[i].writeTo(bytes.data() + 4 + TRiboLogRec::Size * int(i));
    return bytes;
}

// Takes a table value either as a QDateTime or as a plain TDateTime number. Null gives 0, a day
// far in the past, so maintenance counts a row without a time as old.
TDateTime asDateTime(const QVariant& v) {
    if (v.metaType().id() == QMetaType::QDateTime)
        return platform::fromQDateTime(v.toDateTime());
    return v.isNull() ? 0 : v.toDouble();
}

} // namespace

TcvLogSpliceThread::TcvLogSpliceThread() = default;

// The thread uses this object's members, so it has to be joined before they go. A pass already
// under way is finished first, which can make the destructor wait.
TcvLogSpliceThread::~TcvLogSpliceThread() {
    Terminate();
    WaitFor();
}

void TcvLogSpliceThread::Terminate() {
    {
        // The flag changes under the lock that waitForWork holds while it tests its condition.
        // Without it, the wake could fall between the test and the sleep and be missed until the
        // timeout.
        std::lock_guard lock(requestMutex_);
        terminated_ = true;
    }
    wake_.notify_all();
}

void TcvLogSpliceThread::WaitFor() {
    // Joining a thread that was not started, or was joined before, would throw; this lets WaitFor
    // be called at any time and more than once.
    if (thread_.joinable())
        thread_.join();
}

void TcvLogSpliceThread::Resume() {
    // A second call does nothing until the thread has been joined, even if its loop has already
    // ended.
    if (thread_.joinable())
        return;
    // Resume returns once the thread has stored its ID and log prefix, so a caller can use
    // ThreadID() right away. The lambda refers to this local promise, so nothing in it may touch
    // the promise after set_value.
    std::promise<void> started;
    std::future<void> startedFuture = started.get_future();
    thread_ = std::thread([this, &started] {
        threadId_ = std::uint32_t(::gettid());
        prefix_ = Prefix();
        started.set_value();
        Execute();
    });
    startedFuture.wait();
}

// A splice, a snapshot save and maintenance hold the work lock throughout, so this call can wait
// as long as they take.
int TcvLogSpliceThread::BaseLogID() const {
    std::lock_guard lock(workMutex_);
    return baseLogID_;
}

QString TcvLogSpliceThread::Prefix() const {
    return QStringLiteral("[TcvLogSpliceThread: %1] ").arg(ThreadID());
}

void TcvLogSpliceThread::SpliceLogLine(const QString& text) const {
    if (LogThread)
        LogThread->PushLine(prefix_ + text);
}

void TcvLogSpliceThread::verbose(const QString& text) const {
    if (SpliceVerbose)
        SpliceLogLine(text);
}

// Does nothing without a window. Text is cut to TextMax characters and the time to its first five.
// While deferNotes_ is set the notice is queued in deferred_, and Pass posts it once the spliced
// log can be taken.
void TcvLogSpliceThread::PostSpliceNotify(std::uint8_t code, const QString& text,
                                          const QString& timeText) const {
    if (!NotifyWindow)
        return;
    auto rec = std::make_unique<TLogSpliceNotify>();
    rec->ThreadID = ThreadID();
    rec->Code = code;
    rec->Text = text.left(TLogSpliceNotify::TextMax);
    rec->SpliceTime = timeText.left(5);
    if (deferNotes_)
        deferred_.push_back(std::move(rec));
    else
        platform::postMessage(NotifyWindow.data(), platform::msg::WM_CV_LSDATA, std::move(rec));
}

// ---- requests

void TcvLogSpliceThread::RequestClear() {
    {
        std::lock_guard lock(requestMutex_);
        // A flag, not a count: several clears asked for before the next pass are served as one.
        // Pass looks at it after the splice step, so a result finished in the same pass is
        // discarded too.
        clearRequested_ = true;
    }
    wake_.notify_all();
}

// Returns false, with nothing stored, while the thread is busy. An accepted request replaces one
// still waiting, so the latest log is the one saved. The log is copied, so the caller may go on
// changing its own.
bool TcvLogSpliceThread::RequestSnapshot(const TRiboLogArray& log, TDateTime logDate) {
    {
        std::lock_guard lock(requestMutex_);
        if (busy_)
            return false;
        snapshot_.logDate = logDate;
        snapshot_.log = log;
        snapshot_.pending = true;
    }
    wake_.notify_all();
    return true;
}

// Returns false while work is in progress. Once accepted, it overwrites the slot: a request still
// waiting is replaced, and an earlier result not yet fetched by TakeSplicedLog is lost.
bool TcvLogSpliceThread::RequestSplice(const TRiboLogArray& log, const QString& sourceLogFile,
                                       int currentIndex, TDateTime logDate) {
    {
        std::lock_guard lock(requestMutex_);
        if (busy_)
            return false;
        splice_.file = sourceLogFile;
        splice_.logDate = logDate;
        splice_.index = currentIndex;
        splice_.log = log;
        splice_.pending = true;
    }
    wake_.notify_all();
    return true;
}

// Hands over the log by moving it, so a second call returns false. A log of fewer than two records
// counts as empty, since the slot rests at one blank record. A splice that failed puts the log
// back unchanged, so true does not mean that anything was spliced; the notice code tells that.
bool TcvLogSpliceThread::TakeSplicedLog(TRiboLogArray& log) {
    std::lock_guard lock(requestMutex_);
    if (busy_ || splice_.pending || splice_.log.size() < 2)
        return false;
    log = std::move(splice_.log);
    splice_.log.assign(1, TRiboLogRec{});
    return true;
}

void TcvLogSpliceThread::ClearSpliceLog() {
    std::lock_guard lock(requestMutex_);
    // During a splice the log is out of the slot and will be put back at its end, so a clear made
    // then would have no effect.
    if (!busy_)
        splice_.log.assign(1, TRiboLogRec{});
}

// ---- the body

bool TcvLogSpliceThread::Open() {
    // Run by the caller itself (no Resume): the caller's thread is the thread.
    if (threadId_ == 0) {
        threadId_ = std::uint32_t(::gettid());
        prefix_ = Prefix();
    }
    SpliceLogLine(QStringLiteral("Thread start."));
    {
        std::lock_guard lock(requestMutex_);
        // The slots start empty, so a request made before this point is dropped. One made after
        // the lsTablesOpened notice is kept.
        splice_ = SpliceSlot{};
        snapshot_ = SnapshotSlot{};
        clearRequested_ = false;
        busy_ = false;
    }
    {
        std::lock_guard lock(workMutex_);
        baseLogID_ = StartBaseLogID;
        today_ = platform::Date();
        // Zero or negative settings fall back to the defaults; a zero interval would otherwise
        // make maintenance due on nearly every pass.
        maxStorageDays_ = MaxStorageDays > 0 ? MaxStorageDays : DefaultMaxStorageDays;
        maintenanceInterval_ = MaintenanceInterval > 0 ? MaintenanceInterval : DefaultMaintenanceInterval;
        // Counting starts now, so the first maintenance runs one full interval after the start and
        // not at once.
        lastMaintenance_ = platform::Now();
    }
    SpliceLogLine("Data storage maximum: " + QString::number(maxStorageDays_) + " days.");
    SpliceLogLine("Data maintenance interval: " + QString::number(maintenanceInterval_) + " minutes.");

    dm_ = std::make_unique<TDMcvLogSplice>(ServerEngine, AliasName, AliasPath);
    database::TDbError error;
    // The result decides whether Execute enters its loop and which closing notice Close sends.
    tablesOpened_ = dm_->Open(&error);
    if (tablesOpened_) {
        PostSpliceNotify(TLogSpliceNotify::lsTablesOpened, prefix_ + "Database tables opened.", {});
        verbose(QStringLiteral("Database tables opened."));
    } else {
        PostSpliceNotify(TLogSpliceNotify::lsTablesNotOpened,
                         prefix_ + "Database tables could not be opened.", {});
        SpliceLogLine(QStringLiteral("Database tables could not be opened."));
        if (error.isSet())
            SpliceLogLine("Database error: " + error.text);
    }
    return tablesOpened_;
}

bool TcvLogSpliceThread::maintenanceDue() const {
    // The interval is in minutes and a TDateTime counts days, hence the division by 1440: 60
    // minutes add about 0.0417.
    return platform::Now() > lastMaintenance_ + double(maintenanceInterval_) / (24.0 * 60.0);
}

// One round of the loop: at most one splice, one clear, one snapshot and one maintenance run, in
// that order. Each step takes the request lock briefly and lets go of it before the long work, so
// that callers are not held up.
void TcvLogSpliceThread::Pass() {
    // A splice.
    bool spliceSignaled = false;
    bool taken = false;
    TRiboLogArray log;
    QString file;
    int index = 0;
    TDateTime logDate = 0;
    {
        std::lock_guard lock(requestMutex_);
        if (splice_.pending) {
            // Signaled but not taken happens when a caller's LoadLogSnapShot has set busy_; the
            // request stays pending for a later pass.
            spliceSignaled = true;
            if (!busy_) {
                splice_.pending = false;
                busy_ = true;
                taken = true;
                // Moved out so that the splice works on a log no other thread can reach, without
                // holding the request lock.
                log = std::move(splice_.log);
                file = splice_.file;
                index = splice_.index;
                logDate = splice_.logDate;
            }
        }
    }
    if (spliceSignaled) {
        SpliceLogLine(QStringLiteral("Log splice signaled."));
        if (taken) {
            // The splice's notification goes out once its log is back in the slot and the thread
            // is no longer busy, so that the window can take the log when it handles it.
            {
                // Keeps out a LoadLogSnapShot on another thread, which uses the same log helper
                // and base ID.
                std::lock_guard work(workMutex_);
                deferNotes_ = true;
                PerformSplice(dm_.get(), log, file, true, index, logDate);
                deferNotes_ = false;
            }
            {
                std::lock_guard lock(requestMutex_);
                splice_.log = std::move(log);
                busy_ = false;
            }
            // The queue is emptied before posting, so no notice is sent twice.
            for (auto& rec : std::exchange(deferred_, {}))
                platform::postMessage(NotifyWindow.data(), platform::msg::WM_CV_LSDATA, std::move(rec));
        }
    }

    // A clear.
    bool clear = false;
    {
        std::lock_guard lock(requestMutex_);
        // Reads and resets the flag in one step under the lock; a clear asked for later stays set
        // for the next pass.
        std::swap(clear, clearRequested_);
    }
    if (clear) {
        SpliceLogLine(QStringLiteral("Log clear signaled."));
        // Takes the request lock itself, which is why the block above has already released it.
        ClearSpliceLog();
    }

    // A snapshot.
    bool snapshotSignaled = false;
    {
        std::lock_guard lock(requestMutex_);
        // Just a look: SaveLogSnapshot tests the flag again and claims the request under the lock.
        snapshotSignaled = snapshot_.pending;
    }
    if (snapshotSignaled) {
        SpliceLogLine(QStringLiteral("Log snapshot signaled."));
        SaveLogSnapshot();
    }

    // Maintenance.
    std::unique_lock work(workMutex_);
    if (!busy_ && maintenanceDue()) {
        SpliceLogLine(QStringLiteral("Automatic maintenance signaled."));
        // Set before the work, so a run that fails is tried again after a full interval and not on
        // the next pass.
        lastMaintenance_ = platform::Now();
        DoDataMaintenance();
    }
}

void TcvLogSpliceThread::waitForWork() {
    // Requests and the termination wake the wait at once; the clock is looked at again at least
    // every half second, so that maintenance comes due as the clock says.
    std::unique_lock lock(requestMutex_);
    // A waiting splice or snapshot does not end the wait while busy_ is set: Pass could not take
    // it, and the loop would spin. LoadLogSnapShot clears busy_ without a wake, so such a request
    // is picked up at the timeout.
    wake_.wait_for(lock, std::chrono::milliseconds(500), [this] {
        return terminated_ || clearRequested_ || (!busy_ && (splice_.pending || snapshot_.pending));
    });
}

void TcvLogSpliceThread::Close() {
    // The session is closed here so that it ends on the thread that opened it.
    dm_.reset();
    {
        std::lock_guard lock(requestMutex_);
        splice_.log.assign(1, TRiboLogRec{});
        snapshot_.log.assign(1, TRiboLogRec{});
    }
    // The last notice the window gets: lsComplete after a normal end, lsFailure if the tables did
    // not open or an exception ended the loop.
    if (tablesOpened_) {
        PostSpliceNotify(TLogSpliceNotify::lsComplete, prefix_ + "LogSplice thread execution complete.", {});
        verbose(QStringLiteral("LogSplice thread execution complete."));
    } else {
        PostSpliceNotify(TLogSpliceNotify::lsFailure, prefix_ + "LogSplice thread execution failed.", {});
        SpliceLogLine(QStringLiteral("LogSplice thread execution failed."));
    }
}

void TcvLogSpliceThread::Execute() {
    try {
        if (Open()) {
            // Termination is tested between passes, so work already begun is completed.
            while (!terminated_) {
                Pass();
                waitForWork();
            }
        }
    } catch (const std::exception& e) {
        // An exception leaving the thread function would end the whole program. It is logged
        // instead, and clearing tablesOpened_ makes Close report a failure.
        SpliceLogLine(QStringLiteral("Thread failed: ") + e.what());
        tablesOpened_ = false;
    }
    Close();
}

// ---- the work

QByteArray TcvLogSpliceThread::compressedText(const TRiboLogArray& log, const QString& failure) {
    // Turns the log into station text, ending every line, the last included, with CR LF, and
    // compresses it. An empty result means that the compression failed.
    QStringList lines;
    genLog_.fLogToStrings(log, lines);
    QByteArray text;
    for (const QString& line : lines)
        text += platform::toStationText(line) + "\r\n";
    QBuffer source(&text);
    source.open(QIODevice::ReadOnly);
    QByteArray packed;
    QBuffer destination(&packed);
    destination.open(QIODevice::WriteOnly);
    if (!formats::UclCompressBlocks(&source, &destination, CompressionLevel, CompressionBlockSize)) {
        // A cut stream would not read back: the field stays empty instead.
        SpliceLogLine(failure);
        return QByteArray();
    }
    return packed;
}

// Adds a row of DataType 0 with the playing log in Data01 and the new log in Data02. Each splice
// inserts its own row, unlike snapshots, which are replaced. A failure is logged and the splice
// goes on without the copies.
void TcvLogSpliceThread::saveSpliceRow(TDMcvLogSplice* dm, const TRiboLogArray& before,
                                       const TRiboLogArray& after, TDateTime logDate) {
    if (!dm || !dm->Active()) {
        SpliceLogLine(kNoSpliceTable);
        return;
    }
    verbose("Starting save of original logs: " + platform::FormatDateTime(kTimeStamp, platform::Now()));
    const QByteArray data01 = compressedText(before, kCompressFailed01);
    const QByteArray data02 = compressedText(after, kCompressFailed02);
    database::TDbTable& t = dm->nxTblLogData;
    bool stored = t.Insert();
    if (stored) {
        t.SetFieldValue(QStringLiteral("DataType"), 0);
        t.SetDateTime(QStringLiteral("ActTime"), platform::Now());
        t.SetDateTime(QStringLiteral("LogDate"), wholeDay(logDate));
        // A failed compression is stored as null, so the other log is still kept.
        t.SetFieldValue(QStringLiteral("Data01"), data01.isEmpty() ? QVariant() : QVariant(data01));
        t.SetFieldValue(QStringLiteral("Data02"), data02.isEmpty() ? QVariant() : QVariant(data02));
        stored = t.Post();
    }
    if (!stored) {
        SpliceLogLine("PerformSplice: Unable to save copies of the original logs. " + t.LastError().text);
        // Drops the unfinished record so that it does not stand in the way of the next use of the
        // table.
        t.Cancel();
    }
    verbose("Save of original logs complete: " + platform::FormatDateTime(kTimeStamp, platform::Now()));
}

// Called with the work lock held. Loads the new log, saves both logs, looks for a directive at the
// same time in each, and replaces the playing log from there on. The log's records change only
// after a match is found, so each early return leaves it as it was.
void TcvLogSpliceThread::PerformSplice(TDMcvLogSplice* dm, TRiboLogArray& log, const QString& file,
                                       bool notify, int currentIndex, TDateTime logDate) {
    if (log.empty())
        log.resize(1);
    if (today_ != wholeDay(logDate)) {
        today_ = platform::Date();
        baseLogID_ = StartBaseLogID;
        SpliceLogLine("Base Log ID changed because of date change: " + QString::number(StartBaseLogID) + ".");
    }
    std::int32_t highest = 1;
    for (size_t i = 1; i < log.size(); ++i)
        highest = std::max(highest, log[i].RecordID);
    // Record IDs are given out in blocks of 100000, and the new log needs a block above those in
    // use. With a highest ID of 300042 and a base of 3, 300042 / 100000 = 3 is not below the base,
    // so the base becomes 4 and the new records start at 400000. A base of 5 would stay.
    if (highest / 100000 >= baseLogID_) {
        baseLogID_ = highest / 100000 + 1;
        SpliceLogLine("Base log ID updated from source log: " + QString::number(baseLogID_) + ".");
    }
    SpliceLogLine("Starting log ID for updated source log: " + QString::number(baseLogID_ * 100000) + ".");
    TRiboLogArray fresh;
    if (!genLog_.fLoadLog(file, fresh, baseLogID_ * 100000)) {
        const QString text = "Unable to load log: " + file;
        SpliceLogLine(text);
        if (notify)
            PostSpliceNotify(TLogSpliceNotify::lsFailure, text, {});
        return;
    }
    // The block is now used up; the next splice starts at least one block higher, so its IDs do
    // not repeat these.
    ++baseLogID_;
    SpliceLogLine("Base log ID updated after log load: " + QString::number(baseLogID_) + ".");

    // Saved before the splice point is sought, so the copies exist even when no match is found.
    saveSpliceRow(dm, log, fresh, logDate);
    verbose("Original Log Record Count: " + QString::number(log.size()) +
            " New Log Record Count: " + QString::number(fresh.size()));

    // The splice point: a directive of the playing log at the current index or later whose time
    // is also a directive's time in the new log.
    int i = -1;
    // The start is one before the current index so that a directive at that index can itself be
    // the splice point.
    if (!genLog_.fFindItemTypes(log, formats::litBit(formats::litDirective), currentIndex - 1, 0, i)) {
        SpliceLogLine(kNoDirective);
        if (notify)
            PostSpliceNotify(TLogSpliceNotify::lsNoSplicePoint, kNoDirective, {});
        return;
    }
    QString timeText = formats::hhmmDisplay(log[size_t(i)].LogTime);
    int j = -1;
    if (!genLog_.fFindTime(fresh, formats::hhmmToSecs(log[size_t(i)].LogTime), j)) {
        SpliceLogLine(kNoTimes + timeText);
        if (notify)
            PostSpliceNotify(TLogSpliceNotify::lsNoSplicePoint, kNoTimes + timeText, timeText);
        return;
    }
    // The row found by time need not have exactly that time, nor be a directive, so both are
    // checked here.
    auto matches = [&] {
        return log[size_t(i)].LogTime == fresh[size_t(j)].LogTime && isDirective(fresh[size_t(j)]);
    };
    bool matched = matches();
    // Each round moves i on to a later directive of the playing log and looks up its time in the
    // new one. With playing directives at 14:00 and 14:30, and a new log with a directive at 14:30
    // alone, the first try fails and the second matches. The loop gives up when either search
    // finds nothing.
    while (!matched) {
        if (!genLog_.fFindItemTypes(log, formats::litBit(formats::litDirective), i, 0, i)) {
            SpliceLogLine(kNoDirective);
            break;
        }
        timeText = formats::hhmmDisplay(log[size_t(i)].LogTime);
        if (!genLog_.fFindTime(fresh, formats::hhmmToSecs(log[size_t(i)].LogTime), j)) {
            SpliceLogLine(kNoTimes + timeText);
            break;
        }
        matched = matches();
    }
    if (!matched) {
        SpliceLogLine(QStringLiteral("Unable to find matching directives for log splice."));
        SpliceLogLine(QStringLiteral("Unable to splice log."));
        if (notify)
            PostSpliceNotify(TLogSpliceNotify::lsFailure, prefix_ + "Unable to splice log.", timeText);
        return;
    }

    SpliceLogLine("Matching directives found, splicing from " + timeText);
    // Copies the new log from j onward over the playing log from i onward; records before i stay.
    // With i = 40, j = 30 and 100 playing records, a new log of 120 puts 90 records at 40 to 129,
    // so the log grows by 30.
    size_t to = size_t(i);
    for (size_t from = size_t(j); from < fresh.size(); ++from, ++to) {
        if (to >= log.size())
            log.push_back(fresh[from]);
        else
            log[to] = fresh[from];
    }
    verbose("Spliced Log Record Count (Pre-Resize): " + QString::number(log.size()));
    // Cuts off what is left of the old log when the new one is shorter. In the same case with 80
    // new records, 50 land at 40 to 89, and the old records 90 to 99 are dropped here.
    log.resize(to);
    verbose("Spliced Log Record Count(Post-Resize): " + QString::number(log.size()));
    const QString done = QStringLiteral("Log splice completed successfully.");
    SpliceLogLine(done);
    if (notify)
        PostSpliceNotify(TLogSpliceNotify::lsSpliced, prefix_ + done, timeText);
}

// Claims the waiting snapshot under the request lock, writes it under the work lock, then clears
// busy_. The two locks are not held together here.
void TcvLogSpliceThread::SaveLogSnapshot() {
    TRiboLogArray log;
    TDateTime logDate = 0;
    {
        std::lock_guard lock(requestMutex_);
        if (busy_ || !snapshot_.pending)
            return;
        busy_ = true;
        snapshot_.pending = false;
        log = std::move(snapshot_.log);
        snapshot_.log.assign(1, TRiboLogRec{});
        logDate = snapshot_.logDate;
    }
    {
        std::lock_guard work(workMutex_);
        if (!dm_ || !dm_->Active()) {
            SpliceLogLine(QStringLiteral("Unable to save log snapshot.  Database is not active."));
        } else {
            database::TDbTable& t = dm_->nxTblLogData;
            const TDateTime day = wholeDay(logDate);
            t.Refresh();
            // The key is the log's day and DataType 1, so a day has one snapshot row: an existing
            // one is edited, otherwise one is inserted.
            bool stored = t.FindKey({day, 1}) ? t.Edit() : t.Insert();
            if (stored) {
                t.SetFieldValue(QStringLiteral("DataType"), 1);
                // LoadLogSnapShot compares this time with the log file's date to decide whether a
                // splice is needed.
                t.SetDateTime(QStringLiteral("ActTime"), platform::Now());
                t.SetDateTime(QStringLiteral("LogDate"), day);
                // Stored in the binary form and uncompressed, unlike the text copies in the splice
                // rows.
                t.SetFieldValue(QStringLiteral("Data01"), binaryLog(log));
                stored = t.Post();
            }
            if (stored) {
                SpliceLogLine("Log snapshot complete. [" + dayText(logDate) + "]");
            } else {
                // The edit is dropped and the loop goes on: the next snapshot is tried afresh.
                const QString text = "Unable to save log snapshot. " + t.LastError().text;
                t.Cancel();
                SpliceLogLine(text);
                PostSpliceNotify(TLogSpliceNotify::lsFailure, prefix_ + text, {});
            }
        }
    }
    std::lock_guard lock(requestMutex_);
    busy_ = false;
}

void TcvLogSpliceThread::DoDataMaintenance() {
    // Called with the work lock held.
    if (!dm_ || !dm_->Active()) {
        SpliceLogLine(QStringLiteral("Database maintenance not performed - table not open."));
        return;
    }
    {
        std::lock_guard lock(requestMutex_);
        // Splice and snapshot requests are refused until the cleanup ends.
        busy_ = true;
    }
    database::TDbTable& t = dm_->nxTblLogData;
    // Whole days on both sides: if today is 46000 and the limit 30, the cut-off is 45970; a row
    // written on day 45970 stays and one from 45969 goes. The age is that of the row's ActTime,
    // not of its LogDate, and applies to both kinds of row.
    const TDateTime cutOff = wholeDay(platform::Now()) - maxStorageDays_;
    int removed = 0;
    bool ok = t.Refresh();
    if (ok) {
        // The IDs are gathered first because deleting while walking by row number would shift the
        // rows still to be read.
        std::vector<int> old;
        for (int row = t.RecordCount() - 1; row >= 0; --row)
            if (wholeDay(asDateTime(t.RowValue(row, QStringLiteral("ActTime")))) < cutOff)
                old.push_back(t.RowValue(row, QStringLiteral("ID")).toInt());
        for (int id : old) {
            if (!t.Locate(QStringLiteral("ID"), id) || !t.Delete()) {
                // The first failure ends the run. Rows already deleted stay deleted and are
                // counted, and the others wait for the next maintenance.
                ok = false;
                break;
            }
            ++removed;
        }
    }
    if (!ok)
        SpliceLogLine("Error Class: TDbError Message: " + t.LastError().text);
    if (removed > 0)
        SpliceLogLine("Data maintentance complete. " + QString::number(removed) +
                      " records removed from table.");
    else if (ok)
        verbose(QStringLiteral("Data maintenance: no records to remove."));
    std::lock_guard lock(requestMutex_);
    busy_ = false;
}

// Restores the day's snapshot into log and, if the file on disk is as new or newer, splices the
// file in. False means that no usable snapshot was found and log is untouched. True means that log
// holds the snapshot, whether or not a splice was needed or succeeded. The work lock is held
// throughout, so the thread's own work waits.
bool TcvLogSpliceThread::LoadLogSnapShot(const QString& sourceLogFile, TRiboLogArray& log, TDateTime fileDate,
                                         TDateTime logDate) {
    std::lock_guard work(workMutex_);
    // A session of the caller's own: the thread's connection belongs to the thread.
    std::unique_ptr<TDMcvLogSplice> dm;
    if (ServerEngine) {
        dm = std::make_unique<TDMcvLogSplice>(ServerEngine, AliasName, AliasPath);
        if (!dm->Open())
            dm.reset();
    }
    if (!dm) {
        SpliceLogLine(kNoSnapshotTable);
        return false;
    }
    database::TDbTable& t = dm->nxTblLogData;
    if (!t.FindKey({wholeDay(logDate), 1})) {
        verbose("Log snapshot data not found for log date " + dayText(logDate));
        return false;
    }
    const QByteArray data = t.AsBytes(QStringLiteral("Data01"));
    if (data.isEmpty()) {
        SpliceLogLine("Log snapshot for " + dayText(logDate) +
                      " has no data (null BLOB). LoadSnapShot failed.");
        return false;
    }
    // Data too short to hold the count is treated as a count of 0 and refused below.
    const qint64 count = data.size() >= 4 ? formats::getLE<std::int32_t>(data.constData()) : 0;
    // The count comes from stored bytes, so it is checked against the real size before any record
    // is read. The sum is done in 64 bits, where a huge count cannot overflow; a negative one
    // fails the first test.
    if (count < 1 || 4 + qint64(TRiboLogRec::Size) * count > data.size()) {
        SpliceLogLine("Log snapshot for " + dayText(logDate) + " is not valid.");
        return false;
    }
    log.resize(size_t(count));
    for (qint64 k = 0; k < count; ++k)
        log[size_t(k)].readFrom(data.constData() + 4 + TRiboLogRec::Size * k);
    SpliceLogLine(QStringLiteral("Log snapshot data loaded from database."));

    const TDateTime stored = t.AsDateTime(QStringLiteral("ActTime"));
    // A snapshot newer than the file already reflects it. Equal times go on to the splice.
    if (stored > fileDate) {
        SpliceLogLine("Log snapshot date (" + platform::DateTimeToStr(stored) +
                      ") is more recent than source log (" + platform::DateTimeToStr(fileDate) +
                      "), no further action required.");
        return true;
    }
    SpliceLogLine("Log snapshot date in DB (" + platform::DateTimeToStr(stored) +
                  " is older than source log on disk (" + platform::DateTimeToStr(fileDate) +
                  "), log splice required.");
    // Seconds are dropped, so at 14:37:50 the search is for 14 * 3600 + 37 * 60 = 52620. If that
    // finds nothing, a directive is sought from the end of the log.
    const platform::TimeParts now = platform::DecodeTime(platform::Now());
    int index = -1;
    if (!genLog_.fFindTime(log, now.hour * 3600 + now.minute * 60, index))
        genLog_.fFindItemTypes(log, formats::litBit(formats::litDirective), int(log.size()) - 1, 1, index);
    if (index < 0) {
        SpliceLogLine(
            QStringLiteral("Could not find a splice point for restored snapshot, log splice aborted."));
        // Still true: the snapshot was loaded and is used as it is.
        return true;
    }
    {
        std::lock_guard lock(requestMutex_);
        busy_ = true;
    }
    // No notices are posted, as the caller gets the result directly in log. The caller's own
    // session is passed because dm_ belongs to the thread.
    PerformSplice(dm.get(), log, sourceLogFile, false, index, logDate);
    std::lock_guard lock(requestMutex_);
    busy_ = false;
    return true;
}

} // namespace automation
