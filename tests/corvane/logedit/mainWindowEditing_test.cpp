// Editing the logs in the real main window: its Edit menu and grid pop-up, items inserted,
// edited and deleted through the grid's keys with the audit records read back from the audit
// file the real audit thread writes, Next-To-Play, and the music lookup on the embedded database.
#include "common/database/DMNexus.h"
#include "common/formats/pvRibo_AdtRpt_Thread.h"
#include "corvane/logedit/logEditor.h"
#include "corvane/logedit/logGridView.h"
#include "corvane/logedit/logItemDialogs.h"
#include "corvane/logedit/logItemRecords.h"
#include "corvane/logedit/openLogDX.h"
#include "logToolsTest.h"

#include <QDirIterator>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

using namespace logedit;
using namespace logfix;

namespace {

// Drives the log editor inside the real main window and checks the outcome in today's log array,
// the session, the saved file and the audit files. Each test starts with open(), which loads the
// fixture log and sends the editor's dialogs to the steps queue. The steps must be filled, in the
// order the dialogs appear, before the key that opens them is sent. Yes/No questions go another
// way and are answered from dialogs.answers. Audit records come from another thread, so they are
// polled for on disk.
class MainWindowEditing : public MainWindowTest {
protected:
    // The window shown with the fixture as today's loaded log; the editor's dialogs answered by
    // the steps.
    void open() {
        home.startEventLog(0);
        makeWindow();
        showWindow();
        file = loadFixture();
        // loadFixture calls only fLoadLog, so the valid flag and the file name are set by hand.
        // With an empty name the save action goes to the Save As picker instead.
        session().L1Valid = true;
        session().LogTrack().L1FileName = file;
        form->LogEditor()->showModal = [this](QDialog& d) {
            if (steps.empty()) {
                ADD_FAILURE() << "no step for " << d.windowTitle().toStdString();
                return int(QDialog::Rejected);
            }
            // The step is copied and erased before it runs, so a dialog opened from within a step
            // finds its own successor at the front.
            auto step = steps.front();
            steps.erase(steps.begin());
            return step(d);
        };
    }
    TLogGridView* todayGrid() { return form->LogPages()->grid(TLogDay::Today); }
    // The records of the audit files under the station's folder: status and the six texts.
    struct TAdtEntry {
        int status;
        QList<QByteArray> texts;
    };
    // Parses every *.ADT file from its start on each call. A record is a 17-byte header followed
    // by six texts, each ended by a 0xFF byte.
    std::vector<TAdtEntry> auditFileEntries() {
        std::vector<TAdtEntry> out;
        QDirIterator it(home.path(), {"*.ADT"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QByteArray b = readFile(it.next());
            qsizetype pos = 0;
            while (pos + 17 <= b.size()) {
                TAdtEntry e;
                // Stored low byte first: 0x1F 0x00 gives 31. The quint8 casts keep a byte above
                // 0x7F from turning negative where char is signed.
                e.status = quint8(b[pos + 14]) | (quint8(b[pos + 15]) << 8);
                pos += 17;
                for (int i = 0; i < 6 && pos <= b.size(); ++i) {
                    const qsizetype end = b.indexOf(char(0xFF), pos);
                    // No terminator means the record is incomplete. Setting pos past the end stops
                    // both loops, and the entry is kept with the texts read so far. Callers
                    // therefore use texts.value(), which gives an empty array for a missing index.
                    if (end < 0) {
                        pos = b.size() + 1;
                        break;
                    }
                    e.texts << b.mid(pos, end - pos);
                    pos = end + 1;
                }
                out.push_back(e);
            }
        }
        return out;
    }
    std::vector<std::function<int(QDialog&)>> steps;
    QString file;
};

} // namespace

TEST_F(MainWindowEditing, TheEditMenuAndTheGridPopUp) {
    open();
    const QList<QAction*> bar = form->menuBar()->actions();
    ASSERT_GE(bar.size(), 2);
    EXPECT_EQ(bar[0]->text(), "&File");
    EXPECT_EQ(bar[1]->text(), "&Edit");
    QStringList items;
    for (QAction* a : bar[1]->menu()->actions())
        items << a->text();
    // The editor's items come first; the find and spot items of the log tools follow.
    EXPECT_EQ(items.mid(0, 3), QStringList({"&Add Log Item", "Edi&t Log Item", "&Delete Log Item"}));
    items.clear();
    for (QAction* a : form->LogEditor()->gridPopup()->actions())
        items << a->text();
    EXPECT_EQ(items.mid(0, 5),
              QStringList({"&Add Log Item", "Ed&it Log Item", "&Delete Log Item", "", "Set Next to Play"}));
    QStringList file;
    for (QAction* a : bar[0]->menu()->actions())
        file << a->text();
    EXPECT_TRUE(file.contains("&Save Log"));
    EXPECT_TRUE(file.contains("Save Log &As..."));
}

TEST_F(MainWindowEditing, InsertEditAndDeleteThroughTheGridKeysAreAudited) {
    open();
    ASSERT_NE(form->AuditThread(), nullptr);
    session().NextToPlay = 6;
    TLogGridView* g = todayGrid();
    // Next-To-Play and the active row both stand on 6, so the note goes in at 6 and pushes the
    // waiting record to 7.
    form->LogEditor()->setActiveRow(TLogDay::Today, 6);
    g->setFocus();
    steps = {[](QDialog& d) {
                 // The reference cast throws on any other dialog class, so the steps also check
                 // the order: chooser first, then the note.
                 auto& chooser = dynamic_cast<TfrmLEInsert&>(d);
                 chooser.list->setCurrentRow(5); // Log Note
                 return int(QDialog::Accepted);
             },
             [](QDialog& d) {
                 auto& note = dynamic_cast<TfrmLogNote&>(d);
                 note.edNote->setText("INSERTED NOTE");
                 note.accept();
                 return note.result();
             }};
    QTest::keyClick(g, Qt::Key_Insert);
    const formats::TRiboLogArray& log = *logs().arrays().today();
    ASSERT_EQ(log.size(), 15u);
    EXPECT_EQ(log[6].bodyField(1, 13), "INSERTED NOTE");
    EXPECT_EQ(session().NextToPlay, 7) << "past the note, the window's own rule";
    EXPECT_TRUE(session().L1Modified);

    steps = {[](QDialog& d) {
        auto& note = dynamic_cast<TfrmLogNote&>(d);
        note.edNote->setText("EDITED NOTE");
        note.accept();
        return note.result();
    }};
    // The inserted note is still the active row, so F3 and then Delete act on index 6 without
    // selecting it again.
    QTest::keyClick(g, Qt::Key_F3);
    EXPECT_EQ(log[6].bodyField(1, 11), "EDITED NOTE");

    dialogs.answers = {platform::mrYes};
    QTest::keyClick(g, Qt::Key_Delete);
    ASSERT_EQ(log.size(), 14u);
    // The deleted row lay before Next-To-Play, which therefore steps back from 7 to 6.
    EXPECT_EQ(session().NextToPlay, 6);

    // The audit thread writes them to the station's audit file.
    std::vector<TAdtEntry> entries;
    QElapsedTimer t;
    t.start();
    // The thread writes in its own time, so the files are read again about every 50 ms for up to
    // 10 seconds. After a timeout the comparison below fails and shows the records that did
    // arrive.
    while (t.elapsed() < 10000) {
        entries = auditFileEntries();
        int changes = 0;
        for (const auto& e : entries)
            changes += e.status >= 30 && e.status <= 32;
        if (changes >= 3)
            break;
        QTest::qWait(50);
    }
    std::vector<std::pair<int, QByteArray>> changes;
    for (const auto& e : entries)
        if (e.status >= 30 && e.status <= 32)
            changes.push_back({e.status, e.texts.value(2)});
    // Statuses 30, 32 and 31 belong to the insert, the edit and the delete, in the order done
    // here. The delete record carries the text as the edit left it.
    EXPECT_EQ(changes, (std::vector<std::pair<int, QByteArray>>{
                           {30, "INSERTED NOTE"}, {32, "EDITED NOTE"}, {31, "EDITED NOTE"}}));
    for (const auto& e : entries) {
        if (e.status >= 30 && e.status <= 32) {
            EXPECT_EQ(e.texts.value(3), "LogNote");
        }
    }
}

TEST_F(MainWindowEditing, TheMusicLookupOnTheEmbeddedDatabase) {
    open();
    database::TDMNexus* db = form->DMNexus();
    ASSERT_NE(db, nullptr);
    ASSERT_TRUE(db->DatabaseActive());
    database::TDbTable& music = db->nxTblMusicData;
    ASSERT_TRUE(music.Active() || music.Open());
    ASSERT_TRUE(music.Insert());
    music.SetFieldValue("CartNo", "2001");
    music.SetFieldValue("StationID", 0);
    music.SetFieldValue("Title", "THE SONG");
    music.SetFieldValue("Artist", "THE SINGER");
    ASSERT_TRUE(music.Post());
    // The row posted above is for cart 2001, the cart of record 6; record 7 has another cart and
    // keeps an empty title.
    logs().MIRefreshSongInfoClick();
    const formats::TRiboLogArray& log = *logs().arrays().today();
    EXPECT_EQ(log[6].titleText(), "THE SONG");
    EXPECT_EQ(log[6].artistText(), "THE SINGER");
    EXPECT_EQ(log[7].titleText(), "");
}

TEST_F(MainWindowEditing, TheSaveLogActionSavesTheShownLogWithItsInformationRecord) {
    open();
    session().L1Modified = true;
    // This edit goes straight into the record, past the editor, so the modified flag is set by
    // hand; pUpdateStatusLED then enables the save button from it.
    logs().arrays().today()->at(3).setBodyField(8, 24, QStringLiteral("EDITED OPEN"));
    form->pUpdateStatusLED();
    ASSERT_TRUE(form->LogButton(TLogButton::SaveLog)->isEnabled());
    dialogs.answers = {platform::mrYes}; // the component's overwrite question
    form->LogButton(TLogButton::SaveLog)->trigger();
    const QByteArray saved = readFile(file);
    EXPECT_TRUE(saved.contains("EDITED OPEN"));
    EXPECT_TRUE(saved.startsWith("I0000       WCVN"));
    EXPECT_FALSE(session().L1Modified);

    // Today's log without a name is saved through Save As: cancelled in its picker, nothing is
    // saved.
    session().LogTrack().L1FileName.clear();
    // Raised again so that its survival shows the cancelled save wrote nothing.
    session().L1Modified = true;
    onModal<logedit::TfrmOpenLogDX>([](logedit::TfrmOpenLogDX* picker) { picker->reject(); });
    form->SaveLogAction()->trigger();
    EXPECT_TRUE(session().L1Modified);
}
