// The automation's data services on a real embedded database: the actions that use a task, the
// rewrite of a task's lines after an edit, and the switcher tasks that use a device.

#include "common/database/DMNexus.h"
#include "common/database/taskList.h"
#include "common/eventlog/pvLogThread.h"
#include "common/formats/byteFields.h"
#include "corvane/automation/automationData.h"
#include "corvane/automation/musicExport.h"
#include "corvane/automation/pvTaskObject.h"
#include "embeddedNexus.h"
#include "platform/dialogservice.h"
#include "support/privateTmpfs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace automation;
using database::TDMNexus;

namespace {

// Exercises the automation's task look-ups, line rewrites and music exports against an activated
// embedded database. Rows go in through the module's own tables with the add helpers, a service is
// then called on the same module, and its result is compared with expected lists, lines or file
// bytes. SetUp has to succeed first, as it fills the nexus pointer that helpers and tests work
// through. The export tests pass callbacks that record label, positions and log lines in an
// ExportWatch, which has to outlive the call.
class AutomationData : public ::testing::Test {
protected:
    void SetUp() override {
        QString message;
        ASSERT_TRUE(db.activate(message)) << message.toStdString();
        nexus = db.nexus.get();
    }

    // Checks with EXPECT because ASSERT compiles only in functions that return void. The id is
    // read from the row that Post leaves current.
    int addAction(const QString& name, const QStringList& lines) {
        database::TDbTable& t = nexus->nxTblActions;
        EXPECT_TRUE(t.Insert());
        t.SetFieldValue("ActionName", name);
        t.SetFieldValue("Data", database::taskListToData(lines));
        EXPECT_TRUE(t.Post());
        // The search data set is separate from the table just posted to, so it is refreshed here
        // for the calls that follow.
        nexus->nxTblActionsSearch.Refresh();
        return t.AsInteger("ActionID");
    }
    // A null task posts the row without setting Data, which gives a task that has a type but no
    // stored object.
    int addTask(const QString& name, const TpvTaskObject* task, int type) {
        database::TDbTable& t = nexus->nxTblTasks;
        EXPECT_TRUE(t.Insert());
        t.SetFieldValue("TaskName", name);
        t.SetFieldValue("TaskType", type);
        if (task)
            t.SetFieldValue("Data", TaskObjectData(*task));
        EXPECT_TRUE(t.Post());
        return t.AsInteger("TaskID");
    }
    // Cart numbers are padded to three digits, C000, C001 and so on, so text order agrees with
    // insertion order up to 1000 songs. A failed ASSERT in here leaves this helper but does not
    // stop the calling test.
    void addSongs(int n, const QString& prefix = QStringLiteral("C")) {
        database::TDbTable& t = nexus->nxTblMusicData;
        for (int i = 0; i < n; ++i) {
            ASSERT_TRUE(t.Insert());
            t.SetFieldValue("CartNo", QStringLiteral("%1%2").arg(prefix).arg(i, 3, 10, QChar('0')));
            t.SetFieldValue("Title", QStringLiteral("Title %1").arg(i));
            t.SetFieldValue("Artist", QStringLiteral("Artist %1").arg(i));
            ASSERT_TRUE(t.Post());
        }
    }
    QStringList actionLines(int actionID) {
        database::TDbTable& t = nexus->nxTblActionsSearch;
        // Refreshed first so the row is read as the service left it, not as this data set last
        // loaded it.
        t.Refresh();
        EXPECT_TRUE(t.Locate("ActionID", actionID));
        return database::taskListFromData(t.AsBytes("Data"));
    }

    testsupport::EmbeddedNexus db;
    // A reference into db, so db has to stay declared before it.
    testsupport::ProgramFolder& home = db.home;
    // Borrowed from db, which owns the module; null until SetUp has activated the database.
    TDMNexus* nexus = nullptr;
};

} // namespace

TEST_F(AutomationData, ActionsUsingATaskAreListedOnce) {
    // Top uses task 17 on two lines and must still be listed once. In Other, 170 must not pass for
    // 17, and in Third the text holds an equals sign of its own, so the id is what follows the
    // last one.
    const int a = addAction("Top", {"Start : x = 3", "Jingle : intro = 17", "Jingle : again = 17"});
    addAction("Other", {"Start : x = 3", "Not seventeen : = 170"});
    const int c = addAction("Third", {"Jingle : a = b = 17"});
    addAction("Empty", {});

    // The stale entry shows that the service replaces the list and does not append to it.
    QStringList list{"stale"};
    pGetActionsUsingTask(*nexus, 17, list);
    EXPECT_EQ(list,
              (QStringList{QStringLiteral("Top [ID: %1]").arg(a), QStringLiteral("Third [ID: %1]").arg(c)}));
    pGetActionsUsingTask(*nexus, 99, list);
    EXPECT_TRUE(list.isEmpty());
}

TEST_F(AutomationData, EditedTaskLinesAreRewrittenInEveryAction) {
    const int a = addAction("Top", {"Start : x = 3", "Old name : info = 17", "Old name : info = 17"});
    // This line already equals the new one, so it must be neither changed nor counted.
    const int b = addAction("Other", {"New name : info = 17", "Start : x = 3"});
    const QString newLine = database::TaskListLine("New name", "info", 17);

    int count = -1;
    QString error;
    ASSERT_TRUE(pUpdateTaskInActions(*nexus, 17, newLine, count, error)) << error.toStdString();
    // Counts changed lines, not actions: both belong to Top, and Other adds none.
    EXPECT_EQ(count, 2);
    EXPECT_EQ(TaskEditUpdateText(count), "Task edit action list update. 2 items updated.");
    EXPECT_EQ(actionLines(a), (QStringList{"Start : x = 3", newLine, newLine}));
    EXPECT_EQ(actionLines(b), (QStringList{"New name : info = 17", "Start : x = 3"}));

    // The same line again changes and counts nothing.
    ASSERT_TRUE(pUpdateTaskInActions(*nexus, 17, newLine, count, error));
    EXPECT_EQ(count, 0);
}

TEST_F(AutomationData, SwitcherTasksUsingADeviceAreFoundFromTheirObjects) {
    TpvDOutUpdate dout;
    dout.SwitcherID = 4;
    TpvSwitcherUpdate update;
    update.SwitcherID = 4;
    TpvSwitcherFade fade;
    fade.SwitcherID = 5;
    TpvFunction other; // another kind: never a user of a device

    const int d = addTask("Pulse", &dout, ttDOutUpdate);
    const int u = addTask("Switch", &update, ttSwitcherUpdate);
    addTask("Fade", &fade, ttSwitcherFade);
    // The type is that of a device task, but with no stored object there is no SwitcherID to
    // match.
    addTask("No object", nullptr, ttDOutUpdate);
    addTask("Nested", &other, ttFunction);
    // Posting last leaves this row current; its id is kept to show below that the search puts the
    // table back on it.
    const int current = addTask("Last", &other, ttFunction);

    QStringList list{"stale"};
    pGetTasksUsingResource(*nexus, 4, list);
    EXPECT_EQ(list, (QStringList{QStringLiteral("Pulse [ID: %1]").arg(d),
                                 QStringLiteral("Switch [ID: %1]").arg(u)}));
    EXPECT_EQ(nexus->nxTblTasks.AsInteger("TaskID"), current);
    // Device 0 matches nothing, not even the task without an object.
    pGetTasksUsingResource(*nexus, 0, list);
    EXPECT_TRUE(list.isEmpty());
}

// ---- music exports

namespace {

// The callbacks capture this, so the object must stay in place while an export uses them. A
// maximum of -1 means that the starting callback never ran.
struct ExportWatch {
    QStringList lines;
    QStringList asked;
    QString label;
    int maximum = -1;
    std::vector<int> positions;
    bool ended = false;

    // The three callbacks stand in the order start, move, end; the first receives the label and
    // the maximum together.
    TExportProgress progress() {
        return {[this](const QString& l, int max) { label = l, maximum = max; },
                [this](int p) { positions.push_back(p); }, [this] { ended = true; }};
    }
    TExportLog log() {
        return [this](const QString& l) { lines << l; };
    }
};

// An unreadable file and an empty one both give an empty array, so callers compare with content
// that is not empty.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST_F(AutomationData, MusicDataFileReplacesALongerOneByteForByte) {
    const QString file = home.filePath("music.gmd");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The old file takes 256 + 10 * 218 = 2436 bytes and the new one 256 + 3 * 218 = 910, so
        // any tail left behind would show in the size.
        f.write(QByteArray(256 + 10 * 218, 'z'));
    }
    database::TDbTable& t = nexus->nxTblMusicData;
    // The songs probe the slot edges: a cart of exactly 8 characters, a title of exactly 70, an
    // artist of 75 that has to be cut, and a letter outside ASCII.
    for (const formats::TMusicSong& s : {formats::TMusicSong{"ABCD1234", "Blue", "Red"},
                                         formats::TMusicSong{"X1", QString(70, 't'), "Ärtist"},
                                         formats::TMusicSong{"Y2", "Short", QString(75, 'a')}}) {
        ASSERT_TRUE(t.Insert());
        t.SetFieldValue("CartNo", s.CartNo);
        t.SetFieldValue("Title", s.Title);
        t.SetFieldValue("Artist", s.Artist);
        ASSERT_TRUE(t.Post());
    }
    ExportWatch w;
    ASSERT_TRUE(pExportMusicToTarn_File(file, t, w.progress(), w.log()));
    const QByteArray bytes = fileBytes(file);
    ASSERT_EQ(bytes.size(), 256 + 3 * 218);
    EXPECT_EQ(formats::getI32LE(bytes.constData()), 1);
    // The explicit length keeps the zero byte in the comparison: 25 characters of text and one
    // zero. With the 4-byte number before it and 226 zeros after it, the header makes 256 bytes.
    EXPECT_EQ(bytes.mid(4, 26), QByteArray("Music Data File Version 1\0", 26));
    EXPECT_EQ(bytes.mid(30, 226), QByteArray(226, '\0'));

    // The records follow in the data set's order; an 8-character cart fills its slot.
    std::vector<std::array<QString, 3>> got;
    for (int i = 0; i < 3; ++i) {
        formats::TMusicSong s;
        ASSERT_TRUE(formats::readMusicDataRecord(bytes, i, s));
        got.push_back({s.CartNo, s.Title, s.Artist});
    }
    const QByteArray first = bytes.mid(256, 218);
    // Cart and title touch with no separator, because the cart fills bytes 0 to 7 and the title
    // starts at 8.
    EXPECT_EQ(first.left(12), QByteArray("ABCD1234Blue"));
    EXPECT_EQ(first[12], '\0');
    // A record is 8 + 70 + 70 bytes for cart, title and artist, then 70 zeros from offset 148,
    // together 218.
    EXPECT_EQ(first.mid(148), QByteArray(70, '\0'));
    EXPECT_EQ(bytes.mid(256 + 218 + 8, 70), QByteArray(70, 't')); // a full slot has no zero byte
    // Arrays compare by their first element, so sorting by cart gives fixed places: ABCD1234, X1,
    // Y2.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got[0][0], "ABCD1234");
    EXPECT_EQ(got[1][2], QStringLiteral("Ärtist"));
    EXPECT_EQ(got[2][2], QString(70, 'a'));

    EXPECT_EQ(w.label, "Exporting 3 records.");
    EXPECT_EQ(w.maximum, 3);
    EXPECT_TRUE(w.ended);
    EXPECT_EQ(w.lines,
              (QStringList{"pExportMusicToTarn_File: Start exporting 3 records to " + file + ".",
                           "pExportMusicToTarn_File: Exported 3 music records from nxTblMusicData to " +
                               file + "."}));
}

TEST_F(AutomationData, CsvExportQuotesEveryValue) {
    database::TDbTable& t = nexus->nxTblMusicData;
    ASSERT_TRUE(t.Insert());
    t.SetFieldValue("CartNo", "1234");
    t.SetFieldValue("Title", "Blue");
    t.SetFieldValue("Artist", "Red");
    ASSERT_TRUE(t.Post());
    ASSERT_TRUE(t.Insert());
    t.SetFieldValue("CartNo", "1235");
    t.SetFieldValue("Title", "Say \"Hi\", now");
    t.SetFieldValue("Artist", "");
    ASSERT_TRUE(t.Post());
    // Parks the table on a known row, since the export has to walk all rows and then return here.
    t.Locate("CartNo", "1235");

    const QString file = home.filePath("music.csv");
    ExportWatch w;
    ASSERT_TRUE(pExportToCSV_File(file, t, true, w.progress(), w.log()));
    // Quotes inside a value are doubled, a comma needs nothing more than the surrounding quotes,
    // and an empty artist is still written as a quoted pair.
    EXPECT_EQ(fileBytes(file), QByteArray("\"Cart No\",\"Title\",\"Artist\"\r\n"
                                          "\"1234\",\"Blue\",\"Red\"\r\n"
                                          "\"1235\",\"Say \"\"Hi\"\", now\",\"\"\r\n"));
    // The three quoted names with two commas take 26 bytes, and the line end adds 2.
    EXPECT_EQ(formats::musicCsvHeader().size(), 28);
    EXPECT_EQ(t.AsString("CartNo"), "1235"); // back on its row
    EXPECT_EQ(w.label, "Saving 2 records.");
    EXPECT_EQ(w.lines.last(),
              "Exported 2 music records from nxTblMusicData to " + file + ". [pExportToCSV_File]");

    ASSERT_TRUE(pExportToCSV_File(file, t, false, w.progress(), w.log()));
    // Without the header the first song leads the file, which also shows that the second export
    // replaced the first.
    EXPECT_TRUE(fileBytes(file).startsWith("\"1234\",\"Blue\",\"Red\"\r\n"));
}

TEST_F(AutomationData, ExportsWithNothingToWriteOrNowhereToWriteIt) {
    QStringList asked;
    platform::setDialogObserver([&](const QString& m, const QString&) { asked << m; });
    database::TDbTable& t = nexus->nxTblMusicData;
    ExportWatch w;
    const QString file = home.filePath("none.gmd");
    // With no rows the user is told and the export stops before it creates a file or logs a line.
    EXPECT_FALSE(pExportMusicToTarn_File(file, t, w.progress(), w.log()));
    EXPECT_EQ(asked, QStringList{"There are no records to export."});
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(w.lines.isEmpty());

    addSongs(2);
    asked.clear();
    const QString missingFolder = home.filePath("no/such/folder/m.csv");
    EXPECT_FALSE(pExportToCSV_File(missingFolder, t, true, w.progress(), w.log()));
    EXPECT_EQ(asked, QStringList{"Unable to create the file: " + missingFolder + "."});
    asked.clear();
    const QString aFolder = home.filePath("folder.gmd");
    // A folder standing at the target path exists but cannot be opened as a file, which gives
    // another message than a missing parent folder.
    ASSERT_TRUE(QDir().mkpath(aFolder));
    EXPECT_FALSE(pExportMusicToTarn_File(aFolder, t, w.progress(), w.log()));
    EXPECT_EQ(asked, QStringList{"Unable to open " + aFolder + ". Access to the file was denied."});
    EXPECT_EQ(w.maximum, -1); // no progress shown
    // The observer refers to the local list, so it is taken off before that list goes away.
    platform::setDialogObserver(nullptr);
}

TEST_F(AutomationData, ProgressMovesEveryStep) {
    struct Step {
        int count, step;
    };
    // Both sides of each limit: 10 up to 500 records, 50 from 501 to 1000, and 100 from 1001.
    for (const Step s :
         {Step{1, 10}, Step{500, 10}, Step{501, 50}, Step{1000, 50}, Step{1001, 100}, Step{1200, 100}})
        EXPECT_EQ(MusicExportProgressStep(s.count), s.step) << s.count;

    addSongs(35);
    ExportWatch w;
    ASSERT_TRUE(
        pExportToCSV_File(home.filePath("p.csv"), nexus->nxTblMusicData, false, w.progress(), w.log()));
    // With 35 records the step is 10, and no extra position is reported for the remaining 5.
    EXPECT_EQ(w.positions, (std::vector<int>{10, 20, 30}));
}

// A disk that fills up: the old file stays whole, the failure is told, nothing claims an export.
TEST_F(AutomationData, AFailedWriteKeepsTheOldFile) {
    // Forty records need 256 + 40 * 218 = 8976 bytes, more than the 8k file system holds even
    // without the old file on it.
    addSongs(40);
    QTemporaryDir small;
    ASSERT_TRUE(small.isValid());
    const QString folder = small.path();
    database::TDbTable& t = nexus->nxTblMusicData;
    // The body reports by its bool result, where true means that every check held, so details of a
    // failure are printed to stderr.
    CV_ON_PRIVATE_TMPFS(folder, "8k", [&] {
        const QString file = folder + "/music.gmd";
        const QByteArray old(256 + 10 * 218, 'o');
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || f.write(old) != old.size())
            return false;
        f.close();
        QStringList asked;
        platform::setDialogObserver([&](const QString& m, const QString&) { asked << m; });
        ExportWatch w;
        const bool exported = pExportMusicToTarn_File(file, t, w.progress(), w.log());
        // Only the start of the message is compared, as the error text after it comes from the
        // system.
        const bool failureTold =
            asked.size() == 1 &&
            asked[0].startsWith("pExportMusicToTarn_File: Unable to write music record. Error: ");
        // The starting line says "exporting", so a search for "Exported" finds only a claim of
        // success.
        const bool noExportLine = !w.lines.join('\n').contains("Exported");
        if (exported || fileBytes(file) != old || !failureTold || !noExportLine)
            fprintf(stderr, "size %d count %d exported %d told %d [%s]\n", int(fileBytes(file).size()),
                    t.RecordCount(), int(exported), int(failureTold), qPrintable(w.lines.join('|')));
        return !exported && fileBytes(file) == old && failureTold && noExportLine;
    });
}
