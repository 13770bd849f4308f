/*
 * Checks the rotation of numbered cuts under one cart name, the store that keeps such carts, the
 * pass that drops carts whose files are gone, and the timer thread. The cart tests work on single
 * objects; the store tests then add, find, advance, replace and delete records built by the same
 * small helper. Tests that read the event log use a fixture that points the program's home to a
 * temporary folder and must stop the log before reading it. One test runs the clean-up in a second
 * thread while records are being added, and the timer test relies on real time.
 */
#include "durnell/shell/MultiCutCart.h"
#include "durnell/shell/engineLog.h"
#include "durnell/shell/multiCutStore.h"
#include "platform/files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>
#include <vector>

using namespace durnell;

namespace {

// The days 10 and 20 and the stamp 1234 are the same for every cart built here, and the rotation
// test reads them back. Cut numbers are narrowed to 16 bits.
MultiCutCart cartWithCuts(const QString& name, const std::vector<int>& cuts) {
    MultiCutCart c(name, 10, 20, 1234);
    for (int cut : cuts)
        c.AddCut(std::uint16_t(cut));
    return c;
}

TEST(MultiCutCart, RotatesThroughItsCuts) {
    MultiCutCart c = cartWithCuts("/audio/1234", {1, 2, 3});
    EXPECT_EQ(c.GetCurrentCut(), "/audio/1234-01");
    // GetNextCut moves first and then returns the cut it reached, so the first call gives 02, not
    // 01. After the third call wraps to 01, the fourth leaves the pointer at 1.
    const char* expected[] = {"/audio/1234-02", "/audio/1234-03", "/audio/1234-01", "/audio/1234-02"};
    for (const char* e : expected)
        EXPECT_EQ(c.GetNextCut(), e);
    EXPECT_EQ(c.GetPointer(), 1);
    // This is an index, not a count: three cuts give 2, and an empty list gives -1.
    EXPECT_EQ(c.GetLastIndex(), 2);
    EXPECT_EQ(c.StartDay(), 10);
    EXPECT_EQ(c.EndDay(), 20);
    EXPECT_EQ(c.GetDateStamp(), 1234);
}

// A pointer outside the list goes to the first cut, not to the nearest one, so 3 or 99 on three
// cuts gives 0. Without cuts it is -1 whatever is set.
TEST(MultiCutCart, PointerRules) {
    const struct {
        std::vector<int> cuts;
        int setTo;
        int pointer;
        const char* current;
    } cases[] = {
        {{1, 2, 3}, 2, 2, "X-03"},
        {{1, 2, 3}, 3, 0, "X-01"}, // past the last cut: the first
        {{1, 2, 3}, 99, 0, "X-01"},
        {{1, 2, 3}, -4, 0, "X-01"}, // never before the first
        {{5}, 0, 0, "X-05"},
        {{}, 0, -1, ""}, // an empty list has no current cut
        {{}, 3, -1, ""},
    };
    for (const auto& c : cases) {
        MultiCutCart m = cartWithCuts("X", c.cuts);
        m.SetPointer(c.setTo);
        EXPECT_EQ(m.GetPointer(), c.pointer) << c.setTo;
        EXPECT_EQ(m.GetCurrentCut(), c.current) << c.setTo;
    }
    MultiCutCart empty("X", 0, 0, 0);
    // Asking an empty cart for its next cut must neither fail nor move the pointer away from -1.
    EXPECT_EQ(empty.GetNextCut(), "");
    EXPECT_EQ(empty.GetPointer(), -1);

    // Cleared and filled again, the rotation starts at the first cut.
    MultiCutCart m = cartWithCuts("X", {1, 2, 3});
    // The pointer stands on the third cut before the list is cleared. If it survived, it would lie
    // past the end of the two cuts added afterwards.
    m.SetPointer(2);
    m.Clear();
    EXPECT_EQ(m.GetLastIndex(), -1);
    EXPECT_EQ(m.GetCurrentCut(), "");
    m.AddCut(8);
    m.AddCut(9);
    EXPECT_EQ(m.GetCurrentCut(), "X-08");
}

// Numbers are padded to at least two digits and never shortened; 0 and 65535 are the ends of the
// 16-bit range.
TEST(MultiCutCart, CutNamesAndLogText) {
    const std::pair<int, const char*> suffixes[] = {
        {7, "X-07"}, {12, "X-12"}, {100, "X-100"}, {0, "X-00"}, {65535, "X-65535"}};
    for (const auto& [cut, name] : suffixes)
        EXPECT_EQ(cartWithCuts("X", {cut}).GetCurrentCut(), name);
    // Each pair shows the position in brackets and then the cut number, so cut 9 in second place
    // reads "(1): 09".
    EXPECT_EQ(cartWithCuts("X", {4, 9}).LogText(), "[ X : (0): 04 (1): 09 ]");
    EXPECT_EQ(cartWithCuts("X", {}).LogText(), "[ X : ]");
    EXPECT_EQ(cartWithCuts("/a/b", {10, 100}).LogText(), "[ /a/b : (0): 10 (1): 100 ]");
}

TEST(MultiCutCart, NamesAndListsStayWithinTheRecord) {
    // The limit of 299 cuts the longer name down, and a name of exactly that length stays whole.
    EXPECT_EQ(MultiCutCart(QString(400, 'n'), 0, 0, 0).GetCartName(), QString(299, 'n'));
    EXPECT_EQ(MultiCutCart(QString(299, 'n'), 0, 0, 0).GetCartName(), QString(299, 'n'));
    // A name is never cut inside a character.
    const QString wide = QString(298, 'n') + QStringLiteral("\u00e9\u00e9");
    // After 298 one-byte letters there is room for one byte more, but the accented letter takes
    // two in UTF-8. It is dropped whole, and the name ends at 298.
    EXPECT_EQ(MultiCutCart(wide, 0, 0, 0).GetCartName(), QString(298, 'n'));
    EXPECT_EQ(MultiCutCart().GetCartName(), "");
    MultiCutCart full("X", 0, 0, 0);
    for (int i = 0; i < 120; ++i)
        full.AddCut(std::uint16_t(i + 1));
    // A cart holds 100 cuts, with indexes 0 to 99. The last 20 of the 120 are dropped without
    // disturbing those before them, so index 99 still holds cut 100.
    EXPECT_EQ(full.GetLastIndex(), 99);
    EXPECT_EQ(full.GetCut(99), 100);
}

// Count and RecordAt are separate calls, so the tests use this only while no other thread changes
// the store.
QStringList names(const TMultiCutStore& store) {
    QStringList out;
    for (int i = 0; i < store.Count(); ++i)
        out << store.RecordAt(i)->GetCartName();
    return out;
}

TEST(MultiCutStore, KeepsRecordsInOrder) {
    TMultiCutStore store;
    EXPECT_FALSE(store.Exists());
    // Until the store is created, a record is refused and not kept for later.
    EXPECT_FALSE(store.addMultiCutCart(cartWithCuts("A", {1})));
    store.pCreateMultiCutStore(TMultiCutStore::kInitialCapacity);
    EXPECT_EQ(store.Capacity(), 10000);
    EXPECT_EQ(store.LastIndex(), -1);
    for (const char* n : {"A", "B", "C", "D"})
        EXPECT_TRUE(store.addMultiCutCart(cartWithCuts(n, {1, 2})));
    EXPECT_TRUE(store.deleteMultiCutCartAt(1));
    // Three records are left after "B" went, so 3 is the first index past the end.
    EXPECT_FALSE(store.deleteMultiCutCartAt(3));
    EXPECT_FALSE(store.deleteMultiCutCartAt(-1));
    EXPECT_EQ(names(store), QStringList({"A", "C", "D"}));
    EXPECT_EQ(store.fFindMultiCutCart("D"), 2);
    EXPECT_EQ(store.fFindMultiCutCart("B"), -1);

    // A played cut advances its master's record; other names change nothing.
    store.IncrementMultiCutCartPointer("C-01");
    store.IncrementMultiCutCartPointer("C");
    store.IncrementMultiCutCartPointer("E-01");
    EXPECT_EQ(store.RecordAt(1)->GetPointer(), 1);
    EXPECT_EQ(store.RecordAt(0)->GetPointer(), 0);
    // "C" has two cuts, so the second advance wraps its pointer from 1 to 0.
    store.IncrementMultiCutCartPointer("C-02");
    EXPECT_EQ(store.RecordAt(1)->GetPointer(), 0);

    // Created anew, the store forgets every record.
    store.pCreateMultiCutStore(store.Capacity());
    EXPECT_EQ(store.Count(), 0);
}

TEST(MultiCutStore, GrowsWhenFull) {
    TMultiCutStore store;
    store.pCreateMultiCutStore(2);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(store.addMultiCutCart(cartWithCuts(QString::number(i), {1})));
    // A full store grows by 5000 places, here from 2 to 5002, and the records already in it keep
    // their order.
    EXPECT_EQ(store.Capacity(), 5002);
    EXPECT_EQ(names(store), QStringList({"0", "1", "2"}));
}

// The caller passes the copy as it was taken and the changed one; the stored record must still
// equal the first unless the call is forced.
TEST(MultiCutStore, AChangedCopyGoesBackOnlyOverTheRecordItWasTakenFrom) {
    TMultiCutStore store;
    store.pCreateMultiCutStore(10);
    store.addMultiCutCart(cartWithCuts("A", {1, 2, 3}));
    store.addMultiCutCart(cartWithCuts("B", {1, 2}));
    // This must be a copy, not a reference, because it serves as the old state after the record
    // itself has changed.
    const MultiCutCart before = *store.RecordAt(0);
    MultiCutCart after = before;
    after.SetPointer(2);
    // Nothing came in meanwhile: the copy replaces the record.
    EXPECT_TRUE(store.fReplaceMultiCutCart(before, after, false));
    EXPECT_EQ(store.RecordAt(0)->GetPointer(), 2);
    // A rotation advance came in after the copy was taken: refused unless forced.
    store.IncrementMultiCutCartPointer("A-03");
    EXPECT_EQ(store.RecordAt(0)->GetPointer(), 0);
    // The copy says pointer 2 while the record now says 0. Writing it back would undo the advance,
    // so the call is refused and the record stays as it is.
    EXPECT_FALSE(store.fReplaceMultiCutCart(after, after, false));
    EXPECT_EQ(store.RecordAt(0)->GetPointer(), 0);
    EXPECT_TRUE(store.fReplaceMultiCutCart(after, after, true));
    EXPECT_EQ(store.RecordAt(0)->GetPointer(), 2);
    // A record that went (the store made anew) is not brought back.
    store.pCreateMultiCutStore(10);
    // Forcing skips the comparison only; without a record to replace, nothing is added.
    EXPECT_FALSE(store.fReplaceMultiCutCart(after, after, true));
    EXPECT_EQ(store.Count(), 0);
    EXPECT_EQ(names(store), QStringList());
}

class MultiCutCleanup : public ::testing::Test {
protected:
    // The home variable must be set before the log starts, so that the log file is made in the
    // temporary folder. The log is handed to the engine code only once it runs.
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        qputenv("DURNELL_HOME", home.path().toLocal8Bit());
        platform::setProgramHomeVariable("DURNELL_HOME");
        log.SetDebugLogging(true);
        ASSERT_TRUE(log.Start());
        setEngineLog(&log);
    }
    // The engine code lets go of the log before it stops, so nothing can write to a log that has
    // ended.
    void TearDown() override {
        setEngineLog(nullptr);
        log.Stop();
        qunsetenv("DURNELL_HOME");
    }
    QStringList logTexts() {
        // Stopping first gets every pending line into the file. Whatever is logged after this call
        // is missing, so a test calls it last.
        log.Stop();
        QStringList out;
        for (const QString& f : QDir(home.path()).entryList({"*_Durnell_EventLog.dmp"})) {
            QFile file(home.filePath(f));
            file.open(QIODevice::ReadOnly);
            for (QString line : QString::fromUtf8(file.readAll()).split('\n')) {
                line = line.trimmed();
                // The first 24 characters are the time stamp. Shorter lines and the writer's own
                // are left out.
                if (line.size() > 24 && !line.mid(24).startsWith("[TpvLogThread"))
                    out << line.mid(24);
            }
        }
        return out;
    }
    void touch(const QString& name) {
        QFile f(home.filePath(name + ".kub"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Declared before the log and so destroyed after it: the folder is still there when the log
    // object goes.
    QTemporaryDir home;
    TEngineLog log;
};

TEST_F(MultiCutCleanup, RemovesTheRecordsWhoseFilesAreGone) {
    TMultiCutStore store;
    store.pCreateMultiCutStore(100);
    touch("A");
    touch("D");
    for (const char* n : {"A", "B", "C", "D", "E"})
        store.addMultiCutCart(cartWithCuts(home.filePath(n), {1, 3}));
    // The store holds names without the extension and the files are made with ".kub", so the pass
    // has to add it before it asks this function.
    auto exists = [](const QString& f) { return QFile::exists(f); };
    EXPECT_EQ(store.CleanupThreadCleanup(exists), 3); // two missing ones in a row, and the last
    EXPECT_EQ(names(store), QStringList({home.filePath("A"), home.filePath("D")}));
    EXPECT_EQ(store.CleanupThreadCleanup(exists), 0);
    QFile::remove(home.filePath("A.kub"));
    QFile::remove(home.filePath("D.kub"));
    EXPECT_EQ(store.CleanupThreadCleanup(exists), 2);
    EXPECT_EQ(store.Count(), 0);

    TMultiCutStore none;
    // A store that was never created has nothing to remove. The pass still logs its start, and its
    // end with three dots, which is the last expected line.
    EXPECT_EQ(none.CleanupThreadCleanup(exists), 0);

    const QStringList lines = logTexts();
    const QStringList first = {
        "[ CleanupThread ] - Running...",
        "[ CleanupThreadCleanup ] 3 items removed.",
        "[ logMultiCutCartArray ] - MultiCutCarts :",
        "[ " + home.filePath("A") + " : (0): 01 (1): 03 ]",
        "[ " + home.filePath("D") + " : (0): 01 (1): 03 ]",
        "[ CleanupThread ] - finished.",
        "[ CleanupThread ] - Running...",
        "[ CleanupThreadCleanup ] 0 items removed.",
        "[ CleanupThread ] - finished.",
        "[ CleanupThread ] - Running...",
        "[ CleanupThreadCleanup ] 2 items removed.",
        "[ logMultiCutCartArray ] - MultiCutCarts :",
        "[ CleanupThread ] - finished.",
        "[ CleanupThread ] - Running...",
        "[ CleanupThread ] - finished...",
    };
    // Only the tail is compared, since other lines may stand before the four passes. The list of
    // carts follows only a pass that removed something: the second has none, and the third has the
    // heading alone because the store is empty.
    EXPECT_EQ(lines.mid(lines.size() - first.size()), first);
}

TEST_F(MultiCutCleanup, WithoutDebugLoggingThePassWritesNothing) {
    log.SetDebugLogging(false);
    TMultiCutStore store;
    store.pCreateMultiCutStore(10);
    store.addMultiCutCart(cartWithCuts(home.filePath("gone"), {1}));
    // The record is still removed; switching off debug logging silences the pass but does not
    // change its work.
    EXPECT_EQ(store.CleanupThreadCleanup([](const QString& f) { return QFile::exists(f); }), 1);
    for (const QString& l : logTexts())
        EXPECT_FALSE(l.contains("Cleanup")) << l.toStdString();
}

TEST(TimerThread, TicksWhileEnabledAndStops) {
    std::atomic<int> ticks{0};
    // The callback uses the counter by reference, so the counter is declared first and outlives
    // the timer.
    TTimerThread timer([&] { ++ticks; });
    timer.SetInterval(20);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(ticks.load(), 0); // not enabled yet
    timer.SetEnabled(true);
    // Three ticks need about 60 ms. The loop allows some two seconds for a busy machine and ends
    // as soon as they are there.
    for (int i = 0; i < 200 && ticks.load() < 3; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GE(ticks.load(), 3);
    timer.SetEnabled(false);
    const int stopped = ticks.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // One tick may already be under way when the timer is disabled, so a single late one is
    // allowed.
    EXPECT_LE(ticks.load(), stopped + 1);
    // A long interval does not hold up the end.
    timer.SetInterval(600000);
    timer.SetEnabled(true);
    const auto before = std::chrono::steady_clock::now();
    // The next tick is ten minutes away, so Stop has to wake the waiting thread instead of letting
    // the interval run out.
    timer.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(2));
}

TEST(MultiCutStore, PlayersAndTheCleanupShareTheLock) {
    TMultiCutStore store;
    // Room for 10 records only, so the store also has to grow while the other thread is removing
    // records.
    store.pCreateMultiCutStore(10);
    std::atomic<bool> stop{false};
    std::thread cleaner([&] {
        while (!stop) {
            store.CleanupThreadCleanup([](const QString& f) { return !f.startsWith("gone"); });
            // The engine runs the clean-up on a timer. Run back to back, a pass takes the lock
            // again before the waiting player gets it (the mutex is not fair) and starves it.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    for (int i = 0; i < 2000; ++i) {
        // Even numbers are kept and odd ones go, which leaves 1000 of the 2000 carts, each with a
        // name of its own.
        store.addMultiCutCart(cartWithCuts(QString(i % 2 ? "gone" : "kept") + QString::number(i), {1, 2}));
        store.IncrementMultiCutCartPointer("kept0-01");
    }
    stop = true;
    cleaner.join();
    // The other thread may have made its last pass before the last "gone" cart was added, so one
    // more pass after the join settles the count.
    store.CleanupThreadCleanup([](const QString& f) { return !f.startsWith("gone"); });
    EXPECT_EQ(store.Count(), 1000);
    std::set<QString> seen;
    for (const QString& n : names(store)) {
        EXPECT_TRUE(n.startsWith("kept"));
        seen.insert(n);
    }
    // A set drops duplicates, so 1000 different names show that no record was doubled or
    // overwritten while others moved up.
    EXPECT_EQ(seen.size(), 1000u);
}

} // namespace

namespace {

// With room for one record, the second one forces the growth from 1 to 5001. Its closing line must
// be the last in the log, which shows that the growth ran through to its end.
TEST_F(MultiCutCleanup, GrowingTheStoreIsLoggedToTheEnd) {
    TMultiCutStore store;
    store.pCreateMultiCutStore(1);
    store.addMultiCutCart(cartWithCuts("first", {1}));
    store.addMultiCutCart(cartWithCuts("second", {1}));
    const QStringList lines = logTexts();
    const QStringList growth = {"[ addMultiCutCart ] - Expanding MultiCut Array...",
                                "[ addMultiCutCart ] - Array Expanded from: (1) to: (5001)",
                                "[ addMultiCutCart ] - Expansion Complete."};
    EXPECT_EQ(lines.mid(lines.size() - growth.size()), growth);
}

} // namespace
