/*
 * Tests the way of an audit record from the queue to the bytes in the audit file, and the pending
 * file that carries unwritten records over a stop or a kill. Records are queued with
 * AddPendingRecord(), plays are completed by UpdatePlayLength(), and Pass() writes and removes
 * what is ready. Tests mostly call Pass() themselves after Open(), so that steps happen in a known
 * order; one starts the real thread. The fixture shares a hand-set clock, a log writer and a
 * message receiver among the audit threads of a test. Log lines are checked last, once the log
 * writer has stopped.
 */
#include "auditTestRecords.h"
#include "common/eventlog/pvLogThread.h"
#include "common/formats/pvRiboAudit.h"
#include "common/formats/pvRibo_AdtRpt_Thread.h"
#include "common/programFolder.h"
#include "platform/clock.h"
#include "platform/messages.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace formats;
using audittest::play;
using audittest::switcherEvent;

namespace {

// Posted messages need an application object. It is made once and never deleted, and argc and argv
// are static because Qt keeps references to them for the object's whole life.
QCoreApplication& app() {
    static int argc = 1;
    static char name[] = "audit_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* a = new QCoreApplication(argc, argv);
    return *a;
}

// The lowest byte comes first: le(0x0506, 2) gives 06 05. Callers convert signed values to the
// unsigned type of the same width first, so -1 in four bytes becomes FF FF FF FF.
QByteArray le(std::uint64_t v, int bytes) {
    QByteArray b;
    for (int i = 0; i < bytes; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
    return b;
}

// One record of an audit file as the format lays it out, built field by field.
QByteArray entry(std::int32_t eventTime, int kind, std::int32_t sched, std::int32_t length, int status,
                 int code, const QByteArray& cart, const QByteArray& relay, const QByteArray& desc,
                 const QByteArray& type, const QByteArray& channel, const QByteArray& recNo) {
    // The fixed part takes 4 + 2 + 4 + 4 + 2 + 1 = 17 bytes. After it come six texts of free
    // length, each closed by FF; an empty one still leaves its FF, so a record without texts is 23
    // bytes.
    QByteArray b = le(std::uint32_t(eventTime), 4) + le(std::uint16_t(kind), 2) +
                   le(std::uint32_t(sched), 4) + le(std::uint32_t(length), 4) + le(std::uint16_t(status), 2) +
                   le(std::uint8_t(code), 1);
    for (const QByteArray& t : {cart, relay, desc, type, channel, recNo})
        b += t + char(0xFF);
    return b;
}

QByteArray readFile(const QString& name) {
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Takes the place of the owner window. Messages are posted to it and arrive when the test calls
// sendPostedEvents(), so received stays empty until then. It copies the record, as Qt deletes the
// event after delivery.
class Receiver : public QObject {
public:
    void customEvent(QEvent* e) override {
        if (e->type() != platform::PostedMessage::eventType())
            return;
        auto* m = static_cast<platform::PostedMessage*>(e);
        if (m->msg() != platform::msg::WM_AUDITMSG)
            return;
        if (auto* r = m->recordAs<TWM_AuditMsgRec>())
            received.push_back(*r);
    }
    std::vector<TWM_AuditMsgRec> received;
};

// A station folder, a clock set to 2009-03-07 10:00 (UTC) with tick 100000, and a log writer.
class AuditFolder : public ::testing::Test {
protected:
    // The order counts: the application comes first, then the zone and the clock, then the log
    // writer, and the audit thread last because it uses what came before. The audit thread is only
    // set up here; a test changes folders or intervals before it calls Open() or Resume().
    void SetUp() override {
        app();
        qputenv("TZ", "UTC");
        tzset();
        ASSERT_TRUE(dir.isValid());
        clock.set(platform::EncodeDate(2009, 3, 7) + platform::EncodeTime(10, 0, 0, 0));
        clock.setTick(100000);
        logThread.SingleLogFileName = dir.filePath("audit_log.txt");
        logThread.ReadyEvent = &logReady;
        logThread.Resume();
        ASSERT_TRUE(logReady.wait(10000));
        audit.SetAuditFolder(dir.path());
        audit.SetStationText("S1");
        audit.DailyNames = true;
        audit.LogThread = &logThread;
        audit.LogFlag = true;
        audit.OwnerWindow = &receiver;
    }
    void TearDown() override {
        logThread.Terminate();
        logThread.WaitFor();
    }
    // The log so far (the writer is stopped first).
    QString stopLog() {
        // The thread has to be at its end before the file is read, or lines still queued would be
        // missing. Call this after the audit thread is closed, so that its last lines are in too.
        logThread.Terminate();
        logThread.WaitFor();
        return QString::fromUtf8(readFile(logThread.SingleLogFileName));
    }
    QString adtFile() const { return dir.filePath("030709S1.ADT"); }
    // The audit thread of the program's next run, set as the first one (without its detailed
    // lines).
    void setUpNextRun(TpvAuditRptThread& next) {
        // The same folder, station and daily naming as in the first run give the same audit file,
        // which the new thread has to search for records it finds pending.
        next.SetAuditFolder(dir.path());
        next.SetStationText("S1");
        next.DailyNames = true;
        next.LogThread = &logThread;
        next.OwnerWindow = &receiver;
    }

    // Members are destroyed in reverse order, so the audit thread goes first, then the receiver,
    // the log writer and the clock. Keep anything the audit thread points to above it.
    testsupport::ProgramFolder dir;
    platform::ManualClock clock;
    platform::ScopedClock scoped{clock};
    platform::SyncEvent logReady;
    eventlog::TpvLogThread logThread;
    Receiver receiver;
    TpvAuditRptThread audit;
};

} // namespace

TEST(AuditRecord, DateConversionAndNames) {
    EXPECT_EQ(fDateTimeToUnix(platform::UnixDateDelta), 0);
    EXPECT_EQ(fDateTimeToUnix(platform::EncodeDate(2009, 1, 2)), 1230854400);
    EXPECT_EQ(fDateTimeToUnix(platform::UnixDateDelta + 1.6 / 86400), 2);
    EXPECT_EQ(fDateTimeToUnix(platform::UnixDateDelta - 1.0), -86400);
    EXPECT_EQ(auditKindName(0), "PlayCart");
    EXPECT_EQ(auditKindName(9), "Auto Off");
    EXPECT_EQ(auditKindName(22), "LogChngd*");
    EXPECT_EQ(auditKindName(23), "Unknown");
    EXPECT_EQ(auditKindName(99), "Unknown");
    EXPECT_EQ(auditStatusName(1), "ok");
    EXPECT_EQ(auditStatusName(17), "Rec Aptx N/A");
    EXPECT_EQ(auditStatusName(29), "Cart Missing");
    EXPECT_EQ(auditStatusName(33), "LogSplice*");
    EXPECT_EQ(auditStatusName(34), "Unknown");
    EXPECT_EQ(auditStatusName(-1), "Unknown");
    EXPECT_EQ(dailyAuditFileName(platform::EncodeDate(2009, 3, 7), "S1"), "030709S1.ADT");
    EXPECT_EQ(dailyAuditFileName(platform::EncodeDate(2010, 12, 31), "ZZ"), "123110ZZ.ADT");
    // The station text becomes part of a file name, so separators and ".." must not get through
    // and lead out of the audit folder.
    const QString unsafe = dailyAuditFileName(platform::EncodeDate(2009, 3, 7), "../../etc/x\\y");
    EXPECT_FALSE(unsafe.contains('/'));
    EXPECT_FALSE(unsafe.contains('\\'));
    EXPECT_FALSE(unsafe.contains(".."));
}

TEST(AuditRecord, FieldOffsets) {
    TRiboAuditRec r;
    EXPECT_EQ(r.Kind, akUnknown);
    EXPECT_EQ(r.Status, asUnknown);
    // No byte repeats in the numbers 01020304 to 0D, so a swapped or shifted byte shows in the
    // comparisons below.
    r.EventTime = 0x01020304;
    r.Kind = 0x0506;
    r.SchedTime = 0x0708090A;
    r.Length = -1;
    r.Status = 0x0B0C;
    r.Code = 0x0D;
    r.setCart("ABCDEFGHIJ"); // cut to 8
    r.setRelay("R1");
    r.setDesc(QString::fromUtf8("Caf\u00e9 Mix"));
    r.setElemType("Program Title");
    r.setChannel(3, "Ch3");
    r.setRecNo("123456");
    r.RecordID = 0x11223344;
    r.QueuedTime = 39879.5;
    r.QueuedTick = 0xAABBCCDD;
    r.EndTick = 0x01;
    r.PlayResult = 7;
    r.Active = 1;
    const QByteArray b = r.toBytes();
    ASSERT_EQ(b.size(), 136);
    EXPECT_EQ(b.mid(0, 4), le(0x01020304, 4));
    EXPECT_EQ(b.mid(4, 2), le(0x0506, 2));
    EXPECT_EQ(b.mid(6, 4), le(0x0708090A, 4));
    EXPECT_EQ(b.mid(10, 4), QByteArray(4, char(0xFF)));
    EXPECT_EQ(b.mid(14, 2), le(0x0B0C, 2));
    EXPECT_EQ(b.at(16), 0x0D);
    EXPECT_EQ(b.mid(17, 8), QByteArray("ABCDEFGH"));
    EXPECT_EQ(b.mid(25, 7), QByteArray("R1\0\0\0\0\0", 7));
    // The accented letter is one byte, E9, in the record; as UTF-8 it would take two and shift the
    // rest of the text.
    EXPECT_EQ(b.mid(32, 9), QByteArray("Caf\xE9 Mix\0", 9));
    EXPECT_EQ(b.mid(57, 14), QByteArray("Program Title\0", 14));
    // The code byte comes first, then the text. The literal is split because C is a hex digit and
    // would otherwise be read into the escape.
    EXPECT_EQ(b.mid(73, 5), QByteArray("\x03"
                                       "Ch3\0",
                                       5));
    EXPECT_EQ(b.mid(84, 7), QByteArray("123456\0", 7));
    EXPECT_EQ(b.mid(114, 4), le(0x11223344, 4));
    double d = 39879.5;
    std::uint64_t bits;
    std::memcpy(&bits, &d, 8);
    EXPECT_EQ(b.mid(118, 8), le(bits, 8));
    EXPECT_EQ(b.mid(126, 4), le(0xAABBCCDD, 4));
    EXPECT_EQ(b.mid(130, 4), le(1, 4));
    EXPECT_EQ(b.at(134), 7);
    EXPECT_EQ(b.at(135), 1);

    TRiboAuditRec back;
    ASSERT_TRUE(TRiboAuditRec::fromBytes(b.constData(), int(b.size()), back));
    EXPECT_EQ(back.toBytes(), b);
    EXPECT_EQ(back.cartText(), "ABCDEFGH");
    EXPECT_EQ(back.descText(), QString::fromUtf8("Caf\u00e9 Mix"));
    EXPECT_EQ(back.channelCode(), 3);
    EXPECT_EQ(back.channelText(), "Ch3");
    EXPECT_FALSE(TRiboAuditRec::fromBytes(b.constData(), 135, back));

    TPendingAuditRec p;
    p.Rec = r;
    p.Ready = 1;
    const QByteArray pb = p.toBytes();
    // A pending record is the audit record plus two bytes. The first of them, at 136, is Ready,
    // and tests further down check and patch it at that offset in the pending file.
    ASSERT_EQ(pb.size(), 138);
    EXPECT_EQ(pb.at(136), 1);
    EXPECT_EQ(pb.at(137), 0);
}

TEST(AuditRecord, WriterReportsWhyItFailed) {
    QTemporaryDir dir;
    TRiboAuditRec r;
    r.setCart("1234");
    QString message;
    const QString missing = dir.filePath("no/such/folder/x.adt");
    EXPECT_FALSE(fWriteAuditRecord(missing, r, message));
    EXPECT_EQ(message, "Application was unable to create " + missing + ".");

    const QString name = dir.filePath("x.adt");
    ASSERT_TRUE(fWriteAuditRecord(name, r, message));
    ASSERT_TRUE(fWriteAuditRecord(name, r, message));
    EXPECT_EQ(readFile(name), auditFileBytes(r) + auditFileBytes(r));

    // Another writer holds the file.
    const int fd = ::open(QFile::encodeName(name).constData(), O_RDWR);
    // flock() locks belong to the open file and not to the process, so this second descriptor
    // shuts the writer out although both are in one program. The lock goes when the descriptor is
    // closed.
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    EXPECT_FALSE(fWriteAuditRecord(name, r, message));
    EXPECT_EQ(message, "Unable to open " + name + ". Application was denied access to the file.");
    ::close(fd);
    EXPECT_EQ(readFile(name).size(), 2 * auditFileBytes(r).size());
}

TEST_F(AuditFolder, EachRecordKindIsWrittenByteExact) {
    audit.Open();
    // Lengths are in hundredths of a second, ticks in milliseconds: a length of 3000 and 30000
    // ticks are the same time.
    const std::uint32_t t0 = clock.tickCount();
    audit.AddPendingRecord(play("1001", '0', 3000, 17));                    // ok after 29.5 s
    audit.AddPendingRecord(play("1002", '1', 3000, 18));                    // cancelled after 28.9 s
    audit.AddPendingRecord(play("1003", '2', 2000, 0));                     // missing
    audit.AddPendingRecord(play("1004", '0', 1000, 0));                     // date conflict
    audit.AddPendingRecord(play("1005", '1', 1000, 0));                     // not completed
    audit.AddPendingRecord(play("1006", '2', 1000, 0));                     // apt-X not available
    audit.AddPendingRecord(switcherEvent(asIgnored, "A12", "Top of hour")); // written as given
    TPendingAuditRec change;
    change.Rec.EventTime = 1236420010;
    change.Rec.Kind = akLogChngd;
    change.Rec.SchedTime = 1236420000;
    change.Rec.Length = -1;
    change.Rec.Status = asAddLogItem;
    change.Rec.setCart("2002");
    change.Rec.setDesc("News at ten");
    change.Rec.setElemType("Cart");
    change.Rec.setRecNo("42");
    change.Rec.RecordID = 42;
    change.Rec.PlayResult = prNone;
    change.Ready = 1;
    audit.AddPendingRecord(change);

    // Nothing of the plays is ready yet: only the two complete records are written.
    audit.Pass();
    const QByteArray switcher =
        entry(1236420005, akSwToPc, 0, 0, asIgnored, 0, "", "A12", "Action Start", "", "", "Top of hour");
    const QByteArray logChange = entry(1236420010, akLogChngd, 1236420000, -1, asAddLogItem, 0, "2002", "",
                                       "News at ten", "Cart", "", "42");
    EXPECT_EQ(readFile(adtFile()), switcher + logChange);
    EXPECT_EQ(audit.PendingCount(), 6);

    // The third argument says how the play ended and the last is the tick of the end. 29.5 of 30
    // seconds still counts as played, 28.9 does not, so the tolerance lies between those two.
    audit.UpdatePlayLength("1001", '0', 1, 0, t0 + 29500);
    audit.UpdatePlayLength("1002", '1', 1, 0, t0 + 28900);
    audit.UpdatePlayLength("1003", '2', 2, 0, t0 + 10);
    audit.UpdatePlayLength("1004", '0', 3, 0, t0 + 10);
    audit.UpdatePlayLength("1005", '1', 5, 0, t0 + 10);
    audit.UpdatePlayLength("1006", '2', 8, 0, t0 + 10);
    audit.Pass();
    EXPECT_EQ(audit.PendingCount(), 0);
    // Values not passed are those play() sets. The channel text begins with a byte one above the
    // channel digit, 01 for '0', then "Deck".
    auto playEntry = [](const char* cart, char chan, int length, int status, const char* recNo) {
        return entry(1236420000, akPlayCart, 1236419940, length, status, 0, cart, "C1", "Morning Drive ID",
                     "Cart", QByteArray(1, char(chan - '0' + 1)) + "Deck", recNo);
    };
    // Records come out in the order they were queued. The missing cart is written with length 0,
    // while the other failures keep the length of 1000 they were queued with.
    EXPECT_EQ(readFile(adtFile()), switcher + logChange + playEntry("1001", '0', 3000, asOk, "17") +
                                       playEntry("1002", '1', 3000, asCanceled, "18") +
                                       playEntry("1003", '2', 0, asCartMissing, "0") +
                                       playEntry("1004", '0', 1000, asDateConflict, "0") +
                                       playEntry("1005", '1', 1000, asNotCompleted, "0") +
                                       playEntry("1006", '2', 1000, asRecAptxNA, "0"));

    // The ok play with a record ID tells the owner window, once.
    QCoreApplication::sendPostedEvents();
    // 1002 has a record ID too but was cancelled, and the other plays have ID 0, so one message is
    // left.
    ASSERT_EQ(receiver.received.size(), 1u);
    const TWM_AuditMsgRec& m = receiver.received[0];
    EXPECT_EQ(m.RecordID, 17u);
    EXPECT_EQ(m.Code, 0);
    EXPECT_EQ(m.QueuedTime(), clock.now());
    EXPECT_EQ(m.Text, audit.Prefix() + "1001 : Play completed.");
    audit.Close();
    EXPECT_FALSE(QFile::exists(TpvAuditRptThread::PendingFileName()));

    const QString log = stopLog();
    EXPECT_TRUE(log.contains("1001 PLAY_FINISH Actual: 00:00:29.500 Required: 00:00:30.000"))
        << log.toStdString();
    EXPECT_TRUE(log.contains("1002 PLAY_FINISH Actual: 00:00:28.900 Required: 00:00:30.000"));
    EXPECT_TRUE(log.contains("[TpvAuditRptThread: "));
    EXPECT_TRUE(log.contains("Audit list cleanup: Deleted record count = 6, Current count = 0."));
}

TEST_F(AuditFolder, CutNumbersLengthNoticesAndMatching) {
    audit.Open();
    const std::uint32_t t0 = clock.tickCount();
    // Two plays alike in all but their place in the list let the test see which of them a notice
    // reaches.
    audit.AddPendingRecord(play("5678", '1', 0, 0));
    audit.AddPendingRecord(play("5678", '1', 0, 0));
    audit.AddPendingRecord(play("ABCD", '2', 6000, 0));

    // A length notice fills a missing length; a longer one later is ignored, a shorter one taken.
    audit.UpdatePlayLength("5678", '1', 7, 0, 45000);
    // With code 7 the last argument is a length in milliseconds, not a tick: 90000 is 9000
    // hundredths, above the 6000 known, and 30000 is 3000, below it. Upper and lower case of the
    // cart number match each other.
    audit.UpdatePlayLength("abcd", '2', 7, 0, 90000);
    audit.UpdatePlayLength("ABCD", '2', 7, 0, 30000);
    std::vector<TAdtObject> list = audit.PendingRecords();
    EXPECT_EQ(list[0].Rec.Length, 4500);
    // One notice goes to one play, the first that fits; a length alone does not make that play
    // ready.
    EXPECT_EQ(list[1].Rec.Length, 0);
    EXPECT_EQ(list[2].Rec.Length, 3000);
    EXPECT_EQ(list[0].Ready, 0);

    // Other channel, skip set: nothing. The end of a cut names its cut and goes to the first play
    // not yet ready; a second end goes to the next one.
    audit.UpdatePlayLength("5678", '2', 1, 0, t0 + 100);
    audit.UpdatePlayLength("5678", '1', 1, 1, t0 + 100);
    EXPECT_EQ(audit.PendingRecords()[0].Ready, 0);
    // 5678-02 matches the play queued as 5678. The cut number replaces the cart text and its 2
    // goes into Code, so the audit file tells which cut was played.
    audit.UpdatePlayLength("5678-02", '1', 1, 0, t0 + 45000);
    audit.UpdatePlayLength("5678", '1', 4, 0, t0 + 500);
    list = audit.PendingRecords();
    EXPECT_EQ(list[0].Ready, 1);
    EXPECT_EQ(list[0].Rec.cartText(), "5678-02");
    EXPECT_EQ(list[0].Rec.Code, 2);
    EXPECT_EQ(list[0].Rec.PlayResult, prFinished);
    EXPECT_EQ(list[0].Rec.EndTick, t0 + 45000);
    EXPECT_EQ(list[1].Ready, 1);
    EXPECT_EQ(list[1].Rec.PlayResult, prNotCompleted4);
    // Both taken: a third notice finds none.
    audit.UpdatePlayLength("5678", '1', 1, 0, t0 + 900);
    audit.Pass();
    const QByteArray adt = readFile(adtFile());
    const QByteArray first =
        entry(1236420000, akPlayCart, 1236419940, 4500, asOk, 2, "5678-02", "C1", "Morning Drive ID", "Cart",
              "\x02"
              "Deck",
              "0");
    EXPECT_TRUE(adt.startsWith(first));
    audit.Close();
    const QString log = stopLog();
    EXPECT_TRUE(log.contains("5678 play length updated. Old: 0 New: 4500 (Centiseconds)"));
    EXPECT_TRUE(log.contains("abcd play length update ignored. Old: 6000 Proposed: 9000 (Centiseconds)"));
    EXPECT_TRUE(log.contains("Cart number 5678 not found in Pending Audit items."));
}

TEST_F(AuditFolder, AlternateFolderAfterTwentyFiveFailures) {
    // The primary folder lies under a plain file, so no file can be made in it.
    QFile blocker(dir.filePath("primary"));
    // A plain file in the place of a folder makes creation fail for root as well, which taking
    // away write permission would not.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    audit.SetAuditFolder(dir.filePath("primary/audit"));
    audit.AltFolder = dir.filePath("alt");
    ASSERT_TRUE(QDir().mkpath(audit.AltFolder));
    audit.Open();
    audit.AddPendingRecord(switcherEvent(asTxnStarted, "A1", "One"));
    // Each pass makes one failed try. Reaching the limit does not switch yet: after 25 failures
    // the record is still pending, and the 26th pass turns to the other folder and writes it at
    // once.
    for (int i = 1; i <= TpvAuditRptThread::MaxFailuresBeforeAlternate; ++i) {
        audit.Pass();
        EXPECT_EQ(audit.FailedWrites(), i);
    }
    EXPECT_FALSE(audit.AlternateFolderInUse());
    EXPECT_EQ(audit.PendingCount(), 1);
    audit.Pass();
    EXPECT_TRUE(audit.AlternateFolderInUse());
    EXPECT_EQ(audit.PendingCount(), 0);
    const QString alt = audit.AltFolder + "/030709S1.ADT";
    EXPECT_EQ(readFile(alt),
              entry(1236420005, akSwToPc, 0, 0, asTxnStarted, 0, "", "A1", "Action Start", "", "", "One"));

    // Once in use it stays, even when the primary folder can be written again.
    ASSERT_TRUE(QFile::remove(dir.filePath("primary")));
    ASSERT_TRUE(QDir().mkpath(dir.filePath("primary/audit")));
    audit.AddPendingRecord(switcherEvent(asTxnStarted, "A2", "Two"));
    audit.Pass();
    EXPECT_EQ(readFile(alt).count("Action Start"), 2);
    EXPECT_FALSE(QFile::exists(dir.filePath("primary/audit/030709S1.ADT")));
    audit.Close();
    const QString log = stopLog();
    // 25 and not 26: the pass that switches does not try the primary folder again.
    EXPECT_EQ(log.count("Audit data file write failed: Application was unable to create "), 25);
    EXPECT_TRUE(log.contains("Alternate file path used due to errors writing to primary path. (" +
                             audit.AltFolder + ")"));
}

TEST_F(AuditFolder, FailuresBelowTheCountStayWithThePrimaryFolder) {
    QFile blocker(dir.filePath("primary"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    audit.SetAuditFolder(dir.filePath("primary"));
    audit.Open();
    audit.AddPendingRecord(switcherEvent(asTxnStarted, "A1", "One"));
    audit.AddPendingRecord(switcherEvent(asTxnStarted, "A2", "Two"));
    for (int i = 0; i < 30; ++i)
        audit.Pass(); // no alternate folder: it keeps trying the primary one
    // Two records wait, but a pass counts one failure, so 30 passes give 30 and not 60.
    EXPECT_EQ(audit.FailedWrites(), 30);
    EXPECT_FALSE(audit.AlternateFolderInUse());
    EXPECT_EQ(audit.PendingCount(), 2);
    ASSERT_TRUE(QFile::remove(dir.filePath("primary")));
    ASSERT_TRUE(QDir().mkpath(dir.filePath("primary")));
    audit.Pass();
    // A pass that writes sets the count back to 0, so failures before it no longer add to later
    // ones.
    EXPECT_EQ(audit.FailedWrites(), 0);
    EXPECT_EQ(audit.PendingCount(), 0);
    EXPECT_EQ(readFile(dir.filePath("primary/030709S1.ADT")).count("Action Start"), 2);
    audit.Close();
}

TEST_F(AuditFolder, OrphansOnTheInjectedClock) {
    audit.OrphanInterval = 30;
    audit.Open();
    audit.AddPendingRecord(play("3000", '0', 3000, 0)); // 30 s: an orphan after 60 s
    audit.AddPendingRecord(play("3001", '1', 0, 0));    // no length: an orphan after 60,000,000 ms
    // Ready with only a length notice as its result, this record is neither written nor deleted,
    // so it is still there at the end of the test.
    TPendingAuditRec waiting = play("3002", '2', 3000, 0);
    waiting.Rec.PlayResult = prLengthNotice;
    waiting.Ready = 1; // ready records are never orphans
    audit.AddPendingRecord(waiting);
    clock.advanceMs(30000);
    audit.Pass();
    clock.advanceMs(30000); // 60 s: not more than twice the length
    audit.Pass();
    EXPECT_EQ(audit.PendingCount(), 3);
    clock.advanceMs(29000); // 89 s, but the next check is only due at 90 s
    audit.Pass();
    EXPECT_EQ(audit.PendingCount(), 3);
    // Now 90 s have passed: the check is due and 3000 is past twice its 30 s, so it goes.
    clock.advanceMs(1000);
    audit.Pass();
    std::vector<TAdtObject> list = audit.PendingRecords();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].Rec.cartText(), "3001");
    // This brings the age to 59,999,999 ms, one short of the limit. The check that runs here also
    // puts the next one 30 s later, hence the step of 30000 below.
    clock.advanceMs(60000000 - 90000 - 1);
    audit.Pass();
    EXPECT_EQ(audit.PendingCount(), 2);
    clock.advanceMs(30000);
    audit.Pass();
    ASSERT_EQ(audit.PendingCount(), 1);
    EXPECT_EQ(audit.PendingRecords()[0].Rec.cartText(), "3002");
    audit.Close();
    const QString log = stopLog();
    EXPECT_TRUE(log.contains(
        "Orphaned audit record deleted: 10:00:00 3000 Morning Drive ID 00:30.00 PlayCart TXN_STARTED"))
        << log.toStdString();
    EXPECT_TRUE(log.contains("Orphaned audit record cleanup: Deleted record count = 1, Current count = 2."));
    EXPECT_TRUE(
        log.contains("Orphaned audit record deleted: 10:00:00 3001 Morning Drive ID  PlayCart TXN_STARTED"));
}

TEST_F(AuditFolder, PendingFileFollowsEveryChangingPass) {
    const QString pending = TpvAuditRptThread::PendingFileName();
    audit.Open();
    EXPECT_FALSE(QFile::exists(pending));
    audit.AddPendingRecord(play("4000", '0', 3000, 0));
    audit.Pass();
    QByteArray file = readFile(pending);
    // A header of 1024 bytes, version number first and the rest zero, is followed by 138 bytes for
    // each record. Offsets after 1024 are those of the record itself: 10 for the length, 17 for
    // the cart, 136 for Ready.
    ASSERT_EQ(file.size(), 1024 + 138);
    EXPECT_EQ(file.left(4), le(1, 4));
    EXPECT_EQ(file.mid(4, 1020), QByteArray(1020, '\0'));
    EXPECT_EQ(file.mid(1024 + 17, 4), QByteArray("4000"));
    EXPECT_EQ(file.at(1024 + 136), 0); // not ready

    audit.UpdatePlayLength("4000", '0', 7, 0, 20000);
    audit.Pass();
    file = readFile(pending);
    EXPECT_EQ(file.mid(1024 + 10, 4), le(2000, 4));

    audit.UpdatePlayLength("4000", '0', 1, 0, clock.tickCount() + 20000);
    audit.Pass(); // written: the pending file goes
    EXPECT_FALSE(QFile::exists(pending));

    audit.AddPendingRecord(play("4001", '1', 3000, 0));
    audit.AddPendingRecord(play("4002", '2', 3000, 0));
    audit.Close();
    EXPECT_EQ(readFile(pending).size(), 1024 + 2 * 138);

    // The next start takes them up again.
    TpvAuditRptThread next;
    next.LogThread = &logThread;
    next.Open();
    ASSERT_EQ(next.PendingCount(), 2);
    EXPECT_EQ(next.PendingRecords()[1].Rec.cartText(), "4002");
    EXPECT_EQ(next.PendingRecords()[1].Cart, "4002");
    next.Close();
    const QString log = stopLog();
    EXPECT_TRUE(log.contains("Saved pending audit records. Count: 2"));
    EXPECT_TRUE(log.contains("Pending record: 10:00:00 4001 Morning Drive ID 00:30.00 PlayCart TXN_STARTED"));
    EXPECT_TRUE(log.contains("Loaded pending audit records. Count: 2"));
}

TEST_F(AuditFolder, InvalidPendingFiles) {
    const QString pending = TpvAuditRptThread::PendingFileName();
    auto writePending = [&](const QByteArray& bytes) {
        QFile f(pending);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    // This header has version 1 and its full length. The cases cut it short, change the version or
    // put records behind it; a tail of 100 bytes is no whole record and is dropped, while the
    // record before it is kept.
    QByteArray header = le(1, 4) + QByteArray(1020, '\0');
    struct Case {
        QByteArray bytes;
        int loaded;
    } cases[] = {
        {header, 0},
        {header.left(1000), 0},
        {le(2, 4) + QByteArray(1020, '\0') + play("1", '0', 0, 0).toBytes(), 0},
        {header + play("5001", '0', 0, 0).toBytes() + play("5002", '0', 0, 0).toBytes(), 2},
        {header + play("5001", '0', 0, 0).toBytes() + QByteArray(100, 'x'), 1},
    };
    for (const auto& c : cases) {
        writePending(c.bytes);
        TpvAuditRptThread t;
        t.LogThread = &logThread;
        t.Open();
        EXPECT_EQ(t.PendingCount(), c.loaded) << c.bytes.size();
    }
    const QString log = stopLog();
    EXPECT_TRUE(log.contains(pending + " is an invalid pending audit record file."));
    EXPECT_TRUE(log.contains("Invalid pending audit record file version: 2"));
}

TEST_F(AuditFolder, PendingRecordsSurviveAKill) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child keeps its pending file under this folder too, which is why the fixture's audit
    // thread finds it after the kill.
    env.insert("CORVANE_HOME", dir.path());
    child.setProcessEnvironment(env);
    child.start(AUDIT_CHILD, {dir.path()});
    ASSERT_TRUE(child.waitForStarted(10000));
    QByteArray out;
    while (!out.contains("READY") && child.state() == QProcess::Running && child.waitForReadyRead(20000))
        out += child.readAllStandardOutput();
    ASSERT_TRUE(out.contains("READY")) << out.toStdString() << child.readAllStandardError().toStdString();
    ::kill(pid_t(child.processId()), SIGKILL);
    // SIGKILL leaves the child no chance to close or save, so what is read next is what its passes
    // had written. Waiting here makes sure the child is gone.
    ASSERT_TRUE(child.waitForFinished(10000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

    const QByteArray adtBefore = readFile(dir.filePath("child.adt"));
    EXPECT_EQ(adtBefore.count("Action Start"), 1);
    audit.SetAuditFileName("child.adt");
    audit.DailyNames = false;
    audit.Open();
    std::vector<TAdtObject> list = audit.PendingRecords();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].Rec.cartText(), "1001");
    EXPECT_EQ(list[0].Rec.Length, 3000);
    EXPECT_EQ(list[1].Rec.cartText(), "1002");
    // 1002 was queued without a length; the 4500 comes from the notice of 45000 ms and shows that
    // updates reach the pending file as well as new records.
    EXPECT_EQ(list[1].Rec.Length, 4500);
    EXPECT_EQ(list[1].Rec.channelCode(), 2);
    // The record written before the kill is not written again.
    audit.Pass();
    EXPECT_EQ(readFile(dir.filePath("child.adt")), adtBefore);
    audit.Close();
}

// A kill between a record's append to the audit file and the next save of the pending file: the
// pending file still holds the record as not written, ready or not. The next start finds it in
// the audit file and neither writes it again nor lets a later end of the same cart complete it;
// a record that never reached the audit file is kept.
TEST_F(AuditFolder, RecordsAlreadyInTheAuditFileAreNotWrittenAgainAfterACrash) {
    const QString pending = TpvAuditRptThread::PendingFileName();
    const std::uint32_t t0 = clock.tickCount();
    audit.Open();
    audit.AddPendingRecord(play("4000", '0', 1000, 11));
    audit.AddPendingRecord(play("4001", '1', 1000, 12));
    audit.AddPendingRecord(play("4002", '2', 1000, 13));
    audit.Pass();
    // This copy from before the two ends is put back over the real pending file after Close(),
    // which rebuilds the state between append and save.
    QByteArray beforeEnds = readFile(pending);
    ASSERT_EQ(beforeEnds.size(), 1024 + 3 * 138);
    audit.UpdatePlayLength("4000", '0', 1, 0, t0 + 10000);
    audit.UpdatePlayLength("4001", '1', 1, 0, t0 + 10000);
    audit.Pass();
    const QByteArray adt = readFile(adtFile());
    ASSERT_EQ(adt.count("Morning Drive ID"), 2);
    audit.Close();

    // The pending file as the kill left it: 4000 not yet ready, 4001 ready, neither written.
    const qsizetype second = 1024 + 138;
    // Offset 134 is the result and 136 is Ready, so 4001 looks complete but unwritten, while 4000
    // stays as it was queued.
    beforeEnds[second + 134] = char(prFinished);
    beforeEnds[second + 136] = 1;
    {
        QFile f(pending);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(beforeEnds);
    }
    TpvAuditRptThread next;
    setUpNextRun(next);
    next.Open();
    next.Pass();
    // This late end must find no 4000 to complete, as the new thread has dropped that record by
    // now.
    next.UpdatePlayLength("4000", '0', 1, 0, t0 + 20000);
    next.Pass();
    EXPECT_EQ(readFile(adtFile()), adt);
    ASSERT_EQ(next.PendingCount(), 1);
    EXPECT_EQ(next.PendingRecords()[0].Rec.cartText(), "4002");

    // Another play of the cart is audited as usual.
    next.AddPendingRecord(play("4000", '0', 1000, 14));
    // The new play has the cart, channel and start time of the old one and differs by its record
    // number, 14 instead of 11, so it must not be taken for the one already written.
    next.UpdatePlayLength("4000", '0', 1, 0, t0 + 30000);
    next.Pass();
    EXPECT_EQ(readFile(adtFile()).count("Morning Drive ID"), 3);
    next.Close();
    const QString log = stopLog();
    EXPECT_TRUE(
        log.contains("Pending audit record already in the audit file, not written again: 10:00:00 4000"));
    EXPECT_TRUE(
        log.contains("Pending audit record already in the audit file, not written again: 10:00:00 4001"));
}

// A play whose end never came before the program stopped stays pending into the next run; the
// end of a later play of the same cart on the same channel completes that later play, not the
// earlier run's record (which would leave the later play never audited).
TEST_F(AuditFolder, AnEndAfterARestartCompletesThePlayStartedSinceNotTheEarlierRunsRecord) {
    const std::uint32_t t0 = clock.tickCount();
    audit.Open();
    audit.AddPendingRecord(play("4100", '0', 1000, 21));
    audit.Pass();
    audit.Close();

    TpvAuditRptThread next;
    setUpNextRun(next);
    next.Open();
    ASSERT_EQ(next.PendingCount(), 1);
    // The two plays now pending are alike except for the record number. Taken purely in list
    // order, the end would go to 21, the older one.
    next.AddPendingRecord(play("4100", '0', 1000, 22));
    next.UpdatePlayLength("4100", '0', 1, 0, t0 + 10000);
    next.Pass();
    const QByteArray adt = readFile(adtFile());
    // The terminators on both sides make the match cover a whole text field and not two digits
    // inside another.
    const QByteArray recNo21 = QByteArray(1, char(0xFF)) + "21" + char(0xFF);
    const QByteArray recNo22 = QByteArray(1, char(0xFF)) + "22" + char(0xFF);
    EXPECT_TRUE(adt.contains(recNo22));
    EXPECT_FALSE(adt.contains(recNo21));
    ASSERT_EQ(next.PendingCount(), 1);
    EXPECT_EQ(next.PendingRecords()[0].Rec.RecordID, 21u);
    // Within one run the ends still go to the plays in the order they started.
    next.AddPendingRecord(play("4101", '1', 1000, 23));
    next.AddPendingRecord(play("4101", '1', 1000, 24));
    // 23 and 24 both belong to this run, so the end goes to 23; 21 and 24 remain.
    next.UpdatePlayLength("4101", '1', 1, 0, t0 + 20000);
    next.Pass();
    ASSERT_EQ(next.PendingCount(), 2);
    EXPECT_EQ(next.PendingRecords()[1].Rec.RecordID, 24u);
    next.Close();
}

TEST_F(AuditFolder, RunningThreadWritesAndKeepsTheRestAtTheEnd) {
    platform::SyncEvent ready;
    audit.ReadyEvent = &ready;
    audit.Resume();
    ASSERT_TRUE(ready.wait(10000));
    const std::uint32_t t0 = clock.tickCount();
    audit.AddPendingRecord(play("6000", '0', 1000, 5));
    audit.AddPendingRecord(play("6001", '1', 1000, 6));
    audit.UpdatePlayLength("6000", '0', 1, 0, t0 + 10000);
    // The thread makes its passes in its own time, so the test polls, up to 500 times with 10 ms
    // between, before it gives up.
    for (int i = 0; i < 500 && audit.PendingCount() != 1; ++i) {
        QCoreApplication::sendPostedEvents();
        QThread::msleep(10);
    }
    EXPECT_EQ(audit.PendingCount(), 1);
    // The message may arrive a little later than the count drops, so it gets a wait of its own.
    for (int i = 0; i < 100 && receiver.received.empty(); ++i) {
        QCoreApplication::sendPostedEvents();
        QThread::msleep(10);
    }
    ASSERT_EQ(receiver.received.size(), 1u);
    EXPECT_EQ(receiver.received[0].RecordID, 5u);
    // Terminate() asks the thread to end and WaitFor() returns when it has; by then 6001 must be
    // saved in the pending file.
    audit.Terminate();
    audit.WaitFor();
    EXPECT_EQ(readFile(TpvAuditRptThread::PendingFileName()).size(), 1024 + 138);
    EXPECT_EQ(readFile(adtFile()).count("6000"), 1);
    const QString log = stopLog();
    EXPECT_TRUE(log.contains("Starting."));
    EXPECT_TRUE(log.contains("Station number: S1"));
    EXPECT_TRUE(log.contains("Audit File changed to: Adt_Rpt.adt"));
    EXPECT_TRUE(log.contains("List orphan maintenance interval: 30 seconds."));
    EXPECT_TRUE(log.contains("Pending audit records: 1"));
}
