/*
 * Keeps a list of pending audit records and writes each one to the audit file from a worker thread
 * once its play has ended. AddPendingRecord puts records in, UpdatePlayLength marks them ready,
 * and each pass then writes the ready ones, removes them, drops orphans and saves the rest to a
 * pending file that the next run loads. The mutex guards the list, its changed flag and the file
 * settings; audit file writes happen outside it. That works because callers only append, while
 * removal is left to the worker's passes, so an index stays good between two locks. Resume starts
 * the worker; Terminate followed by WaitFor ends it after a last write and save.
 */
#include "common/formats/pvRibo_AdtRpt_Thread.h"

#include "common/eventlog/pvAppEventLog.h"
#include "common/eventlog/pvLogThread.h"
#include "common/formats/pvRiboInventory.h"
#include "platform/clock.h"
#include "platform/files.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <unistd.h>

namespace formats {

namespace {

constexpr int pendingHeaderSize = 1024;
constexpr std::int32_t pendingVersion = 1;
// 60,000,000 ms is 16 hours 40 minutes, the time a record without a length is kept waiting for its
// end.
constexpr std::int64_t lengthlessOrphanMs = 60000000;
const QString defaultAuditFile = QStringLiteral("Adt_Rpt.adt");

// Kinds listed here get cart, description and length in their log text; for the others only time,
// kind and status are shown.
bool describesCart(int kind) {
    switch (kind) {
    case akPlayCart:
    case akDelFromQ:
    case akFillCart:
    case akRmtPlay:
    case akRmtQ:
    case akRmtHalt:
    case akEOMBegin:
    case akEOMEnd:
    case akDateErr:
        return true;
    default:
        return false;
    }
}

QString msText(std::int64_t ms) {
    return platform::FormatDateTime(QStringLiteral("hh:mm:ss.zzz"), double(ms) / platform::MSecsPerDay);
}

// Code 0 is kept for "no such channel", so the digits '0' to '3' become 1 to 4.
std::uint8_t channelCodeOf(QChar digit) {
    if (digit >= '0' && digit <= '3')
        return std::uint8_t(digit.unicode() - '0' + 1);
    return 0;
}

// One record of an audit file's bytes: its first 17 bytes and its six texts.
struct FileEntry {
    QByteArray head;
    QByteArray texts[6];
};

// The whole records of an audit file's bytes, from the given offset; a cut record at the end is
// left out.
std::vector<FileEntry> fileEntries(const QByteArray& bytes, qsizetype from = 0) {
    std::vector<FileEntry> entries;
    qsizetype pos = from;
    while (pos + 17 <= bytes.size()) {
        FileEntry e;
        // The head is skipped by its length and not searched, so a byte FF inside it does not end
        // a text.
        e.head = bytes.mid(pos, 17);
        qsizetype at = pos + 17;
        for (QByteArray& t : e.texts) {
            // Each text ends with a byte FF. If one is missing the record was cut short, and only
            // the records before it are returned.
            const qsizetype end = bytes.indexOf(char(0xFF), at);
            if (end < 0)
                return entries;
            t = bytes.mid(at, end - at);
            at = end + 1;
        }
        entries.push_back(std::move(e));
        pos = at;
    }
    return entries;
}

// Whether the audit file's record is the pending record's event (own: the pending record as the
// audit file would hold it): the fields that completing a
// record leaves as they are (its time, kind, scheduled time, the cart's first four characters,
// the relay, description, element type, channel and record number) are the same.
bool sameEvent(const FileEntry& entry, const FileEntry& own) {
    // Only ten of the 17 bytes are compared, because the later ones can change between queuing and
    // completion.
    if (entry.head.left(10) != own.head.left(10))
        return false;
    // Only four characters count, since UpdatePlayLength may have replaced the four-character cart
    // with a seven-character one before the record was written.
    if (entry.texts[0].left(4).toUpper() != own.texts[0].left(4).toUpper())
        return false;
    for (int i = 1; i < 6; ++i)
        if (entry.texts[i] != own.texts[i])
            return false;
    return true;
}

} // namespace

platform::TDateTime TWM_AuditMsgRec::QueuedTime() const {
    // Puts together the two halves into which postPlayCompleted splits the double. Copying the
    // bits keeps the value exact and avoids reading an integer through a double pointer.
    const std::uint64_t bits = (std::uint64_t(QueuedTimeHi) << 32) | QueuedTimeLo;
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

TAdtObject::TAdtObject() {
    // Equal ticks mean a play time of zero until an end is reported. AddPendingRecord replaces the
    // whole Rec, so there the ticks of the given record count.
    Rec.QueuedTick = platform::GetTickCount();
    Rec.EndTick = Rec.QueuedTick;
}

QString auditRecordDescription(const TRiboAuditRec& r) {
    QStringList parts{platform::FormatDateTime(QStringLiteral("hh:nn:ss"), r.QueuedTime)};
    if (describesCart(r.Kind))
        parts << r.cartText() << r.descText()
              << (r.Length == 0 ? QString() : TpvRiboInventory::ftarnCalcTimeStr(r.Length));
    parts << auditKindName(r.Kind) << auditStatusName(r.Status);
    return parts.join(QLatin1Char(' '));
}

TpvAuditRptThread::TpvAuditRptThread() = default;

TpvAuditRptThread::~TpvAuditRptThread() {
    // Destroying a std::thread that is still joinable ends the program, so the worker is stopped
    // and joined first. Its Close runs within that wait and saves what is pending. The destructor
    // must not run on the worker itself, which cannot join itself.
    if (thread_.joinable()) {
        Terminate();
        WaitFor();
    }
}

// The file settings are returned as copies taken under the lock, so another thread may change them
// while the worker runs.
QString TpvAuditRptThread::AuditFileName() const {
    std::lock_guard lock(mutex_);
    return auditFileName_;
}
void TpvAuditRptThread::SetAuditFileName(const QString& name) {
    std::lock_guard lock(mutex_);
    auditFileName_ = name;
}
QString TpvAuditRptThread::AuditFolder() const {
    std::lock_guard lock(mutex_);
    return auditFolder_;
}
void TpvAuditRptThread::SetAuditFolder(const QString& folder) {
    std::lock_guard lock(mutex_);
    auditFolder_ = folder;
}
QString TpvAuditRptThread::StationText() const {
    std::lock_guard lock(mutex_);
    return stationText_;
}
void TpvAuditRptThread::SetStationText(const QString& station) {
    std::lock_guard lock(mutex_);
    stationText_ = station;
}

QString TpvAuditRptThread::PendingFileName() {
    return platform::findFileNoCase(platform::programFolder(), QStringLiteral("_Pending_AR.dat"));
}

void TpvAuditRptThread::log(const QString& text) const {
    // Lines go to the component's own log thread if there is one, otherwise to the application's
    // log; with neither they are dropped.
    const QString line = prefix_ + text;
    if (LogThread)
        LogThread->PushLine(line);
    else if (eventlog::TpvLogThread* app = eventlog::appEventLog())
        app->PushLine(line);
}

void TpvAuditRptThread::logDetail(const QString& text) const {
    if (LogFlag)
        log(text);
}

void TpvAuditRptThread::Resume() {
    // A worker that has ended but was not joined still counts as started, so WaitFor must come
    // before a second Resume.
    if (thread_.joinable())
        return;
    // Must be cleared before the thread starts, or after an earlier Terminate the new worker would
    // leave its loop at once.
    terminated_ = false;
    thread_ = std::thread([this] { Execute(); });
}

void TpvAuditRptThread::Terminate() {
    // The flag is set before the wake-up, so the woken worker finds it set and does not sleep
    // through another interval. This only asks for the end; WaitFor waits for it.
    terminated_ = true;
    wake_.set();
}

void TpvAuditRptThread::WaitFor() {
    if (thread_.joinable())
        thread_.join();
}

void TpvAuditRptThread::Execute() {
    Open();
    while (!terminated_.load()) {
        wake_.wait(PassIntervalMs);
        // Checked again after the wait so that a Terminate leads straight to Close, which does the
        // last write itself.
        if (terminated_.load())
            break;
        Pass();
    }
    Close();
}

// Runs on the worker, since gettid returns the id of the calling thread. The order matters: the
// file name gets its default before dropRecordsAlreadyWritten looks for that file, and the pending
// file is loaded before the check has anything to compare.
void TpvAuditRptThread::Open() {
    threadId_ = std::uint32_t(::gettid());
    prefix_ = QStringLiteral("[TpvAuditRptThread: %1] ").arg(threadId_);
    logDetail(QStringLiteral("Starting."));
    logDetail(QStringLiteral("Audit file: ") + AuditFileName());
    logDetail(QStringLiteral("File path: ") + AuditFolder());
    logDetail(QStringLiteral("Station number: ") + StationText());
    if (AuditFileName().isEmpty()) {
        SetAuditFileName(defaultAuditFile);
        log(QStringLiteral("Audit File changed to: ") + defaultAuditFile);
    }
    if (OrphanInterval <= 0)
        OrphanInterval = 30;
    lastOrphanCheck_ = platform::GetTickCount();
    log(QStringLiteral("List orphan maintenance interval: %1 seconds.").arg(OrphanInterval));
    loadPendingFile();
    dropRecordsAlreadyWritten();
    // Signalled last, so whoever waits for it finds the records of the earlier run already in the
    // list.
    if (ReadyEvent)
        ReadyEvent->set();
}

// Writing comes before orphan removal, and saving comes last so that the pending file shows the
// result of the whole pass, along with records added or updated since the previous one.
void TpvAuditRptThread::Pass() {
    if (PendingCount() > 0) {
        writeCompleteRecords();
        removeWrittenRecords();
    }
    const std::uint32_t now = platform::GetTickCount();
    // The interval is in seconds and the ticks in milliseconds: 30 becomes 30,000. Widening before
    // the multiplication keeps large intervals from overflowing.
    if (PendingCount() > 0 &&
        std::int64_t(platform::tickDiff(lastOrphanCheck_, now)) >= std::int64_t(OrphanInterval) * 1000) {
        lastOrphanCheck_ = now;
        removeOrphans();
    }
    persistIfChanged();
}

// Gives ready records a last chance to be written; those still waiting for their end, or whose
// write failed, go to the pending file for the next run.
void TpvAuditRptThread::Close() {
    writeCompleteRecords();
    removeWrittenRecords();
    std::vector<TAdtObject> left = PendingRecords();
    log(QStringLiteral("Pending audit records: %1").arg(left.size()));
    const QString file = PendingFileName();
    if (left.empty()) {
        // A file left behind would bring back records at the next start that are already dealt
        // with.
        if (QFileInfo::exists(file)) {
            if (QFile::remove(file))
                log(QStringLiteral("Pending audit record file ") + file + QStringLiteral(" deleted."));
            else
                log(QStringLiteral("Delete of pending audit record file ") + file +
                    QStringLiteral(" failed."));
        }
    } else {
        for (const TAdtObject& o : left)
            log(QStringLiteral("Pending record: ") + auditRecordDescription(o.Rec));
        savePendingFile(true);
    }
    std::lock_guard lock(mutex_);
    changed_ = false;
}

bool TpvAuditRptThread::AddPendingRecord(const TPendingAuditRec& record) {
    TAdtObject o;
    o.Rec = record.Rec;
    o.Ready = record.Ready;
    o.Written = record.Written;
    o.Cart = o.Rec.cartText();
    std::size_t index;
    {
        std::lock_guard lock(mutex_);
        // The worker is not woken; the record is first saved to disk by the next pass, so it
        // exists only in memory until then.
        list_.push_back(std::move(o));
        index = list_.size() - 1;
        changed_ = true;
    }
    logDetail(QStringLiteral("Audit record added at index %1").arg(index));
    return true;
}

bool TpvAuditRptThread::AddPendingRecord(const QByteArray& record) {
    TPendingAuditRec r;
    if (!TPendingAuditRec::fromBytes(record.constData(), int(record.size()), r)) {
        log(QStringLiteral("Unable to add pending audit record to queue."));
        return false;
    }
    return AddPendingRecord(r);
}

// Reports an event of a playing cart. Codes 0 to 6 and 8 end the play, and value is then the end
// tick; code 7 only announces a length, and value is then in milliseconds. Other codes change
// nothing. Any skip other than 0 makes the call do nothing.
void TpvAuditRptThread::UpdatePlayLength(const QString& cart, QChar channel, int code, int skip,
                                         std::uint32_t value) {
    if (skip != 0)
        return;
    const std::uint8_t chan = channelCodeOf(channel);
    const QString key = cart.left(4);
    // Lines are collected under the lock and logged after it is released, so that logging does not
    // hold up other users of the list.
    QStringList lines;
    {
        std::lock_guard lock(mutex_);
        auto matches = [&](const TAdtObject& o) {
            // The record's cart must equal the four-character key, not merely begin with it.
            // Records already ended are passed over, so a cart queued twice on one channel has its
            // ends assigned in list order.
            return o.Rec.Active && !o.Ready && !o.Written && o.Rec.channelCode() == chan &&
                   o.Rec.cartText().left(8).compare(key, Qt::CaseInsensitive) == 0;
        };
        std::size_t i = 0;
        while (i < list_.size() && !matches(list_[i]))
            ++i;
        // A record of an earlier run whose end never came (the program or the engine was
        // stopped while the cart played) gives way to a play of the same cart started since:
        // the end belongs to the newer play, which would otherwise never be audited.
        if (i < list_.size() && list_[i].FromEarlierRun) {
            for (std::size_t j = i + 1; j < list_.size(); ++j)
                if (matches(list_[j]) && !list_[j].FromEarlierRun) {
                    i = j;
                    break;
                }
        }
        if (i == list_.size()) {
            lines << QStringLiteral("Cart number ") + cart +
                         QStringLiteral(" not found in Pending Audit items.");
        } else {
            TAdtObject& o = list_[i];
            TRiboAuditRec& r = o.Rec;
            if ((code >= 0 && code < 7) || code == 8) {
                r.EndTick = value;
                // A seven-character cart names the cut that played: "1234/07" gives Code 7 from
                // the last two characters. Text that is no number gives 0.
                if (cart.size() == 7) {
                    r.Code = std::uint8_t(cart.mid(5, 2).toInt());
                    r.setCart(cart);
                    o.Cart = r.cartText();
                }
                // A result that is already set is kept, so a code arriving later does not replace
                // the first reason.
                if (r.PlayResult == prPending || r.PlayResult == prNone)
                    r.PlayResult = std::uint8_t(code);
                // This is what releases the record to writeCompleteRecords and takes it out of
                // reach of removeOrphans and of later calls here.
                o.Ready = 1;
                changed_ = true;
            } else if (code == 7) {
                // Milliseconds to centiseconds, rounded down. A known length can only shrink: with
                // an old length of 3,000, a value of 25,000 sets 2,500, while 35,000 is ignored.
                // An old length of zero or less accepts any proposal.
                const std::int32_t proposed = std::int32_t(value / 10);
                const std::int32_t old = r.Length;
                if (proposed < old || old <= 0) {
                    r.Length = proposed;
                    changed_ = true;
                    if (LogFlag)
                        lines << cart + QStringLiteral(" play length updated. Old: %1 New: %2 (Centiseconds)")
                                            .arg(old)
                                            .arg(proposed);
                } else if (LogFlag) {
                    lines << cart + QStringLiteral(
                                        " play length update ignored. Old: %1 Proposed: %2 (Centiseconds)")
                                        .arg(old)
                                        .arg(proposed);
                }
            }
            if (LogFlag)
                lines << QStringLiteral("Audit record %1 updated. Cart ").arg(i) + cart;
        }
    }
    for (const QString& l : lines)
        log(l);
}

int TpvAuditRptThread::PendingCount() const {
    std::lock_guard lock(mutex_);
    return int(list_.size());
}

// Returns a copy, so the caller can log or save the records without holding the lock, but sees no
// later changes.
std::vector<TAdtObject> TpvAuditRptThread::PendingRecords() const {
    std::lock_guard lock(mutex_);
    return list_;
}

int TpvAuditRptThread::FailedWrites() const {
    return failedWrites_.load();
}
bool TpvAuditRptThread::AlternateFolderInUse() const {
    return alternateInUse_.load();
}

void TpvAuditRptThread::postPlayCompleted(const TAdtObject& obj) {
    auto rec = std::make_unique<TWM_AuditMsgRec>();
    rec->ThreadID = threadId_;
    rec->Code = 0;
    rec->RecordID = obj.Rec.RecordID;
    std::uint64_t bits;
    // The time travels as two 32-bit halves of its bits, which TWM_AuditMsgRec::QueuedTime joins
    // again.
    std::memcpy(&bits, &obj.Rec.QueuedTime, sizeof bits);
    rec->QueuedTimeLo = std::uint32_t(bits & 0xFFFFFFFFu);
    rec->QueuedTimeHi = std::uint32_t(bits >> 32);
    rec->Text = prefix_ + obj.Rec.cartText() + QStringLiteral(" : Play completed.");
    platform::postMessage(OwnerWindow.data(), platform::msg::WM_AUDITMSG, std::move(rec));
}

QString TpvAuditRptThread::auditFileNameFor(platform::TDateTime day) const {
    // The day matters only with daily names; otherwise all days share the one configured file.
    return DailyNames ? dailyAuditFileName(day, StationText()) : safeFileNamePart(AuditFileName());
}

QString TpvAuditRptThread::auditFolderPath(const QString& stored) {
    const QString dir = platform::fromStoredPath(stored);
    // An empty setting stands for the program folder.
    return dir.isEmpty() ? platform::programFolder() : dir;
}

void TpvAuditRptThread::writeCompleteRecords() {
    // Name and folder are taken once, so records written in one pass use the same daily name even
    // if midnight falls within it.
    const QString name = auditFileNameFor(platform::Date());
    const QString folder = AuditFolder();
    for (std::size_t i = 0;; ++i) {
        TAdtObject obj;
        {
            std::lock_guard lock(mutex_);
            if (i >= list_.size())
                break;
            const TAdtObject& o = list_[i];
            if (!(o.Rec.Active && o.Ready && !o.Written))
                continue;
            // The work goes on with a copy, so the file is written without the lock and callers
            // can add records meanwhile.
            obj = o;
        }
        TRiboAuditRec& r = obj.Rec;
        bool playedOk = false;
        if (r.Kind == akPlayCart) {
            switch (r.PlayResult) {
            case prFinished: {
                const std::int64_t actual = platform::tickDiff(r.QueuedTick, r.EndTick);
                const std::int64_t required = std::int64_t(r.Length) * 10;
                log(r.cartText() + QStringLiteral(" PLAY_FINISH Actual: ") + msText(actual) +
                    QStringLiteral(" Required: ") + msText(required));
                // A play may fall one second short and still count as complete. With a Length of
                // 3,000 the required time is 30,000 ms: 29,000 is asOk, 28,999 is asCanceled.
                if (actual < required - 1000) {
                    r.Status = asCanceled;
                } else {
                    r.Status = asOk;
                    // Only a record with an ID of 1 or more leads to a "Play completed" message,
                    // as that ID is what the message carries.
                    playedOk = r.RecordID >= 1;
                }
                break;
            }
            case prCartMissing:
                r.Status = asCartMissing;
                // The cart was missing, so the audit line must not claim any play time.
                r.Length = 0;
                break;
            case prDateConflict:
                r.Status = asDateConflict;
                break;
            case prNotCompleted4:
            case prNotCompleted5:
            case prNotCompleted6:
                r.Status = asNotCompleted;
                break;
            case prAptxNA:
                r.Status = asRecAptxNA;
                break;
            case prLengthNotice:
            case prPending:
                continue; // not written now
            default:
                break; // the status stays
            }
        }
        // Posted before the write, so the owner window hears of the play even while the audit file
        // cannot be written. The Posted flag keeps a retry from announcing it again.
        if (playedOk && !obj.Posted) {
            postPlayCompleted(obj);
            obj.Posted = true;
        }
        // The switch is made after enough failures in a row on the primary folder and then lasts:
        // nothing in the passes goes back to it.
        if (!alternateInUse_ && failedWrites_ >= MaxFailuresBeforeAlternate && !AltFolder.isEmpty()) {
            alternateInUse_ = true;
            log(QStringLiteral("Alternate file path used due to errors writing to primary path. (") +
                AltFolder + QStringLiteral(")"));
        }
        const QString path =
            platform::withTrailingSlash(auditFolderPath(alternateInUse_ ? AltFolder : folder)) + name;
        QString message;
        if (!fWriteAuditRecord(path, r, message)) {
            log(QStringLiteral("Audit data file write failed: ") + message);
            ++failedWrites_;
            std::lock_guard lock(mutex_);
            // Only Posted is carried back. The status worked out in the copy is dropped and
            // derived again from PlayResult at the retry.
            list_[i].Posted = obj.Posted;
            // Later records wait for the failed one, which keeps the audit file in list order; the
            // next pass tries again.
            break;
        }
        if (!alternateInUse_)
            failedWrites_ = 0;
        // Written set together with Active cleared is the mark that removeWrittenRecords looks
        // for.
        obj.Written = 1;
        r.Active = 0;
        {
            std::lock_guard lock(mutex_);
            // The index still names the same record, since callers only append. Nor does the copy
            // overwrite a newer change, because UpdatePlayLength leaves ready records alone.
            list_[i] = obj;
            changed_ = true;
        }
        logDetail(QStringLiteral("Audit record %1 written.").arg(i));
    }
}

void TpvAuditRptThread::removeWrittenRecords() {
    std::size_t removed = 0, left = 0;
    {
        std::lock_guard lock(mutex_);
        const std::size_t before = list_.size();
        list_.erase(std::remove_if(list_.begin(), list_.end(),
                                   [](const TAdtObject& o) { return !o.Rec.Active && o.Written; }),
                    list_.end());
        removed = before - list_.size();
        left = list_.size();
        if (removed)
            changed_ = true;
    }
    if (removed)
        log(QStringLiteral("Audit list cleanup: Deleted record count = %1, Current count = %2.")
                .arg(removed)
                .arg(left));
}

void TpvAuditRptThread::removeOrphans() {
    const std::uint32_t now = platform::GetTickCount();
    QStringList orphans;
    std::size_t left = 0;
    {
        std::lock_guard lock(mutex_);
        auto orphan = [now](const TAdtObject& o) {
            // Ready records are exempt however old they are, so a failing audit file does not cost
            // records that only wait to be written.
            if (!o.Rec.Active || o.Ready || o.Written)
                return false;
            const std::int64_t elapsed = platform::tickDiff(o.Rec.QueuedTick, now);
            const std::int64_t length = o.Rec.Length;
            // Elapsed time is in milliseconds and length in centiseconds, so 20 times the length
            // is twice the play time: a cart of 3,000 (30 seconds) is given up after more than
            // 60,000 ms.
            return length <= 0 ? elapsed >= lengthlessOrphanMs : elapsed > 20 * length;
        };
        // Descriptions are gathered before the erase, while the records still exist, and are
        // logged once the lock is released.
        for (const TAdtObject& o : list_)
            if (orphan(o))
                orphans << auditRecordDescription(o.Rec);
        list_.erase(std::remove_if(list_.begin(), list_.end(), orphan), list_.end());
        left = list_.size();
        if (!orphans.isEmpty())
            changed_ = true;
    }
    if (orphans.isEmpty())
        return;
    for (const QString& d : orphans)
        log(QStringLiteral("Orphaned audit record deleted: ") + d);
    log(QStringLiteral("Orphaned audit record cleanup: Deleted record count = %1, Current count = %2.")
            .arg(orphans.size())
            .arg(left));
}

// A record reaches the audit file before the pending file is updated. If the program stops in
// between, the next run loads a record that is already audited, and writing it again would count
// the play twice. This check finds such records before the first pass.
void TpvAuditRptThread::dropRecordsAlreadyWritten() {
    std::vector<TAdtObject> loaded = PendingRecords();
    if (std::none_of(loaded.begin(), loaded.end(),
                     [](const TAdtObject& o) { return o.Rec.Active && !o.Written; }))
        return;
    // The files a record may have gone to: the primary and the alternate folder, under today's
    // name and (with daily names) yesterday's, for a record written before midnight.
    QStringList names{auditFileNameFor(platform::Date())};
    if (DailyNames)
        names << auditFileNameFor(platform::Date() - 1);
    QStringList folders{auditFolderPath(AuditFolder())};
    if (!AltFolder.isEmpty())
        folders << auditFolderPath(AltFolder);
    std::vector<FileEntry> written;
    for (const QString& folder : folders)
        for (const QString& name : names) {
            QFile f(platform::withTrailingSlash(folder) + name);
            if (!f.open(QIODevice::ReadOnly))
                continue;
            for (FileEntry& e : fileEntries(f.readAll()))
                written.push_back(std::move(e));
        }
    if (written.empty())
        return;
    QStringList dropped;
    {
        std::lock_guard lock(mutex_);
        for (TAdtObject& o : list_) {
            if (!o.Rec.Active || o.Written)
                continue;
            // The pending record is turned into audit file bytes and split like the file itself,
            // so both sides are compared in the same form.
            const std::vector<FileEntry> own = fileEntries(auditFileBytes(o.Rec));
            if (own.size() == 1 && std::any_of(written.begin(), written.end(),
                                               [&](const FileEntry& e) { return sameEvent(e, own[0]); })) {
                // The record is only marked here; the first pass removes it and saves the
                // shortened list.
                o.Written = 1;
                o.Rec.Active = 0;
                o.Posted = true;
                changed_ = true;
                dropped << auditRecordDescription(o.Rec);
            }
        }
    }
    for (const QString& d : dropped)
        log(QStringLiteral("Pending audit record already in the audit file, not written again: ") + d);
}

void TpvAuditRptThread::loadPendingFile() {
    const QString name = PendingFileName();
    if (!QFileInfo::exists(name)) {
        log(QStringLiteral("Pending audit record file ") + name +
            QStringLiteral(" does not exist, no records to load."));
        return;
    }
    // Each refusal from here on logs its reason and leaves both the list and the file as they are.
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly)) {
        log(QStringLiteral("Pending audit records file load failed. Error: ") + f.errorString());
        return;
    }
    const qint64 size = f.size();
    // A header without any record is refused too; when the list is empty the file is deleted
    // instead of saved.
    if (size <= pendingHeaderSize) {
        log(name + QStringLiteral(" is an invalid pending audit record file."));
        return;
    }
    const QByteArray header = f.read(pendingHeaderSize);
    if (header.size() != pendingHeaderSize) {
        log(QStringLiteral("Read of ") + name + QStringLiteral(" header failed."));
        return;
    }
    std::int32_t version = 0;
    // The version is the little-endian number in the first four bytes, built byte by byte so that
    // the host's byte order does not matter.
    for (int i = 0; i < 4; ++i)
        version |= std::int32_t(std::uint8_t(header[i])) << (8 * i);
    if (version != pendingVersion) {
        log(QStringLiteral("Invalid pending audit record file version: %1").arg(version));
        return;
    }
    const qint64 count = (size - pendingHeaderSize) / PendingAuditRecordSize;
    std::vector<TAdtObject> loaded;
    for (qint64 i = 0; i < count; ++i) {
        const QByteArray entry = f.read(PendingAuditRecordSize);
        TPendingAuditRec p;
        if (!TPendingAuditRec::fromBytes(entry.constData(), int(entry.size()), p)) {
            log(QStringLiteral("Pending audit records file load failed. Error: ") +
                (f.error() != QFileDevice::NoError ? f.errorString() : QStringLiteral("short read")));
            // The records read before the short one are kept and still added to the list.
            break;
        }
        TAdtObject o;
        o.Rec = p.Rec;
        o.Ready = p.Ready;
        o.Written = p.Written;
        o.Cart = o.Rec.cartText();
        // Lets UpdatePlayLength prefer a play of the same cart started in this run.
        o.FromEarlierRun = true;
        loaded.push_back(std::move(o));
    }
    {
        std::lock_guard lock(mutex_);
        // Appended, not assigned, because callers may have added records before the worker got
        // this far.
        for (TAdtObject& o : loaded)
            list_.push_back(std::move(o));
    }
    log(QStringLiteral("Loaded pending audit records. Count: %1").arg(loaded.size()));
}

bool TpvAuditRptThread::savePendingFile(bool report) {
    const std::vector<TAdtObject> list = PendingRecords();
    const QString name = PendingFileName();
    // The header is all zero except for the version, whose low byte is enough as long as it stays
    // below 256.
    QByteArray bytes(pendingHeaderSize, '\0');
    bytes[0] = char(pendingVersion & 0xFF);
    for (const TAdtObject& o : list) {
        TPendingAuditRec p;
        p.Rec = o.Rec;
        p.Ready = o.Ready;
        p.Written = o.Written;
        bytes.append(p.toBytes());
    }
    QString error;
    // The whole file is replaced in one step, so a failure midway leaves the earlier pending file
    // readable.
    if (!platform::writeFileAtomically(name, bytes, &error)) {
        bool first;
        {
            std::lock_guard lock(mutex_);
            first = !persistFailing_;
        }
        // Reported once for a run of failures, not at every pass.
        if (report || first)
            log(QStringLiteral("Unable to create the file: ") + name + QStringLiteral(". ") + error);
        return false;
    }
    if (report)
        log(QStringLiteral("Saved pending audit records. Count: %1").arg(list.size()));
    return true;
}

void TpvAuditRptThread::persistIfChanged() {
    bool empty;
    {
        std::lock_guard lock(mutex_);
        if (!changed_)
            return;
        // Cleared before the saving starts: a record added or updated meanwhile sets it again and
        // is saved by the next pass. Clearing it afterwards would lose that change.
        changed_ = false;
        empty = list_.empty();
    }
    bool ok = true;
    if (empty) {
        const QString file = PendingFileName();
        if (QFileInfo::exists(file) && !QFile::remove(file)) {
            std::lock_guard lock(mutex_);
            if (!persistFailing_)
                log(QStringLiteral("Delete of pending audit record file ") + file +
                    QStringLiteral(" failed."));
            ok = false;
        }
    } else {
        ok = savePendingFile(false);
    }
    std::lock_guard lock(mutex_);
    if (!ok)
        changed_ = true; // tried again at the next pass
    // A success ends the run of failures, so that the next failure is logged again.
    persistFailing_ = !ok;
}

} // namespace formats
