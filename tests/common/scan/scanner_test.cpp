/*
 * Runs the audio-folder scanner the way an owning window would and compares its inventory and
 * results files byte for byte with values worked out from generated carts. ScanRun starts
 * TKub_Thread with a MessageSink as owner, posts save requests, waits for message kinds to arrive
 * and finally posts the quit message. Messages reach the sink only while events are pumped, so the
 * thread tests call testApp() first and wait through waitKind or pumpFor. The remaining tests call
 * the inventory build, the drive check and the results save directly, with no thread.
 */
#include "common/formats/kubFixture.h"
#include "common/scan/Kub_Thread.h"
#include "common/scan/driveKind.h"
#include "common/scan/kubScanResults.h"
#include "scanTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

using namespace scan;
using namespace kubtest;
using platform::msg::WM_KUBTHREADMSG;
using platform::msg::WM_KUBTHREADQUIT;
using platform::msg::WM_KUBTHREADSAVEMSG;

namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One 55-byte inventory record, laid out here field by field.
QByteArray invRecord(const char* cart, const char* desc, const char* logLen, std::int32_t length,
                     std::int32_t aux, std::int32_t beg, std::int32_t end) {
    // The fields are 9 bytes of cart, 25 of description and 5 of length text, then four 32-bit
    // numbers at 39, 43, 47 and 51, which ends at 55. Zero filling pads short texts; a longer text
    // would run into the next field.
    QByteArray r(55, '\0');
    std::memcpy(r.data(), cart, std::strlen(cart));
    std::memcpy(r.data() + 9, desc, std::strlen(desc));
    std::memcpy(r.data() + 34, logLen, std::strlen(logLen));
    // Numbers are stored lowest byte first whatever the host: 2048 becomes 00 08 00 00. The
    // unsigned cast keeps the shift free of sign bits.
    for (int i = 0; i < 4; ++i) {
        r[39 + i] = char(std::uint32_t(length) >> (8 * i));
        r[43 + i] = char(std::uint32_t(aux) >> (8 * i));
        r[47 + i] = char(std::uint32_t(beg) >> (8 * i));
        r[51 + i] = char(std::uint32_t(end) >> (8 * i));
    }
    return r;
}

// Whole days turned into seconds counted from day 25202: 13798 * 86400 = 1192147200, which still
// fits a signed 32-bit field.
constexpr std::int32_t Beg = (39000 - 25202) * 86400; // day 39000 of the header, 2007-10-11
constexpr std::int32_t End = (39100 - 25202) * 86400;

// The generated audio folder: singles, masters with cuts, a cart of no known kind, a header of
// no known version, a short file, an over-long name and a file of another kind.
void makeStation(const QString& dir) {
    // The inventory test expects header lengths scaled by 1024/7055 and cut to whole numbers:
    // 14110 gives 2048, 7055 gives 1024, 2822 gives 409 and 1411 gives 204.
    ASSERT_TRUE(singleCart(V13, "Single one", 14110).u32(132, 7055).write(dir + "/1000.Kub"));
    // Bit 1 of the mask at 124 stands for node 2. The lower-case extension also checks that the
    // "*.Kub" pattern ignores case.
    ASSERT_TRUE(singleCart(V14, "Single on node two only", 1411).u16(124, 0x0002).write(dir + "/1001.kub"));
    // The next cut is 2, so the inventory takes its length from 2000-02 (2822, giving 409). Cart
    // 3000 names cut 5, which has no file, and falls back to its first cut.
    ASSERT_TRUE(masterCart(V13, "Master with two cuts", 2, {1, 2}).write(dir + "/2000.Kub"));
    ASSERT_TRUE(singleCart(V13, "Cut one", 1411).write(dir + "/2000-01.Kub"));
    ASSERT_TRUE(singleCart(V13, "Cut two", 2822).write(dir + "/2000-02.KUB"));
    ASSERT_TRUE(masterCart(V14, "Master, next cut missing", 5, {1}).write(dir + "/3000.Kub"));
    ASSERT_TRUE(singleCart(V13, "Only cut", 14110).write(dir + "/3000-01.Kub"));
    // With the field at 252 cleared the cart has no known kind. It still counts as a record, of
    // kind 'E' with zero lengths.
    ASSERT_TRUE(singleCart(V13, "Unmarked", 1411).u32(252, 0).write(dir + "/4000.Kub"));
    KubFixture odd = singleCart(V13, "Odd version", 1411).u32(252, 0x11223344);
    // Exactly the 20 characters of the text are copied, without its closing zero.
    std::memcpy(odd.b.data(), "Kub File Version 0.9", 20);
    ASSERT_TRUE(odd.write(dir + "/9000.Kub"));
    ASSERT_TRUE(singleCart(V13, "Short", 10).write(dir + "/5000.Kub", 0, 100));
    // This name has 14 characters, over the limit of 12. Of the 12 files written here, the .txt is
    // not matched, so 11 are queued; this one and the short file are then refused, which leaves 9.
    ASSERT_TRUE(singleCart(V13, "Long name", 10).write(dir + "/ABCDEFGHIJ.Kub"));
    ASSERT_TRUE(singleCart(V13, "Not audio", 10).write(dir + "/6000.txt"));
}

// In cart order, a master directly before its cuts. The kinds array in the inventory test runs
// parallel to this list.
const char* const ScannedCarts[] = {"1000", "1001",    "2000", "2000-01", "2000-02",
                                    "3000", "3000-01", "4000", "9000"};

// The sink is declared before the scanner, so it is destroyed after it and the scanner's Owner
// pointer stays valid throughout.
struct ScanRun {
    MessageSink sink;
    std::unique_ptr<TKub_Thread> scanner;
    void start(const QStringList& folders, const QString& base, bool subfolders = false) {
        scanner = std::make_unique<TKub_Thread>(folders, true, subfolders, "*.Kub", base + "/RBINVCV.DAT",
                                                base + "/RBINVCV.EIF");
        scanner->ScanLogFileName = base + "/scan.log";
        // Settings are made before Resume(), while the thread is not yet running and cannot read
        // them half set.
        scanner->WorkerCount = 3;
        scanner->Owner = &sink;
        scanner->Resume();
    }
    // Kind 1 asks for the standard inventory and 0 for the scan results file. An empty name means
    // the default name given in start(), and a zero filter keeps the carts of all nodes.
    void save(std::uint8_t kind, const QString& name = QString(), formats::TNodeSet filter = 0) {
        auto rec = std::make_unique<TWM_KubTHREADSAVEMSG>();
        rec->Kind = kind;
        rec->FileName = name;
        rec->NodeFilter = filter;
        scanner->PostThreadMessage(WM_KUBTHREADSAVEMSG, std::move(rec));
    }
    // Counts all messages of the kind since the start, not just new ones, so a second save has to
    // be awaited with count 2.
    bool waitKind(int kind, std::size_t count = 1) {
        return pumpUntil([&] { return sink.ofKind(kind).size() >= count; }, 20000);
    }
    // The thread is waited for first, so its closing messages are already in the queue when the
    // last pump delivers them.
    void stop() {
        scanner->PostThreadMessage(WM_KUBTHREADQUIT);
        scanner->WaitFor();
        pumpFor(50);
    }
};

} // namespace

TEST(KubScanner, AGeneratedFolderGivesTheExactInventoryAndResultsFile) {
    testApp();
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("audio");
    const QString audio = dir.path() + "/audio";
    makeStation(audio);
    QDir(audio).mkdir("sub");
    ASSERT_TRUE(singleCart(V13, "In a subfolder", 10).write(audio + "/sub/7000.Kub"));

    ScanRun run;
    run.start({audio}, dir.path());
    // Asked for before the scan can have completed: carried out once it has.
    run.save(1);
    run.save(0, dir.path() + "/named.EIF");
    ASSERT_TRUE(run.waitKind(kmStdInventorySaved));
    ASSERT_TRUE(run.waitKind(kmScanResultsSaved));
    ASSERT_EQ(run.sink.ofKind(kmScanComplete).size(), 1u);
    EXPECT_TRUE(run.sink.ofKind(kmScanComplete)[0].text.contains("] pScanComplete event. Elapsed Time: "));
    EXPECT_TRUE(run.sink.ofKind(kmScanComplete)[0].text.endsWith(" (9 records)"));
    // The text stops inside the seconds, so any elapsed time under 10 seconds matches.
    EXPECT_TRUE(run.sink.ofKind(kmStdInventorySaved)[0].text.contains(
        "] Std inventory file has been saved to " + dir.path() + "/RBINVCV.DAT [ET: 00:00:0"));

    // The standard inventory: masters and singles in cart order, cuts left out.
    QByteArray expected;
    // Lengths follow the scaling in makeStation. Carts 4000 and 9000, of no known kind or version,
    // keep their texts and dates but have zero lengths.
    expected += invRecord("1000", "Single one", " 3:30", 2048, 1024, Beg, End);
    expected += invRecord("1001", "Single on node two only", " 3:30", 204, 204, Beg, End);
    expected += invRecord("2000", "Master with two cuts", " 3:00", 409, 409, Beg, End);       // from cut 02
    expected += invRecord("3000", "Master, next cut missing", " 3:00", 2048, 2048, Beg, End); // first cut
    expected += invRecord("4000", "Unmarked", " 3:30", 0, 0, Beg, End);
    expected += invRecord("9000", "Odd version", " 3:30", 0, 0, Beg, End);
    // Hex text makes a mismatch readable, as the records are full of zero bytes.
    EXPECT_EQ(readAll(dir.path() + "/RBINVCV.DAT").toHex().toStdString(), expected.toHex().toStdString());

    // The scan results file: its header, then every valid file in cart order.
    const QByteArray eif = readAll(dir.path() + "/named.EIF");
    // A header of 257 bytes and nine records of 2349 come to 21398 bytes.
    ASSERT_EQ(eif.size(), 257 + 9 * 2349);
    EXPECT_EQ(eif.left(4), QByteArray("\x02\x00\x00\x00", 4));
    // A length byte, 0x12 for 18 characters, comes before the text. The literal is split because
    // the E would otherwise be read as a further hex digit of the escape. With the 4-byte number
    // before it and 234 zeros after it, the header fills 257 bytes.
    EXPECT_EQ(eif.mid(4, 19), QByteArray("\x12"
                                         "EIF File Version 2"));
    EXPECT_EQ(eif.mid(23, 234), QByteArray(234, '\0'));
    const char kinds[] = {'S', 'S', 'M', 'C', 'C', 'M', 'C', 'E', 'E'};
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(ScannedCarts[i]);
        const QByteArray rec = eif.mid(257 + i * 2349, 2349);
        EXPECT_EQ(rec.left(audio.size() + 2), (audio + "/").toUtf8() + '\0');
        const QByteArray cart(ScannedCarts[i]);
        EXPECT_EQ(rec.mid(290, 1 + cart.size()), char(cart.size()) + cart);
        // The byte at 261 holds the name's length and the text follows it. The name keeps the case
        // found on disk, so it can be used to open the file again.
        const QByteArray name = rec.mid(262, rec[261]);
        EXPECT_TRUE(name.startsWith(cart + ".")) << name.toStdString();
        // The first 2048 bytes of the audio file are stored unchanged at 300, which puts the kind
        // letter at 2348, the record's last byte.
        EXPECT_EQ(rec.mid(300, 2048), readAll(audio + "/" + QString::fromLatin1(name)).left(2048));
        std::int64_t size = 0;
        // Copied out because offset 274 need not be aligned for a 64-bit read.
        std::memcpy(&size, rec.constData() + 274, 8);
        EXPECT_EQ(size, cart == "5000" ? 100 : 2048 + 512);
        EXPECT_EQ(rec[2348], kinds[i]);
    }

    // A node filter keeps the carts on that node: only 1001 is on node 2.
    run.save(1, dir.path() + "/NODE2.DAT", formats::TNodeSet(1) << 1);
    // Node n is bit n - 1 of the filter, so node 2 is 1 << 1 and node 64 is 1 << 63. The count is
    // 2 because the first save is still in the sink.
    ASSERT_TRUE(run.waitKind(kmStdInventorySaved, 2));
    EXPECT_EQ(readAll(dir.path() + "/NODE2.DAT"),
              invRecord("1001", "Single on node two only", " 3:30", 204, 204, Beg, End));
    // No cart on node 64: the inventory holds one empty record.
    run.save(1, dir.path() + "/NODE64.DAT", formats::TNodeSet(1) << 63);
    ASSERT_TRUE(run.waitKind(kmStdInventorySaved, 3));
    EXPECT_EQ(readAll(dir.path() + "/NODE64.DAT"), QByteArray(55, '\0'));
    // An empty name saves the scan results under the default name.
    run.save(0);
    ASSERT_TRUE(run.waitKind(kmScanResultsSaved, 2));
    // The default name was given in start(). The node filters used in between must not have
    // changed the scan results.
    EXPECT_EQ(readAll(dir.path() + "/RBINVCV.EIF"), eif);

    run.stop();
    const QStringList texts = run.sink.texts();
    EXPECT_TRUE(run.sink.hasText("] Processed Files: 9 Total Files Added to Queue: 11 Inventory Count: 9"));
    EXPECT_TRUE(texts.back().endsWith("] Thread cleanup complete."));
    for (const char* step :
         {"] Created Logging thread.", "] Thread started.", "] Created Queue thread.",
          "] WorkerThreads : Thread 3 of 3 created.", "] Owned threads = 6", "] Shutdown started",
          "] WrkrThreads = 3", "] Queue Thread 1 stopped.", "] Logging Thread 0 stopped."})
        EXPECT_TRUE(run.sink.hasText(step)) << step;
    EXPECT_TRUE(run.sink.hasText("] CreateScanThreads : Thread for " + audio + " created."));
    for (const Posted& p : run.sink.got) {
        EXPECT_EQ(p.msg, WM_KUBTHREADMSG);
        EXPECT_TRUE(p.text.startsWith("[TKub_Thread: ")) << p.text.toStdString();
    }

    // The scan's own log names the files it left out and why.
    const QString log = QString::fromUtf8(readAll(dir.path() + "/scan.log"));
    EXPECT_TRUE(
        log.contains(" " + audio + "/5000.Kub is not a valid audio file. File " + audio +
                     "/5000.Kub is too short for a Kub header (100 of 2048 bytes). [fReadFileHeader]"));
    EXPECT_TRUE(log.contains("ABCDEFGHIJ.Kub is longer than 12 characters; file skipped. [fReadFileHeader]"));
    EXPECT_TRUE(log.contains("[TKub_QueueThread: "));
    EXPECT_TRUE(log.contains("Added CartNo 2000-02 in record "));
    EXPECT_TRUE(log.contains("[TSearchThread: "));
    EXPECT_TRUE(log.contains(" FileFound: 2000-02.KUB"));
    // The scan was started without subfolders, so the cart in "sub" must not even be mentioned.
    EXPECT_FALSE(log.contains("7000.Kub"));
}

TEST(KubScanner, SubfoldersButNoLinkedFoldersAndSeveralFolders) {
    testApp();
    QTemporaryDir dir;
    const QString a = dir.path() + "/a", b = dir.path() + "/b", empty = dir.path() + "/empty";
    QDir(dir.path()).mkpath("a/deeper/deepest");
    QDir(dir.path()).mkpath("b");
    QDir(dir.path()).mkpath("empty");
    for (int i = 0; i < 300; ++i)
        ASSERT_TRUE(singleCart(V13, "Bulk", 1411).write(QString("%1/%2.Kub").arg(a).arg(8000 + i), 0));
    ASSERT_TRUE(singleCart(V13, "Deep", 1411).write(a + "/deeper/deepest/7001.Kub"));
    ASSERT_TRUE(singleCart(V13, "Other", 1411).write(b + "/7002.Kub"));
    // A link back up the tree: followed, it would loop and find every file again.
    ASSERT_EQ(::symlink(QFile::encodeName(a).constData(), QFile::encodeName(a + "/deeper/loop").constData()),
              0);

    ScanRun run;
    // The empty folder gets a search thread but the empty name does not: four entries give three
    // search threads. The 300 bulk carts, one deep cart and one in b make 302 records.
    run.start({empty, "", a, b}, dir.path(), true);
    ASSERT_TRUE(run.waitKind(kmScanComplete));
    EXPECT_TRUE(run.sink.ofKind(kmScanComplete)[0].text.endsWith(" (302 records)"));
    run.save(1);
    ASSERT_TRUE(run.waitKind(kmStdInventorySaved));
    EXPECT_EQ(readAll(dir.path() + "/RBINVCV.DAT").size(), 302 * 55);
    run.stop();
    EXPECT_TRUE(run.sink.hasText("] Owned threads = 8")); // log, queue, 3 search threads, 3 workers
    EXPECT_TRUE(
        run.sink.hasText("] Processed Files: 302 Total Files Added to Queue: 302 Inventory Count: 302"));
}

TEST(KubScanner, NothingToScanCompletesAtOnceAndCannotBeSaved) {
    testApp();
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("quiet");
    ASSERT_TRUE(singleCart(V13, "Not matched", 10).write(dir.path() + "/quiet/1.wav"));
    // Two ways to find nothing: no folder at all, and a folder whose only file does not match the
    // pattern. Both report -1 records, not 0.
    for (const QStringList& folders : {QStringList{}, QStringList{dir.path() + "/quiet"}}) {
        SCOPED_TRACE(folders.join(",").toStdString());
        ScanRun run;
        run.start(folders, dir.path());
        ASSERT_TRUE(run.waitKind(kmScanCompleteEmpty));
        EXPECT_TRUE(run.sink.ofKind(kmScanCompleteEmpty)[0].text.endsWith(" (-1 records)"));
        EXPECT_TRUE(run.sink.ofKind(kmScanComplete).empty());
        run.save(1);
        ASSERT_TRUE(run.waitKind(kmStdInventoryNotSaved));
        EXPECT_TRUE(run.sink.ofKind(kmStdInventoryNotSaved)[0].text.endsWith(
            "] Could not save standard inventory file!."));
        run.save(0);
        // No message is awaited for the refused results save, so a fixed time is pumped before
        // checking that none reported success. The reason is looked for in the log after the stop.
        pumpFor(300);
        EXPECT_TRUE(run.sink.ofKind(kmScanResultsSaved).empty());
        run.stop();
        EXPECT_TRUE(run.sink.hasText("Inventory Count: -1"));
        EXPECT_FALSE(QFile::exists(dir.path() + "/RBINVCV.DAT"));
        const QString log = QString::fromUtf8(readAll(dir.path() + "/scan.log"));
        EXPECT_TRUE(log.contains(
            "Save of extended inventory file failed! Reason: There are no records in the inventory."));
        // Removed so that the second pass cannot find its expected text in the first pass's log.
        QFile::remove(dir.path() + "/scan.log");
    }
}

TEST(KubScanner, AQuitDuringTheScanStopsEverything) {
    testApp();
    QTemporaryDir dir;
    for (int i = 0; i < 500; ++i)
        ASSERT_TRUE(singleCart(V13, "Bulk", 1411).write(QString("%1/%2.Kub").arg(dir.path()).arg(i), 0));
    ScanRun run;
    run.start({dir.path()}, dir.path());
    run.save(1);
    // The quit may overtake both the scan and the pending save, so only the closing message is
    // checked and the save's outcome is left open.
    run.stop();
    EXPECT_TRUE(run.sink.got.back().text.endsWith("] Thread cleanup complete."));
}

TEST(KubScanResults, TheStandardInventoryBuildRaisesProgress) {
    std::vector<formats::TKubFileRec> recs(1200);
    for (std::size_t i = 0; i < recs.size(); ++i) {
        recs[i].CartName = QString::number(1000 + i);
        recs[i].Kind = 'E';
    }
    formats::TKubHeaderClass hc;
    std::vector<int> seen;
    hc.OnProgress = [&](formats::TKubHeaderClass*, int p) { seen.push_back(p); };
    formats::TRiboInvArray std;
    ASSERT_TRUE(fToStdInventory(hc, recs, std, 0));
    EXPECT_EQ(std.size(), 1200u);
    // Records 0, 100 and so on to 1100 give 12 calls, and the opening 0 and closing 100 make 14.
    // The call at record 100 reports 100 * 100 / 1200, cut to 8.
    ASSERT_EQ(seen.size(), 14u); // 0, then every 100 records, then 100
    EXPECT_EQ(seen[1], 0);
    EXPECT_EQ(seen[2], 8);
    EXPECT_EQ(seen.back(), 100);
}

TEST(DriveKind, NetworkFileSystemsAreTold) {
    EXPECT_EQ(fDriveKindOfFsType(0x6969), TDriveKind::Network);     // NFS
    EXPECT_EQ(fDriveKindOfFsType(0xFF534D42), TDriveKind::Network); // CIFS
    EXPECT_EQ(fDriveKindOfFsType(0xFE534D42), TDriveKind::Network); // SMB2
    EXPECT_EQ(fDriveKindOfFsType(0x517B), TDriveKind::Network);     // SMB
    EXPECT_EQ(fDriveKindOfFsType(0x65735546), TDriveKind::Network); // FUSE
    EXPECT_EQ(fDriveKindOfFsType(0xEF53), TDriveKind::Local);       // ext4
    EXPECT_EQ(fDriveKindOfFsType(0x01021994), TDriveKind::Local);   // tmpfs
    QTemporaryDir dir;
    // Holds as long as the machine's temporary folder is on a local disk. A path that does not
    // exist is told apart as NoRoot.
    EXPECT_EQ(fGetDriveKind(dir.path()), TDriveKind::Local);
    EXPECT_EQ(fGetDriveKind(dir.path() + "/missing"), TDriveKind::NoRoot);
}

TEST(KubScanResults, AFileThatMayNotBeWrittenIsRefusedAndKept) {
    QTemporaryDir dir;
    std::vector<formats::TKubFileRec> recs(3);
    for (std::size_t i = 0; i < recs.size(); ++i)
        recs[i].CartName = QString::number(2000 + i);
    formats::TKubHeaderClass hc;
    QString message;
    // Saved anew over a writable file.
    const QString name = dir.filePath("RBINVCV.EIF");
    {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old results");
    }
    ASSERT_TRUE(fSaveScanResults(hc, recs, name, 0, message)) << message.toStdString();
    EXPECT_EQ(QFileInfo(name).size(), 257 + 3 * formats::TKubFileRec::RecordSize);

    // A read-only file, and a folder in the file's place: refused, and left as they were.
    const QByteArray before = readAll(name);
    // The folder stays writable, so a save that renamed a new file into place would succeed here.
    // The refusal has to come from looking at the file itself.
    ASSERT_EQ(::chmod(QFile::encodeName(name).constData(), 0444), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir("FOLDER.EIF"));
    for (const QString& refused : {name, dir.filePath("FOLDER.EIF")}) {
        EXPECT_FALSE(fSaveScanResults(hc, recs, refused, 0, message));
        // The two sentences are joined without a space, and the comparison is exact.
        EXPECT_EQ(message, "Unable to open " + refused + "." + "Access to the file was denied.");
    }
    EXPECT_EQ(readAll(name), before);
    EXPECT_TRUE(QFileInfo(dir.filePath("FOLDER.EIF")).isDir());
    // A missing folder gives the "Unable to create" text, distinct from the refusal of an existing
    // entry.
    EXPECT_FALSE(fSaveScanResults(hc, recs, dir.filePath("no/RBINVCV.EIF"), 0, message));
    EXPECT_EQ(message, "Unable to create the file: " + dir.filePath("no/RBINVCV.EIF") + ".");
    // Only files are listed, so FOLDER.EIF does not appear, while a temporary file left by one of
    // the failed saves would.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"RBINVCV.EIF"});
}
