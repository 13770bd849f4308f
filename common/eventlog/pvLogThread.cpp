/*
 * Stamped lines from any thread wait in a mutex-guarded queue, and the writer takes them out and
 * appends them to the log in passes of at most ten. The log is opened and closed in each pass, so
 * deleting old daily files or trimming the single one can run between passes on the same thread.
 * Other threads reach the queue through an atomic pointer, published by start() and withdrawn by
 * finish(), while State owns the object. The writer's own messages take the same queue. start()
 * must come before the first pass and finish() after the last.
 */
#include "common/eventlog/pvLogThread.h"

#include "platform/clock.h"
#include "platform/datetime.h"
#include "platform/files.h"
#include "platform/textcodec.h"

#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <sys/syscall.h>
#include <unistd.h>

namespace eventlog {

using platform::Date;
using platform::DatePart;
using platform::Now;

namespace {

constexpr int kLinesPerPass = 10;
// Failed passes in a row after which the final drain gives the remaining lines up.
constexpr int kDrainAttempts = 5;
constexpr int kDefaultMaxLogSizeK = 100;
constexpr int kDefaultDays = 10;
constexpr int kDefaultInterval = 10;
const char* const kDefaultSingleName = "pvThreadLog.txt";

void sleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

qint64 sizeOf(const QString& name) {
    QFileInfo fi(name);
    return fi.exists() ? fi.size() : 0;
}

// rename(2) replaces an existing target, where QFile::rename refuses. The restore step of
// trimSingleFile relies on this, as a new file may already stand under the original name.
bool renameFile(const QString& from, const QString& to) {
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// The name with its extension (the part from the last dot of the last component) changed.
QString changeFileExt(const QString& name, const QString& ext) {
    // The slash position guards against dots in folder names: "/logs.d/events" has its last dot
    // before the slash and becomes "/logs.d/events.BK1", while "pvThreadLog.txt" becomes
    // "pvThreadLog.BK1".
    int slash = name.lastIndexOf('/');
    int dot = name.lastIndexOf('.');
    return (dot > slash ? name.left(dot) : name) + ext;
}

QByteArray withoutLineEnd(QByteArray line) {
    if (line.endsWith('\n'))
        line.chop(1);
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

QString twoDigits(int v) {
    return QString::asprintf("%2.2d", v);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TLogQueue

TLogQueue::TLogQueue() = default;

QString TLogQueue::Stamp(double now) {
    platform::DateParts d = platform::DecodeDate(now);
    platform::TimeParts t = platform::DecodeTime(now);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d ", d.year, d.month, d.day, t.hour,
                  t.minute, t.second, t.msec);
    return QString::fromLatin1(buf);
}

void TLogQueue::PushToQueue(const QString& text) {
    {
        // The stamp is taken under the lock, so that the lines stand in the order of their stamps.
        std::lock_guard lock(mutex_);
        lines_.append(Stamp(Now()) + text);
    }
    event_.set();
}

bool TLogQueue::PopFromQueue(QString& text) {
    std::lock_guard lock(mutex_);
    if (lines_.isEmpty()) {
        text.clear();
        return false;
    }
    text = lines_.takeFirst();
    return true;
}

int TLogQueue::GetLogQueueCount() const {
    std::lock_guard lock(mutex_);
    return int(lines_.size());
}

void TLogQueue::WaitForItem() {
    // The time limit matters because neither Terminate() nor pMaintainLogSize() signals this
    // event; the writer notices them when the wait runs out.
    event_.wait(100);
}

// ---------------------------------------------------------------------------------------------
// TpvLogThread

struct TpvLogThread::State {
    std::unique_ptr<TLogQueue> queue; // lives until the writer is destroyed
    bool started = false;
    bool maintenanceInProgress = false; // while set, nothing is written
    bool readySignalled = false;
    std::atomic<bool> maintenanceRequested{false};
    int failCount = 0;
    double lastUptimeDay = 0;
    double startTime = 0;
    double periodStart = 0;
};

TpvLogThread::TpvLogThread() : state_(std::make_unique<State>()) {
    double now = Now();
    state_->startTime = now;
    state_->lastUptimeDay = now;
}

TpvLogThread::~TpvLogThread() {
    // The order matters: the loop ends on the terminated flag, so joining first would wait
    // forever. The join is needed because destroying a joinable std::thread ends the program.
    Terminate();
    WaitFor();
}

void TpvLogThread::SetDailyLogMaxDays(int days) {
    dailyLogMaxDays_ = (days >= 1 && days <= 62) ? days : kDefaultDays;
}

void TpvLogThread::SetAutoLogMaintenanceInterval(int minutes) {
    // 1439 minutes is 23:59, the longest interval that still splits into an hour and a minute of
    // one day; 1440 is not clamped but falls back to 10.
    autoLogMaintenanceInterval_ = (minutes >= 1 && minutes <= 1439) ? minutes : kDefaultInterval;
}

void TpvLogThread::Resume() {
    if (state_->started)
        return;
    state_->started = true;
    thread_ = std::thread([this] { Execute(); });
}

void TpvLogThread::Terminate() {
    terminated_.store(true);
}

void TpvLogThread::WaitFor() {
    if (thread_.joinable())
        thread_.join();
}

void TpvLogThread::PushLine(const QString& text) {
    // The acquire load pairs with the release store in start(), so a caller that sees the pointer
    // also sees a finished queue. A pointer loaded just before finish() withdraws it stays valid,
    // since State keeps the object.
    if (TLogQueue* q = queue_.load(std::memory_order_acquire))
        q->PushToQueue(text);
}

int TpvLogThread::GetQueueItemCount() const {
    TLogQueue* q = queue_.load(std::memory_order_acquire);
    return q ? q->GetLogQueueCount() : -1;
}

void TpvLogThread::push(const QString& text) {
    // Goes through the owned pointer, not the published one, so messages raised during the second
    // drain, when queue_ is already null, are still queued.
    if (state_->queue)
        state_->queue->PushToQueue(text);
}

// With the name settings empty, 5 March 2024 gives "20240305_EventLog.TXT" in the program folder.
// Writing and deleting both build names here, so files written under other settings are not found
// by maintenance.
QString TpvLogThread::GetDailyLogFileName(double date) const {
    QString folder = LogFolder.isEmpty() ? platform::programFolder() : platform::withTrailingSlash(LogFolder);
    QString suffix = LogFileSuffix.isEmpty() ? QStringLiteral("_EventLog") : LogFileSuffix;
    QString ext = LogFileExt.isEmpty() ? QStringLiteral("TXT") : LogFileExt;
    platform::DateParts d = platform::DecodeDate(date);
    return folder + QString::asprintf("%04d%02d%02d", d.year, d.month, d.day) + suffix + '.' + ext;
}

qint64 TpvLogThread::fGetLogFileSize() const {
    if (DailyLog)
        return sizeOf(GetDailyLogFileName(Date()));
    return sizeOf(SingleLogFileName.isEmpty() ? QString::fromLatin1(kDefaultSingleName) : SingleLogFileName);
}

double TpvLogThread::GetThreadUptime() const {
    return Now() - state_->startTime;
}

void TpvLogThread::pMaintainLogSize() {
    state_->maintenanceRequested.store(true);
}

// Each report is itself a line in the queue that cannot be written yet, so thinning them out slows
// the growth of the queue in a long outage. Counts 2 to 9 are silent, 20 is reported, 150 is not
// and 200 is.
bool TpvLogThread::OpenFailureReported(int count) {
    if (count == 1)
        return true;
    if (count >= 10 && count <= 100)
        return count % 10 == 0;
    if (count > 100 && count < 1000)
        return count % 100 == 0;
    return count >= 1000 && count % 1000 == 0;
}

// ---------------------------------------------------------------------------------------------
// The thread

void TpvLogThread::Execute() {
    State& s = *state_;
    bool everSignalled = false;
    try {
        start();
        bool linesLeft = false;
        while (!terminated_.load()) {
            if (!s.readySignalled) {
                s.readySignalled = true;
                everSignalled = true;
                if (ReadyEvent)
                    ReadyEvent->set();
            }
            if (DatePart(s.lastUptimeDay) != Date())
                pDoUptimeUpdate();
            // A burst drains pass after pass; the wait comes when the queue is empty or a pass
            // failed (so that a file that cannot be opened is not retried in a busy loop).
            if (!linesLeft)
                s.queue->WaitForItem();
            bool ok = HandleLogItem();
            linesLeft = ok && s.queue->GetLogQueueCount() > 0;
            // The exchange reads and clears the request in one step, so one that arrives while
            // maintenance runs stays set for the next turn.
            if (!s.maintenanceInProgress && s.maintenanceRequested.exchange(false))
                pDoLogMaint();
            if (AutoLogMaintenance) {
                // Times are doubles counted in days, so 90 minutes becomes EncodeTime(1, 30, 0,
                // 0), or 0.0625 of a day.
                double period = platform::EncodeTime(autoLogMaintenanceInterval_ / 60,
                                                     autoLogMaintenanceInterval_ % 60, 0, 0);
                if (Now() > s.periodStart + period) {
                    if (ThreadMessages.load())
                        push(prefix_ + "Automatic maintenance signaled.");
                    s.periodStart = Now();
                    pDoLogMaint();
                }
            }
        }
        finish();
    } catch (...) {
        // Nothing leaves the thread.
        s.maintenanceInProgress = false;
    }
    // A creator waiting for the ready event is let go even when the loop never ran (terminated
    // before it began, or a failure at the start).
    if (!everSignalled && ReadyEvent)
        ReadyEvent->set();
    // Repeats the withdrawal from finish() for the case where an exception skipped it.
    queue_.store(nullptr, std::memory_order_release);
}

void TpvLogThread::BeginWithoutThread() {
    if (state_->started)
        return;
    state_->started = true;
    start();
}

void TpvLogThread::EndWithoutThread() {
    if (state_->queue && !thread_.joinable())
        finish();
}

void TpvLogThread::start() {
    State& s = *state_;
    if (MaxLogSizeK == 0)
        MaxLogSizeK = kDefaultMaxLogSizeK;
    if (dailyLogMaxDays_ == 0)
        dailyLogMaxDays_ = kDefaultDays;
    if (autoLogMaintenanceInterval_ == 0)
        autoLogMaintenanceInterval_ = kDefaultInterval;
    s.periodStart = Now();

    s.queue = std::make_unique<TLogQueue>();
    // The prefix carries the kernel's thread id, so it must be built here on the running thread
    // and not in the constructor.
    prefix_ = QStringLiteral("[TpvLogThread: ") + QString::number(long(::syscall(SYS_gettid))) +
              QStringLiteral("] ");
    // Published before the start lines are pushed, so a line from another thread may stand ahead
    // of "Started."
    queue_.store(s.queue.get(), std::memory_order_release);

    if (ThreadMessages.load()) {
        push(prefix_ +
             (StartVersion.isEmpty() ? QStringLiteral("Started.") : "Started. Version: " + StartVersion));
        if (DailyLog) {
            push(prefix_ + "Daily log file enabled.");
            push(prefix_ + "Daily log count: " + QString::number(dailyLogMaxDays_));
        } else {
            push(prefix_ + "Single log file enabled.");
        }
        if (AutoLogMaintenance) {
            push(prefix_ + "Automatic log maintenance enabled.");
            push(prefix_ + "Log maintenance interval: " + twoDigits(autoLogMaintenanceInterval_ / 60) + ":" +
                 twoDigits(autoLogMaintenanceInterval_ % 60) + ":00");
        } else {
            push(prefix_ + "Automatic log maintenance disabled.");
        }
    }
    // The write pass uses this name as it is, so the default has to be in place before the first
    // pass.
    if (SingleLogFileName.isEmpty())
        SingleLogFileName = QString::fromLatin1(kDefaultSingleName);
}

void TpvLogThread::finish() {
    State& s = *state_;
    // The closing lines are queued ahead of the drain so that it covers them too; the pending
    // count therefore includes the up-time line.
    pDoUptimeUpdate();
    if (ThreadMessages.load()) {
        int pending = s.queue->GetLogQueueCount();
        push(prefix_ + "Terminating. " + QString::number(pending) +
             " item(s) in queue, Size: " + QString::number(fGetLogFileSize()));
    }
    // Maintenance runs on this thread, so none is in progress here.
    auto drain = [&] {
        int failures = 0;
        // Five failures in a row end the drain after four waits of 100 ms, so a log that cannot be
        // opened adds about 0.4 s of waiting to each drain. A pass that works starts the count
        // over.
        while (s.queue->GetLogQueueCount() > 0 && failures < kDrainAttempts) {
            if (HandleLogItem()) {
                failures = 0;
            } else if (++failures < kDrainAttempts) {
                sleepMs(100);
            }
        }
    };
    drain();
    // From here on pushes are not taken; the lines that came in while the queue was still
    // published are written by the second drain.
    queue_.store(nullptr, std::memory_order_release);
    drain();
    s.readySignalled = false;
}

// ---------------------------------------------------------------------------------------------
// Write pass

bool TpvLogThread::HandleLogItem() {
    State& s = *state_;
    if (s.maintenanceInProgress || !s.queue)
        return true;
    const int count = s.queue->GetLogQueueCount();
    if (count <= 0)
        return true;
    // The file follows the day of writing, not the stamp: a line pushed just before midnight can
    // land in the next day's file.
    const QString name = DailyLog ? GetDailyLogFileName(Date()) : SingleLogFileName;

    QFile file(name);
    // Checked before the open, which creates the file. On a new day this queues an up-time line
    // while the day's file is still missing, also for callers that run passes without the loop.
    if (!QFileInfo::exists(name) && DatePart(s.lastUptimeDay) != Date())
        pDoUptimeUpdate();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        ++s.failCount;
        if (OpenFailureReported(s.failCount))
            push(prefix_ + "Unable to open log file " + name + " for write. (" +
                 QString::number(s.failCount) + ")");
        return false;
    }
    if (s.failCount > 0) {
        push(prefix_ + "Last write error count: " + QString::number(s.failCount));
        s.failCount = 0;
    }

    bool ok = true;
    // count was taken before the open, so a line pushed since then, such as the error count above,
    // waits its turn: with 3 lines counted, the fourth stays for the next pass.
    const int n = count < kLinesPerPass ? count : kLinesPerPass;
    QString line;
    for (int i = 0; i < n && s.queue->PopFromQueue(line); ++i) {
        QByteArray bytes = platform::toStationText(line);
        bytes += "\r\n";
        if (file.write(bytes) != bytes.size()) {
            ok = false;
            push(prefix_ + "Unable to write queue item to disk.");
        }
    }
    file.close();
    return ok;
}

// ---------------------------------------------------------------------------------------------
// Up time and maintenance

void TpvLogThread::pDoUptimeUpdate() {
    State& s = *state_;
    double up = GetThreadUptime();
    // Whole days and the rest are shown apart: an up time of 2.25 gives 2 day(s) and 06:00:00.
    double days = std::trunc(up);
    push(prefix_ + "Up time: " + QString::number(qint64(days)) + " day(s), " +
         platform::FormatDateTime("hh:mm:ss", up - days) + " (" +
         platform::FormatDateTime("ddddd tt", s.startTime) + ").");
    s.lastUptimeDay = Now();
}

bool TpvLogThread::pvCreateTFile(const QString& fileName) {
    QFile f(fileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        push("Unable to initialize file " + fileName + " [pvCreateTFile]");
        return false;
    }
    f.close();
    // close() returns nothing, so a failure has to be read from error().
    if (f.error() != QFileDevice::NoError) {
        push("Unable to close file " + fileName + " [pvCreateTFile]");
        return false;
    }
    return true;
}

void TpvLogThread::pDoLogMaint() {
    State& s = *state_;
    if (!s.queue)
        return;
    if (DailyLog) {
        const double today = Date();
        // With n = 10 on the 30th, k runs from 10 to 19 and names the files of the 20th back to
        // the 11th; those of the 21st to the 30th are kept.
        const int n = dailyLogMaxDays_ > 0 ? dailyLogMaxDays_ : kDefaultDays;
        int deleted = 0;
        // Days today - n back to today - 2n + 1; older files are not looked at.
        for (int k = n; k <= 2 * n - 1; ++k) {
            const QString name = GetDailyLogFileName(today - k);
            if (!QFileInfo::exists(name))
                continue;
            if (QFile::remove(name)) {
                ++deleted;
                push(prefix_ + "Log file maintenance: " + "Deleted file " + name);
            } else {
                push(prefix_ + "Log file maintenance: " + "Unable to delete file " + name);
            }
        }
        if (deleted > 0)
            push(prefix_ + "Log file maintenance: " + "Deleted " + QString::number(deleted) + " file(s).");
        return;
    }

    const QString name =
        SingleLogFileName.isEmpty() ? QString::fromLatin1(kDefaultSingleName) : SingleLogFileName;
    const qint64 size = sizeOf(name);
    // A K is 1000 bytes here, so the default of 100 allows 100000 bytes. The cast comes before the
    // product so that a large setting does not overflow int.
    const qint64 limit = qint64(MaxLogSizeK) * 1000;
    if (size <= limit) {
        push(prefix_ + "Log file maximum size: " + QString::number(limit) +
             " Current Size: " + QString::number(size));
        return;
    }
    // Makes HandleLogItem() return early, so a pass run from OnTrimStarted cannot write to the
    // file about to be renamed. Lines pushed meanwhile wait in the queue.
    s.maintenanceInProgress = true;
    push(prefix_ + "Log file maintenance started. [" + QString::number(size) + "]");
    sleepMs(200);
    if (OnTrimStarted)
        OnTrimStarted();
    trimSingleFile(name, size, limit);
    s.maintenanceInProgress = false;
}

// Keeps the newest lines of the single file: the oldest lines are dropped until their text adds
// up to size - limit / 2; every failure leaves the file as it was.
void TpvLogThread::trimSingleFile(const QString& name, qint64 size, qint64 limit) {
    const QString backup = changeFileExt(name, ".BK1");
    if (QFileInfo::exists(backup) && !QFile::remove(backup))
        return;
    if (!renameFile(name, backup)) {
        push(prefix_ + "Rename of original file to backup file failed.");
        return;
    }
    auto restore = [&] {
        if (renameFile(backup, name))
            push(prefix_ + "Rename of backup file to original name.");
        else
            push(prefix_ + "Rename of backup file to original file failed.");
    };
    if (!pvCreateTFile(name)) {
        restore();
        return;
    }
    QFile out(name);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Append)) {
        push("Unable to open " + name + " for write. [TpvLogThread.pDoLogMaint]");
        restore();
        return;
    }
    QFile in(backup);
    if (!in.open(QIODevice::ReadOnly)) {
        push("Unable to open " + backup + " for read. [TpvLogThread.pDoLogMaint]");
        out.close();
        restore();
        return;
    }

    bool failed = false;
    auto readLine = [&](QByteArray& line) {
        line = in.readLine();
        // A blank line still carries its line feed and is not empty here, so an empty result
        // counts as a failure only when the device reports an error.
        if (line.isEmpty() && in.error() != QFileDevice::NoError) {
            push("Unable to read data from " + backup + " [TpvLogThread.pDoLogMaint]");
            failed = true;
            return false;
        }
        line = withoutLineEnd(line);
        return true;
    };
    // For a size of 120000 and a limit of 100000 this is 70000. Line ends are not counted, so with
    // lines of 100 bytes plus CR LF, 700 lines or 71400 bytes go and 48600 stay. Aiming at half
    // the limit leaves room before the next trim.
    const qint64 dropUpTo = size - limit / 2;
    qint64 dropped = 0;
    QByteArray line;
    // readLine stands last in the condition, so the loop stops without taking the first line that
    // is to be kept.
    while (!failed && dropped < dropUpTo && !in.atEnd() && readLine(line))
        dropped += line.size();
    while (!failed && !in.atEnd() && readLine(line)) {
        line += "\r\n";
        if (out.write(line) != line.size()) {
            push("Unable to read write data to " + name + " [TpvLogThread.pDoLogMaint]");
            failed = true;
        }
    }
    in.close();
    // The output is buffered, so a full disk may show up first at this flush; it has to be checked
    // before the backup is deleted.
    if (!out.flush()) {
        push("Unable to close file " + name + " [TpvLogThread.pDoLogMaint]");
        failed = true;
    }
    out.close();
    if (failed) {
        // A copy cut short would lose the newest lines: the untrimmed file comes back.
        restore();
        return;
    }
    if (QFile::remove(backup))
        push(prefix_ + "Log file maintenance complete. [" + QString::number(sizeOf(name)) + "]");
    else
        push(prefix_ + "Unable to delete backup log file " + backup);
}

} // namespace eventlog
