/*
 * Turns audit records into bytes and back, and appends them to an audit file. The fixed layout of
 * toBytes and fromBytes keeps each field at a set offset, and the pending form adds two flag bytes
 * behind it. The form from auditFileBytes starts with the same 17 bytes but ends its texts with
 * 0xFF and leaves out the record ID, queue times, play result and active flag. fWriteAuditRecord
 * appends that form under a lock and tries to cut a partial record off again when writing fails.
 */
#include "common/formats/pvRiboAudit.h"

#include "common/formats/byteFields.h"
#include "platform/textcodec.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace formats {

namespace {

// Indexed by the kind number, so a name inserted in the middle would shift the names of the kinds
// after it.
const char* const kindNames[AuditKindCount] = {
    "PlayCart", "LdRelayQ", "LdRqdBrk",  "LdBreak", "DelFromQ", "RcrdCart", "FillCart",  "Silence",
    "AutoOn",   "Auto Off", "RelayOn",   "RmtPlay", "RmtQ",     "RmtHalt",  "EOMBegin",  "EOMEnd",
    "PcToSw",   "SwToPc",   "TarnBegin", "TarnEnd", "DateErr",  "cfgChngd", "LogChngd*", "Unknown"};

// Indexed by the status number in the same way; a table shorter than AuditStatusCount would end in
// null pointers.
const char* const statusNames[AuditStatusCount] = {"TXN_STARTED",    "ok",
                                                   "NOT_COMPLETED",  "CANCELED",
                                                   "IGNORED",        "TIMED_OUT",
                                                   "Date Conflict",  "Break Missed",
                                                   "ManuallyForced", "FailRecChInUse",
                                                   "FailMallocErr",  "FailCartOnPLin",
                                                   "FailCartInQue",  "FailCartExists",
                                                   "Fail Disk Full", "RecAutoStarted",
                                                   "RecStartedNow",  "Rec Aptx N/A",
                                                   "RecManualStop",  "RecAutoStop",
                                                   "RecRelayStop",   "FailBadCartNum",
                                                   "Play Paused",    "RecPaused",
                                                   "RecResumed",     "RecRemoteStop",
                                                   "Rec MPEG N/A",   "FailNoAccess",
                                                   "FailCartInRCW",  "Cart Missing",
                                                   "AddLogItem*",    "DelLogItem*",
                                                   "EditLogItem*",   "LogSplice*",
                                                   "Unknown"};

// A text field of the audit file: the field up to its first zero byte, then 0xFF.
template <std::size_t N> void appendFileText(QByteArray& out, const std::array<char, N>& f) {
    // The width in the file varies with the text: "1234" in the 8-byte Cart takes 5 bytes, a full
    // Cart 9, an empty one just the 0xFF.
    out.append(f.data(), qsizetype(zeroTerminatedLength(f)));
    out.append(char(0xFF));
}

} // namespace

QString auditKindName(int kind) {
    // A number outside the table, which a 16-bit field read from bytes can hold, takes the
    // akUnknown entry instead of reading past the array.
    return QLatin1String(kindNames[kind >= 0 && kind < AuditKindCount ? kind : akUnknown]);
}

QString auditStatusName(int status) {
    return QLatin1String(statusNames[status >= 0 && status < AuditStatusCount ? status : asUnknown]);
}

QByteArray TRiboAuditRec::toBytes() const {
    // The fields follow each other without alignment gaps (SchedTime starts at 6, right after the
    // two bytes of Kind), so an offset changed here must change in fromBytes too.
    QByteArray b(AuditRecordSize, '\0');
    char* p = b.data();
    putLE<std::int32_t>(p + 0, EventTime);
    putLE<std::uint16_t>(p + 4, Kind);
    putLE<std::int32_t>(p + 6, SchedTime);
    putLE<std::int32_t>(p + 10, Length);
    putLE<std::uint16_t>(p + 14, Status);
    p[16] = char(Code);
    putBytes(p + 17, Cart);
    putBytes(p + 25, Relay);
    putBytes(p + 32, Desc);
    putBytes(p + 57, ElemType);
    putBytes(p + 73, Channel);
    putBytes(p + 84, RecNo);
    putLE<std::uint32_t>(p + 114, RecordID);
    putF64LE(p + 118, QueuedTime);
    putLE<std::uint32_t>(p + 126, QueuedTick);
    putLE<std::uint32_t>(p + 130, EndTick);
    p[134] = char(PlayResult);
    p[135] = char(Active);
    return b;
}

bool TRiboAuditRec::fromBytes(const char* p, int size, TRiboAuditRec& r) {
    // A larger size is accepted and the extra bytes are ignored, which lets the pending record
    // pass its whole buffer. On failure r stays untouched.
    if (!p || size < AuditRecordSize)
        return false;
    r.EventTime = getLE<std::int32_t>(p + 0);
    r.Kind = getLE<std::uint16_t>(p + 4);
    r.SchedTime = getLE<std::int32_t>(p + 6);
    r.Length = getLE<std::int32_t>(p + 10);
    r.Status = getLE<std::uint16_t>(p + 14);
    r.Code = std::uint8_t(p[16]);
    getBytes(p + 17, r.Cart);
    getBytes(p + 25, r.Relay);
    getBytes(p + 32, r.Desc);
    getBytes(p + 57, r.ElemType);
    getBytes(p + 73, r.Channel);
    getBytes(p + 84, r.RecNo);
    r.RecordID = getLE<std::uint32_t>(p + 114);
    r.QueuedTime = getF64LE(p + 118);
    r.QueuedTick = getLE<std::uint32_t>(p + 126);
    r.EndTick = getLE<std::uint32_t>(p + 130);
    r.PlayResult = std::uint8_t(p[134]);
    r.Active = std::uint8_t(p[135]);
    return true;
}

QString TRiboAuditRec::cartText() const {
    return zeroTerminatedText(Cart);
}
void TRiboAuditRec::setCart(const QString& t) {
    // A text that fills the field leaves no room for a zero byte; cartText copes because its
    // search for one stops at the field's width.
    putZeroPaddedText(Cart, t);
}
QString TRiboAuditRec::relayText() const {
    return zeroTerminatedText(Relay);
}
void TRiboAuditRec::setRelay(const QString& t) {
    putZeroPaddedText(Relay, t);
}
QString TRiboAuditRec::descText() const {
    return zeroTerminatedText(Desc);
}
void TRiboAuditRec::setDesc(const QString& t) {
    putZeroPaddedText(Desc, t);
}
QString TRiboAuditRec::elemTypeText() const {
    return zeroTerminatedText(ElemType);
}
void TRiboAuditRec::setElemType(const QString& t) {
    putZeroPaddedText(ElemType, t);
}
QString TRiboAuditRec::channelText() const {
    // Byte 0 is the channel's code, not text, so reading starts at byte 1.
    return zeroTerminatedText(Channel, 1);
}
void TRiboAuditRec::setChannel(std::uint8_t code, const QString& text) {
    // Starting at byte 1 leaves 10 of the 11 bytes for the text; a longer one is cut.
    putZeroPaddedText(Channel, text, 1);
    Channel[0] = char(code);
}
QString TRiboAuditRec::recNoText() const {
    return zeroTerminatedText(RecNo);
}
void TRiboAuditRec::setRecNo(const QString& t) {
    putZeroPaddedText(RecNo, t);
}

QByteArray TPendingAuditRec::toBytes() const {
    QByteArray b = Rec.toBytes();
    // The flags land at bytes 136 and 137, where fromBytes reads them.
    b.append(char(Ready));
    b.append(char(Written));
    return b;
}

bool TPendingAuditRec::fromBytes(const char* p, int size, TPendingAuditRec& r) {
    // The size is tested first, so a buffer that holds only the plain record is refused before
    // r.Rec is filled.
    if (size < PendingAuditRecordSize || !TRiboAuditRec::fromBytes(p, size, r.Rec))
        return false;
    r.Ready = std::uint8_t(p[136]);
    r.Written = std::uint8_t(p[137]);
    return true;
}

std::int64_t fDateTimeToUnix(platform::TDateTime dt) {
    // Rounds to the nearest second, because a day fraction is seldom exact in a double and
    // truncating could lose a second. No zone is applied: a local time gives local seconds, to
    // which the caller must add the bias.
    return std::int64_t(std::llround((dt - platform::UnixDateDelta) * platform::SecsPerDay));
}

QByteArray auditFileBytes(const TRiboAuditRec& rec) {
    // The 17 bytes are EventTime, Kind, SchedTime, Length, Status and Code (4 + 2 + 4 + 4 + 2 +
    // 1).
    QByteArray out = rec.toBytes().left(17);
    appendFileText(out, rec.Cart);
    appendFileText(out, rec.Relay);
    appendFileText(out, rec.Desc);
    appendFileText(out, rec.ElemType);
    appendFileText(out, rec.Channel);
    appendFileText(out, rec.RecNo);
    return out;
}

bool fWriteAuditRecord(const QString& fileName, const TRiboAuditRec& rec, QString& message) {
    message.clear();
    const QByteArray path = QFile::encodeName(fileName);
    int fd = -1;
    // The two branches differ in the message a failure gives: an existing file was denied, a new
    // one could not be created.
    if (QFileInfo::exists(fileName)) {
        fd = ::open(path.constData(), O_RDWR | O_CLOEXEC);
        if (fd < 0) {
            message = QStringLiteral("Unable to open ") + fileName + QStringLiteral(". ") +
                      QStringLiteral("Application was denied access to the file.");
            return false;
        }
    } else {
        fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) {
            message = QStringLiteral("Application was unable to create ") + fileName + QStringLiteral(".");
            return false;
        }
    }
    // Writing is denied to others while the record is appended.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        // LOCK_NB makes a file locked elsewhere fail at once instead of waiting, with the same
        // message as a denied open.
        message = QStringLiteral("Unable to open ") + fileName + QStringLiteral(". ") +
                  QStringLiteral("Application was denied access to the file.");
        return false;
    }
    // The end is sought only once the lock is held, since another writer may have appended between
    // the open and the lock.
    if (::lseek(fd, 0, SEEK_END) < 0) {
        ::close(fd);
        message = QStringLiteral("Unable to seek to end-of-file: ") + fileName;
        return false;
    }
    const QByteArray bytes = auditFileBytes(rec);
    qsizetype done = 0;
    // One write may take only part of the bytes, so the loop goes on from done; an interrupted
    // call is repeated, and another failure leaves done short of the size.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, std::size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    const bool ok = done == bytes.size();
    if (ok) {
        (void)::fdatasync(fd); // on the disk before the pending file forgets the record
    } else if (done > 0) {
        // Leave no part of a record behind.
        const off_t end = ::lseek(fd, 0, SEEK_END);
        // If 20 bytes of a record reached a file of 1000, the end is now 1020 and the file is cut
        // back to 1000. This happens before the close, which gives up the lock.
        if (end >= done)
            (void)::ftruncate(fd, end - done);
    }
    ::close(fd);
    if (!ok) {
        message = QStringLiteral("Unable to write audit record to file ") + fileName;
        return false;
    }
    return true;
}

QString safeFileNamePart(const QString& text) {
    QString s = text;
    // Both kinds of slash become underscores, so "../a" turns into ".._a" here and into "__a" once
    // the double dot is replaced.
    s.replace(QLatin1Char('/'), QLatin1Char('_'));
    s.replace(QLatin1Char('\\'), QLatin1Char('_'));
    s.replace(QLatin1String(".."), QLatin1String("_"));
    s.remove(QChar(0));
    return s;
}

QString dailyAuditFileName(platform::TDateTime date, const QString& stationText) {
    // Cleaning only the station text keeps a slash in it from naming a folder: "KA/B" enters the
    // name as "KA_B".
    return platform::FormatDateTime(QStringLiteral("mmddyy"), date) + safeFileNamePart(stationText) +
           QStringLiteral(".ADT");
}

} // namespace formats
