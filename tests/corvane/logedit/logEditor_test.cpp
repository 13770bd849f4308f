// The log editor over the host window: adding, editing and deleting items through the commands
// and keys, the time rules, Next-To-Play, the audit records, drops on the grids, and saving.
#include "common/formats/pvRibo_AdtRpt_Thread.h"
#include "common/ui/logView.h"
#include "corvane/logedit/dragItem.h"
#include "corvane/logedit/logEditor.h"
#include "corvane/logedit/logGridView.h"
#include "corvane/logedit/logItemDialogs.h"
#include "corvane/logedit/logItemRecords.h"
#include "corvane/logedit/logUpkeep.h"
#include "corvane/logedit/logUpkeepWindows.h"
#include "logViewTest.h"

#include <QCheckBox>

#include <QComboBox>
#include <QDropEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>

#include <deque>

using namespace logedit;
using namespace logfix;
using formats::TRiboLogRec;
using platform::mrNo;
using platform::mrYes;

namespace {

using TStep = std::function<int(QDialog&)>;

// Selects a kind in the chooser and presses its button.
TStep chooseKind(int kind) {
    // The kind is captured by value, so the step still works when it runs later from the queue.
    // The reference cast throws std::bad_cast if another dialog is on screen, which ends the test
    // there.
    return [kind](QDialog& d) {
        auto& chooser = dynamic_cast<TfrmLEInsert&>(d);
        // The row is found by the kind stored under Qt::UserRole and not by its position, because
        // the chooser can offer a shorter list, as it does after 23:59.
        for (int i = 0; i < chooser.list->count(); ++i)
            if (chooser.list->item(i)->data(Qt::UserRole).toInt() == kind)
                chooser.list->setCurrentRow(i);
        // The chooser's own answer is checked. If the wanted kind was not offered, the current row
        // stays where it was and the step rejects instead of accepting a wrong kind.
        return chooser.kind() == kind ? int(QDialog::Accepted) : int(QDialog::Rejected);
    };
}

// Fills an item dialog and presses OK; the dialog's own check decides.
template <class Dialog> TStep fill(std::function<void(Dialog&)> f) {
    // The filling function is copied into the step, so the temporary lambdas written in the test
    // tables may be gone by the time the dialog opens.
    return [f](QDialog& d) {
        auto& dialog = dynamic_cast<Dialog&>(d);
        f(dialog);
        // The result is set to Rejected before accept(), so a dialog whose check refuses the
        // values and does not close reports Rejected here and not a result left from before.
        dialog.setResult(QDialog::Rejected);
        dialog.accept();
        return dialog.result();
    };
}

// A log line as readable text (line end and zero bytes shown).
std::string shown(const QByteArray& bytes) {
    // Works on a copy because replace() changes the array in place. Zero bytes would otherwise be
    // invisible in a failure message.
    QByteArray t = bytes;
    t.replace('\0', "<0>");
    return t.toStdString();
}
// Gives the text part of a record, cut to LineSize, so that expected lines built by the fixtures
// can be compared with it directly.
std::string lineOf(const TRiboLogRec& rec) {
    return shown(rec.toBytes().left(TRiboLogRec::LineSize));
}

// Fixture for driving the editor without a user. A test opens a log with openLog(), picks a row
// with at(), queues one step per expected dialog in steps and then calls a command. What happened
// is read from the log array, captions, viewed, the pending audit records and dialogs.questions.
// These lists grow through the whole test, so a test with several parts clears the ones it reads
// again.
class Editor : public LogViewTest {
protected:
    // The base set-up has to run first, because makeEditor() uses the host window.
    void SetUp() override {
        LogViewTest::SetUp();
        makeEditor();
    }
    // The editor was built on the host's logs and pages, so it is destroyed before the base class
    // takes the host down.
    void TearDown() override {
        editor.reset();
        LogViewTest::TearDown();
    }
    void makeEditor() {
        // The old editor is destroyed before the new one is built. Assigning the new pointer alone
        // would build the second editor while the first was still attached to the same host.
        editor.reset();
        editor = std::make_unique<TLogEditor>(host->logs, *host->pages, host.get());
        // Stands in for showing a modal dialog: the title is recorded, then the next step acts as
        // the user and its return value becomes the dialog's result. A dialog with no step left
        // fails the test and is rejected, so an unexpected dialog cannot block the run. A test can
        // therefore prove that no dialog opened by queuing none.
        editor->showModal = [this](QDialog& d) {
            captions.push_back(d.windowTitle());
            if (steps.empty()) {
                ADD_FAILURE() << "no step for " << d.windowTitle().toStdString();
                return int(QDialog::Rejected);
            }
            // The step is copied and taken off the queue before it runs, so a dialog opened from
            // inside it would get the following step.
            TStep step = steps.front();
            steps.pop_front();
            return step(d);
        };
        // Keeps the lines handed to the list viewer, so a test can read a report without a window.
        host->logs.hooks().viewStringList = [this](const QStringList& lines) { viewed.push_back(lines); };
    }
    // The fixture log as today's (or tomorrow's) loaded log with an audit thread.
    void openLog(TLogDay day = TLogDay::Today, const QByteArray& bytes = dayLog(),
                 const QString& name = QStringLiteral("030524S1.LOG")) {
        // The member file is replaced on every call. After tomorrow's log is opened it names
        // tomorrow's file, even if today's log is still loaded.
        file = loadFixture(day, bytes, name);
        host->session.track(day).loaded = true;
        host->session.track(day).fileName = file;
        // The host gets the address of a fixture member, for tomorrow's log too. Tests that expect
        // no audit records for tomorrow therefore show that the editor leaves them out by itself.
        host->audit = &audit;
    }
    // Looks the array up again on each call, so the result follows a log that was reopened.
    // Records are indexed with the information record as 0.
    formats::TRiboLogArray& log(TLogDay day = TLogDay::Today) { return *host->logs.arrays().log(day); }
    void at(int row, TLogDay day = TLogDay::Today) { editor->setActiveRow(day, row); }
    // Collects the texts of the questions and warnings asked so far, in order. Parts of a test
    // that compare the whole list clear dialogs.questions first.
    QStringList messages() const {
        QStringList m;
        for (const auto& q : dialogs.questions)
            m << q.message;
        return m;
    }
    // The statuses of the pending audit records in queue order. Opening another log does not empty
    // the queue; the table tests rebuild the audit object for that.
    std::vector<int> auditKinds() const {
        std::vector<int> k;
        for (const auto& p : audit.PendingRecords())
            k.push_back(p.Rec.Status);
        return k;
    }
    TLogGridView* gridView(TLogDay day = TLogDay::Today) { return host->pages->grid(day); }
    // A position of a record's cell in grid coordinates.
    QPoint cellPos(int record, int column, TLogDay day = TLogDay::Today) {
        // The model turns the record index into a grid row, since the two differ by the
        // information record. visualRect() answers in viewport coordinates, so the centre is
        // mapped to the grid. Tests show the host window first so that the cells have been laid
        // out.
        TLogGridView* g = gridView(day);
        const QRect r = g->visualRect(host->logs.gridModel(day).indexOfRecord(record, column));
        return g->viewport()->mapTo(g, r.center());
    }
    // Drops the data at a position of the grid, as a drop event on the widget under it.
    bool drop(TLogDay day, QPoint gridPos, std::unique_ptr<QMimeData> data, bool onlyMove = false) {
        // Plays a drag as the events Qt would send: enter, move, then drop. It returns false if
        // the move is refused. With onlyMove it stops after the move and returns whether that was
        // accepted. A result of true after a full drop says that the drop event was delivered, not
        // that the editor took the item, so callers check the log or the messages.
        TLogGridView* g = gridView(day);
        // The headings and the scroll bar are separate widgets beside the viewport. An event sent
        // to the viewport for a point over them would skip the path a real drag takes, so the
        // widget under the point is looked up.
        QWidget* target = g->viewport();
        if (g->horizontalHeader()->geometry().contains(gridPos))
            target = g->horizontalHeader()->viewport();
        QScrollBar* bar = g->horizontalScrollBar();
        if (bar->isVisible() && QRect(bar->mapTo(g, QPoint(0, 0)), bar->size()).contains(gridPos))
            target = bar;
        // Drag events carry positions relative to the widget that receives them, so the grid
        // position is mapped to the chosen target.
        const QPoint local = target->mapFrom(g, gridPos);
        // The enter must come first, because Qt hands the later move and drop to the widget that
        // accepted it.
        QDragEnterEvent enter(local, Qt::MoveAction, data.get(), Qt::LeftButton, {});
        QApplication::sendEvent(target, &enter);
        QDragMoveEvent move(local, Qt::MoveAction, data.get(), Qt::LeftButton, {});
        QApplication::sendEvent(target, &move);
        // In a real drag a target that refuses the move gets no drop, so the drop event is left
        // out here as well.
        if (!move.isAccepted() || onlyMove)
            return move.isAccepted();
        // The events borrow the data by raw pointer. It stays owned by the parameter and is freed
        // when this function returns, so the handlers must finish with it during the call.
        QDropEvent dropEvent(QPointF(local), Qt::MoveAction, data.get(), Qt::LeftButton, {});
        QApplication::sendEvent(target, &dropEvent);
        return true;
    }

    // Held by value, and the host points at it. The table tests rebuild it in place, so its
    // address stays the same while its queue becomes empty.
    formats::TpvAuditRptThread audit;
    std::unique_ptr<TLogEditor> editor;
    // One step per dialog, in the order the dialogs open. Steps left over after a command mean
    // that an expected dialog did not appear.
    std::deque<TStep> steps;
    // Titles of the dialogs in the order they opened, including one for which no step was queued.
    QStringList captions;
    std::vector<QStringList> viewed;
    QString file;
};

} // namespace

// ---------------------------------------------------------------- inserting every kind

TEST_F(Editor, EveryKindInsertedAtTheActiveRow) {
    // One kind to insert: the steps for the dialogs, the exact line that must result, the title of
    // the item dialog and a piece of the event log.
    struct Case {
        const char* name;
        int kind;
        TStep dialog; // null: the kind has none
        QByteArray expected;
        const char* caption;
        const char* logLine;
    };
    // Each item goes in at index 11, between the load window at 06:20 and the blank line at 06:30.
    // Kinds without audio take the minute after the previous non-audio item, 06:21. Carts and open
    // avails stay in that item's minute and start its run of seconds, 06:20 with ":01".
    const std::vector<Case> cases = {
        {"blank line", ikBlankLine, fill<TfrmBlankRec>([](TfrmBlankRec&) {}), line('B', "0621", body({})),
         "Insert Blank Record", "Primary Log Blank Line inserted. Index: 11 ID: 500014"},
        {"log note", ikLogNote,
         fill<TfrmLogNote>([](TfrmLogNote& d) { d.edNote->setText("NEWS AT HALF PAST"); }),
         line('L', "0621", body({{1, "NEWS AT HALF PAST"}})), "Insert Log Note",
         "Primary Log Note inserted. Index: 11 ID: 500014 Desc: NEWS AT HALF PAST"},
        {"program title", ikProgramTitle, fill<TfrmProgramTitle>([](TfrmProgramTitle& d) {
             d.edDesc->setText("HALF HOUR SHOW");
             d.setType("N");
             // Lengths are set in seconds and written as one hour digit, two minute digits and two
             // second digits: 1800 becomes "03000".
             d.setLength(1800);
         }),
         line('P', "0621", body({{1, "HALF HOUR SHOW"}, {32, "03000"}, {39, "N"}})), "Insert Program Title",
         "Primary Log Program Title inserted. Index: 11 ID: 500014 Desc: HALF HOUR SHOW"},
        {"load directive", ikLoadDirective,
         fill<TfrmDirective>([](TfrmDirective& d) { d.cbType->setCurrentIndex(0); }),
         line('D', "0621", body({{1, "LP"}, {3, "00000"}, {27, "Load Play"}, {56, "00000"}})),
         "Insert Log Directive", "Primary Log Directive inserted. Index: 11 ID: 500014 Desc: Load Play"},
        {"execute function", ikExecFunction, fill<TfrmXFLWDlg>([](TfrmXFLWDlg& d) {
             d.edDesc->setText("SWITCH NEWS");
             // The relay is written as two digits right behind the code, so 7 gives "PV07".
             d.edRelay->setValue(7);
         }),
         line('D', "0621", body({{1, "PV07"}, {27, "SWITCH NEWS"}})), "Insert Execute Function Directive",
         "Primary Log XF/LW inserted. Index: 11 ID: 500014 Desc: SWITCH NEWS"},
        {"load window", ikLoadWindow, fill<TfrmXFLWDlg>([](TfrmXFLWDlg& d) {
             d.edDesc->setText("WINDOW");
             d.edRelay->setValue(12);
         }),
         line('D', "0621", body({{1, "LW12"}, {27, "WINDOW"}})), "Insert Load Window Directive",
         "Primary Log XF/LW inserted. Index: 11 ID: 500014 Desc: WINDOW"},
        {"play cart", ikPlayCart, fill<TfrmPCDlg>([](TfrmPCDlg& d) {
             d.edCart->setText("5001");
             d.edDesc->setText("A JINGLE");
             d.setType("CM");
             d.setLength(30);
             // This field ends up in columns 56-61, where the fixtures put the relay of a play
             // cart.
             d.edCustNo->setText("000999");
             d.edProdCode->setText("PR1");
         }),
         line('D', "0621",
              body({{1, "PC"},
                    {3, "00030"},
                    {8, "5001"},
                    {12, "CM"},
                    {23, "PR1"},
                    {27, "A JINGLE"},
                    {56, "000999"}})),
         "Insert Play Cart Directive",
         "Primary Log Play Cart Directive inserted. Index: 11 ID: 500014 CartNo: 5001 Desc: A JINGLE"},
        {"cart", ikCart, fill<TfrmSpotDlg>([](TfrmSpotDlg& d) {
             d.edCart->setText("6001");
             d.edDesc->setText("NEW SPOT");
             d.setType("CM");
             // 45 seconds become "00045", in the cart's length field from column 34.
             d.setLength(45);
         }),
         line('C', "0620", body({{1, ":01"}, {4, "6001"}, {8, "NEW SPOT"}, {34, "00045"}, {39, "CM"}})),
         "Insert Spot Record",
         "Primary Log spot record inserted. Index: 11 ID: 500014 CartNo: 6001 Desc: NEW SPOT"},
        {"open avail", ikOpenAvail, nullptr, line('C', "0620", body({{1, ":01"}, {4, "****"}})), nullptr,
         "Open Avail record inserted. Index: 11 ID: 500014"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The event log is started again for each case, because reading its text at the end of the
        // case stops it.
        home.startEventLog(0);
        // Destroying and rebuilding the object in place empties the pending records while the
        // host's pointer keeps its value. The two statements belong together: the fixture destroys
        // this member once more at the end, so a live object must be there.
        audit.~TpvAuditRptThread();
        new (&audit) formats::TpvAuditRptThread;
        openLog();
        // Index 13 lies behind the insertion point, so the pointer has to move by one to stay on
        // cart 4001.
        host->session.NextToPlay = 13;
        captions.clear();
        at(11);
        steps = {chooseKind(c.kind)};
        // An open avail is inserted without a dialog of its own, so one step is enough for it.
        if (c.dialog)
            steps.push_back(c.dialog);
        editor->pItemAdd(TLogDay::Today);
        // Stops the test if nothing was inserted, because the checks below index into the longer
        // log.
        ASSERT_EQ(log().size(), 15u);
        EXPECT_EQ(lineOf(log()[11]), shown(c.expected));
        // The fixture's 14 records carry the IDs 500000 to 500013, so the first new one is 500014
        // and the track's next ID becomes 500015.
        EXPECT_EQ(log()[11].RecordID, 500014);
        // Forty characters cover the type letter, the time and body columns 1-35.
        EXPECT_EQ(lineOf(log()[12]).substr(0, 40), shown(blank("0630")).substr(0, 40))
            << "the item that was there moved down";
        EXPECT_EQ(host->session.track(TLogDay::Today).nextRecordID, 500015);
        EXPECT_TRUE(host->session.track(TLogDay::Today).modified);
        EXPECT_EQ(host->session.NextToPlay, 14) << "Next-To-Play moved with its item";
        ASSERT_EQ(auditKinds(), std::vector<int>{lcInserted});
        EXPECT_EQ(audit.PendingRecords()[0].Rec.RecordID, 500014u);
        // value() gives an empty text when no dialog was recorded, so a missing caption fails the
        // comparison and does not index past the list.
        EXPECT_EQ(captions.value(0), "Insert Log Item");
        if (c.caption) {
            EXPECT_EQ(captions.value(1), QLatin1String(c.caption));
        }
        // Reading the text stops the event log first, so what was written is complete when the
        // files are read.
        const QString text = home.eventLogText();
        EXPECT_TRUE(text.contains(QLatin1String(c.logLine))) << text.toStdString();
        EXPECT_TRUE(steps.empty());
    }
}

// Adding at the last row first asks whether to insert or append. The first part appends a note
// after the cart at 07:00, and the second shows what is still possible when the last item stands
// at 23:59 and no later minute is left.
TEST_F(Editor, AppendingAtTheLastRowAndTheCartsOnlyChoiceAfter2359) {
    openLog();
    at(13);
    steps = {[](QDialog& d) {
                 auto& ask = dynamic_cast<TfrmAppendDlg&>(d);
                 EXPECT_FALSE(ask.lblInfo->text().contains("NOTE:"));
                 return int(platform::mrOk);
             },
             chooseKind(ikLogNote), fill<TfrmLogNote>([](TfrmLogNote& d) {
                 // An append after a cart starts a minute after the last non-audio item.
                 EXPECT_EQ(d.logTime(), 7 * 3600 + 60) << "a minute after the last record";
                 // Log times are seconds since midnight, so 8 * 3600 is written as "0800".
                 d.setLogTime(8 * 3600);
                 d.edNote->setText("EIGHT");
             })};
    editor->pItemAdd(TLogDay::Today);
    ASSERT_EQ(log().size(), 15u);
    EXPECT_EQ(lineOf(log()[14]), shown(note("0800", "EIGHT")));
    EXPECT_EQ(captions, QStringList({"Insert or Append Item?", "Append Log Item", "Append Log Note"}));
    // The new item becomes the active row. The next Add therefore starts at the last row again and
    // asks the question again.
    EXPECT_EQ(editor->activeRow(TLogDay::Today), 14);

    // The last item at 23:59: the note is added and Cart and Open Avail alone are offered.
    log()[14].setLogTime("2359");
    captions.clear();
    steps = {[](QDialog& d) {
                 EXPECT_TRUE(dynamic_cast<TfrmAppendDlg&>(d).lblInfo->text().endsWith(
                     "NOTE: If you choose APPEND, you will be limited to adding carts or open avails."));
                 return int(platform::mrOk);
             },
             [](QDialog& d) {
                 auto& chooser = dynamic_cast<TfrmLEInsert&>(d);
                 EXPECT_EQ(chooser.list->count(), 2);
                 // The second row of the short list is the open avail, as the "****" in the line
                 // below confirms.
                 chooser.list->setCurrentRow(1);
                 return int(QDialog::Accepted);
             }};
    editor->pItemAdd(TLogDay::Today);
    ASSERT_EQ(log().size(), 16u);
    // A cart or open avail needs no free minute. It takes second 01 within 23:59, where a
    // non-audio item would need the next minute.
    EXPECT_EQ(lineOf(log()[15]), shown(line('C', "2359", body({{1, ":01"}, {4, "****"}}))));

    // Cancel at the question ends the command.
    steps = {[](QDialog&) { return int(platform::mrCancel); }};
    // Just one step was queued. Had the command gone on to the chooser, the empty queue would have
    // failed the test.
    editor->pItemAdd(TLogDay::Today);
    EXPECT_EQ(log().size(), 16u);
}

// Covers both edges of the day: nothing goes in before an item at midnight, a run of carts at
// midnight is renumbered, and no cart time runs past 23:59:59.
TEST_F(Editor, CartsAtTheLogsStartAndAtTheDaysEnd) {
    openLog(TLogDay::Today, info() + blank("0000") + cart("0000", "05", "1001", "FIRST", "00030"));
    at(1);
    // No step for the cart dialog is queued, because the refusal has to come straight after the
    // kind is chosen.
    steps = {chooseKind(ikCart)};
    editor->pItemAdd(TLogDay::Today); // before midnight's blank line
    EXPECT_EQ(messages(), QStringList{"You cannot insert an item before Midnight. [00:00]"});
    EXPECT_EQ(log().size(), 3u);

    dialogs.questions.clear();
    openLog(TLogDay::Today, info() + cart("0000", "05", "1001", "FIRST", "00030") + note("0100", "ONE"));
    at(1);
    // This time the first item is a cart and not a line without audio, so there is room in front
    // of it within the same minute.
    steps = {chooseKind(ikOpenAvail)};
    editor->pItemAdd(TLogDay::Today);
    // Eight characters are the letter, "hhmm" and ":ss". The new item takes second 01.
    EXPECT_EQ(lineOf(log()[1]).substr(0, 8), "C0000:01");
    // The old first cart moves from :05 to :02: renumbering closes gaps as well as making room.
    EXPECT_EQ(lineOf(log()[2]).substr(0, 8), "C0000:02") << "the carts after it are numbered on";

    // The last second of the day stays the last: an open avail after 23:59:59 is numbered there.
    openLog(TLogDay::Today, info() + note("2359", "LAST") + cart("2359", "59", "1001", "LATE", "00030"));
    // Row 2 is the last record, so the append question comes before the chooser and needs its own
    // step.
    at(2);
    steps = {[](QDialog&) { return int(platform::mrOk); }, chooseKind(ikOpenAvail)};
    editor->pItemAdd(TLogDay::Today);
    ASSERT_EQ(log().size(), 4u);
    // The next second would belong to the following day, so the new item shares :59 with the cart
    // before it.
    EXPECT_EQ(lineOf(log()[3]).substr(0, 8), "C2359:59");
}

// ---------------------------------------------------------------- time windows

TEST_F(Editor, TimeWindowRefusalsAndTheRangeQuestion) {
    // Non-audio items must lie whole minutes apart. Between 10:00 and 10:01 no minute is free,
    // while the item at 11:00 may move within 10:02 to 11:59.
    openLog(TLogDay::Today,
            info() + note("1000", "A") + blank("1001") + note("1100", "C") + note("1200", "D"));
    at(2);
    // The command is refused before the blank-line dialog opens, so the choice of the kind is the
    // only step.
    steps = {chooseKind(ikBlankLine)};
    editor->pItemAdd(TLogDay::Today);
    EXPECT_EQ(messages(),
              QStringList{"There is no no room to insert a Blank Row between the previous non-audio log "
                          "time and the next non-audio log time."});
    EXPECT_EQ(log().size(), 5u);

    // An edit that keeps its time passes; a time outside the range asks again.
    dialogs.questions.clear();
    home.startEventLog(0);
    at(3);
    // The first showing enters 12:00, the time of the next note, which is just outside the range.
    // The editor then has to open the dialog a second time, and that showing is cancelled.
    steps = {fill<TfrmLogNote>([](TfrmLogNote& d) {
                 EXPECT_EQ(d.logTime(), 11 * 3600);
                 d.setLogTime(12 * 3600);
             }),
             [](QDialog& d) {
                 EXPECT_EQ(dynamic_cast<TfrmLogNote&>(d).logTime(), 12 * 3600)
                     << "shown again with the values entered";
                 return int(QDialog::Rejected);
             }};
    editor->OvcLogTableKeyDown(TLogDay::Today, Qt::Key_F3, Qt::NoModifier);
    EXPECT_EQ(messages(), QStringList{"Log Time must be in the range 10:02 to 11:59"});
    // Sixty-six characters reach through body column 61. The rejected time must not have been
    // written into the record on the way.
    EXPECT_EQ(lineOf(log()[3]).substr(0, 66), shown(note("1100", "C")).substr(0, 66));
    EXPECT_TRUE(home.eventLogText().contains("Log Note edit canceled. Index: 3"));
    // Giving up after a refused value counts as no edit at all, so the log needs no saving.
    EXPECT_FALSE(host->session.track(TLogDay::Today).modified);
}

// Runs the full repair path: renumbering meets the next item's time, the error is shown, the log
// is checked, the event log gets a line and the report is offered for viewing.
TEST_F(Editor, RenumberingIntoTheNextItemsMinuteRepairsTheLog) {
    home.startEventLog(0);
    // The note at 09:00 after 10:01 is out of order: the repair reports it.
    openLog(TLogDay::Today, info() + note("1000", "A") + cart("1000", "59", "1001", "X", "00030") +
                                note("1001", "B") + cart("1001", "00", "1002", "Y", "00030") +
                                note("0900", "LATE"));
    // The open avail goes in behind the cart at 10:00:59. The next second would be 10:01:00, which
    // already belongs to the note there.
    at(3);
    // The answers follow the order of the questions: OK for the error, then Yes for seeing the
    // changes.
    dialogs.answers = {platform::mrOk, mrYes};
    steps = {chooseKind(ikOpenAvail)};
    editor->pItemAdd(TLogDay::Today);
    // Makes sure that a question exists before its text is read. The exact count is checked
    // further down, after the event log.
    ASSERT_GE(dialogs.questions.size(), 1u);
    EXPECT_EQ(
        dialogs.questions[0].message,
        "Error: Spot time update - last updated time exceeds scheduled time of next scheduled log item");
    const QString text = home.eventLogText();
    EXPECT_TRUE(text.contains("Log fix-up run. [ " + file + " ] Problems: ")) << text.toStdString();
    ASSERT_EQ(dialogs.questions.size(), 2u);
    EXPECT_TRUE(
        dialogs.questions[1].message.startsWith("Some log times were adjusted.  Do you want to see the "
                                                "changes?\r\n[ "));
    // Yes at the second question hands the report to the list viewer, which the fixture replaced
    // with a recorder.
    ASSERT_EQ(viewed.size(), 1u);
    EXPECT_TRUE(viewed[0].value(0).startsWith("Log Time Fixup Report: " + file + " [ "));
    EXPECT_TRUE(viewed[0].value(1).isEmpty());
}

// ---------------------------------------------------------------- edit, delete, Next-To-Play

TEST_F(Editor, EditingKeepsTheRecordAndQueuesAChange) {
    home.startEventLog(0);
    openLog();
    at(9);
    // The record holds the code "CR" and the relay "0012". The dialog shows the relay as the
    // number 12, and saving writes both back in the short form "PV12".
    steps = {fill<TfrmXFLWDlg>([](TfrmXFLWDlg& d) {
        EXPECT_EQ(d.windowTitle(), "Edit Execute Function Directive");
        EXPECT_EQ(d.edRelay->value(), 12);
        d.edDesc->setText("NEW SWITCH");
    })};
    editor->OvcLogTableKeyDown(TLogDay::Today, Qt::Key_F3, Qt::NoModifier);
    // Columns 56-62 keep what the record held.
    EXPECT_EQ(lineOf(log()[9]).substr(0, 66),
              shown(line('D', "0615", body({{1, "PV12"}, {27, "NEW SWITCH"}}))).substr(0, 66));
    // An edit changes the record where it is, so its ID stays and the audit entry is a change and
    // not a deletion with an insertion.
    EXPECT_EQ(log()[9].RecordID, 500009);
    EXPECT_EQ(auditKinds(), std::vector<int>{lcChanged});
    EXPECT_TRUE(
        home.eventLogText().contains("Primary Log XF/LW edited. Index: 9 ID: 500009 Desc: NEW SWITCH"));

    // The 'I' record is no row of the grid; an unknown directive is refused.
    log()[5].setBodyField(1, 2, QStringLiteral("ZZ"));
    at(5);
    // No step is queued, so the refusal has to come before a dialog is opened.
    editor->pItemEdit(TLogDay::Today);
    EXPECT_EQ(messages(), QStringList{"Unknown directive type cannot be edited."});
}

// Deletes in front of Next-To-Play, then answers No, then removes the last remaining item of a
// log.
TEST_F(Editor, DeletingMovesNextToPlayAndQueuesADeletion) {
    home.startEventLog(0);
    openLog();
    // Index 7 is cart 2002, directly behind the cart that will be deleted. The pointer has to drop
    // to 6 to stay on it.
    host->session.NextToPlay = 7;
    at(6);
    // No answer is queued for the question here, and the deletion goes ahead. The later part
    // queues No explicitly.
    editor->OvcLogTableKeyDown(TLogDay::Today, Qt::Key_Delete, Qt::NoModifier);
    EXPECT_EQ(messages(), QStringList{"Are you sure?\r\nDeletion is permanent."});
    ASSERT_EQ(log().size(), 13u);
    EXPECT_EQ(log()[6].bodyField(4, 7), "2002");
    // Deleting does not renumber the run as inserting does: 2002 keeps :01 although :00 is now
    // free.
    EXPECT_EQ(lineOf(log()[6]).substr(0, 8), "C0603:01") << "the cart after it keeps its place in the run";
    EXPECT_EQ(host->session.NextToPlay, 6) << "2002 still plays next";
    EXPECT_EQ(auditKinds(), std::vector<int>{lcDeleted});
    // NextIdx in this line is 7, the value before the deletion, while the session already holds 6.
    EXPECT_TRUE(home.eventLogText().contains(
        "Primary Log item deleted. Index: 6 Time: 0603 ID: 500006 Desc: FIRST SPOT OF THE BREAK NextIdx: 7"));

    // No: nothing changes.
    dialogs.questions.clear();
    dialogs.answers = {mrNo};
    editor->pItemDelete(TLogDay::Today);
    EXPECT_EQ(log().size(), 13u);

    // The only item goes; the 'I' record stays and a second Delete does nothing.
    openLog(TLogDay::Today, info() + note("1000", "ONLY"));
    at(1);
    editor->pItemDelete(TLogDay::Today);
    // Just the information record is left. With no item to delete, the command must end without
    // asking, which the empty question list below shows.
    EXPECT_EQ(log().size(), 1u);
    dialogs.questions.clear();
    editor->pItemDelete(TLogDay::Today);
    EXPECT_TRUE(dialogs.questions.empty());
}

// An item inserted exactly at Next-To-Play is treated by its kind: a cart takes the place and
// plays next, while a blank line cannot play and pushes the pointer on.
TEST_F(Editor, InsertingAtNextToPlay) {
    openLog();
    host->session.NextToPlay = 6;
    at(6);
    steps = {chooseKind(ikCart), fill<TfrmSpotDlg>([](TfrmSpotDlg& d) {
                 d.edCart->setText("7001");
                 d.edDesc->setText("NEW");
             })};
    editor->pItemAdd(TLogDay::Today);
    EXPECT_EQ(host->session.NextToPlay, 6) << "the new cart plays next";
    at(6);
    steps = {chooseKind(ikBlankLine), fill<TfrmBlankRec>([](TfrmBlankRec&) {})};
    editor->pItemAdd(TLogDay::Today);
    // The item before it is the load directive at 06:03, so the blank line gets the minute after
    // it.
    EXPECT_EQ(lineOf(log()[6]).substr(0, 5), "B0604");
    EXPECT_EQ(host->session.NextToPlay, 7) << "past the blank line";
    // Tomorrow's log has no audit records and no Next-To-Play.
    openLog(TLogDay::Tomorrow, dayLog(), QStringLiteral("030624S1.LOG"));
    at(6, TLogDay::Tomorrow);
    steps = {chooseKind(ikOpenAvail)};
    editor->pItemAdd(TLogDay::Tomorrow);
    // Index 6 in tomorrow's log lies before the pointer's 7, yet the pointer stays, because it
    // belongs to today's log alone.
    EXPECT_EQ(host->session.NextToPlay, 7);
    // The two records come from the two inserts in today's log above.
    EXPECT_EQ(auditKinds().size(), 2u);
    EXPECT_TRUE(host->session.track(TLogDay::Tomorrow).modified);
}

// ---------------------------------------------------------------- keys

TEST_F(Editor, TheGridKeys) {
    home.startEventLog(0);
    openLog();
    // Filled by the hooks below, which capture it by reference. The order of the entries shows
    // which key reached which hook.
    std::vector<std::string> calls;
    host->logs.hooks().jumpToTime = [&](TLogDay) { calls.push_back("jump"); };
    host->logs.hooks().gotoNextDirective = [&](TLogDay, bool back) {
        calls.push_back(back ? "dir-" : "dir+");
    };
    host->logs.hooks().gotoNextOpenAvail = [&](TLogDay, bool back) {
        calls.push_back(back ? "avail-" : "avail+");
    };
    struct Key {
        int key;
        Qt::KeyboardModifiers mods;
        bool consumed;
    };
    // The flag tells whether the editor takes the key. Ctrl+F4 and a plain letter are left to
    // others. Shift+F10 is taken but calls none of these hooks, so eight keys lead to five
    // entries.
    const std::vector<Key> keys = {
        {Qt::Key_F2, Qt::NoModifier, true},     {Qt::Key_F4, Qt::NoModifier, true},
        {Qt::Key_F4, Qt::ShiftModifier, true},  {Qt::Key_F8, Qt::NoModifier, true},
        {Qt::Key_F8, Qt::ShiftModifier, true},  {Qt::Key_F4, Qt::ControlModifier, false},
        {Qt::Key_F10, Qt::ShiftModifier, true}, {Qt::Key_A, Qt::NoModifier, false}};
    for (const Key& k : keys)
        EXPECT_EQ(editor->OvcLogTableKeyDown(TLogDay::Today, k.key, k.mods), k.consumed) << k.key;
    EXPECT_EQ(calls, (std::vector<std::string>{"jump", "dir+", "dir-", "avail+", "avail-"}));

    // F7 on the first item: the first playable item of the log.
    at(1);
    editor->OvcLogTableKeyDown(TLogDay::Today, Qt::Key_F7, Qt::NoModifier);
    // Row 1 is the program title and row 2 a note. Neither can play, so the pointer lands on the
    // cart at index 3.
    EXPECT_EQ(host->session.NextToPlay, 3);
    EXPECT_TRUE(home.eventLogText().contains("User set Next-To-Play [F7].  MarkIndex: 1 Result: 3."));

    // Without the hooks the keys do nothing; without a loaded log Insert adds nothing.
    host->logs.hooks().jumpToTime = nullptr;
    // The key is still consumed when its hook is unset, so it does not fall through to other
    // handlers.
    EXPECT_TRUE(editor->OvcLogTableKeyDown(TLogDay::Today, Qt::Key_F2, Qt::NoModifier));
    host->session.track(TLogDay::Today).loaded = false;
    EXPECT_TRUE(editor->OvcLogTableKeyDown(TLogDay::Today, Qt::Key_Insert, Qt::NoModifier));
    // No dialog has been opened since the start of this test, so Insert stopped before the
    // chooser.
    EXPECT_TRUE(captions.isEmpty());

    // F10 saves a modified log under its name, with the information record of the station.
    host->session.track(TLogDay::Today).loaded = true;
    host->session.StationID = QStringLiteral("WNEW");
    // F10 is consumed whether or not there is something to save.
    EXPECT_TRUE(editor->OvcLogTableKeyDown(TLogDay::Today, Qt::Key_F10, Qt::NoModifier));
    EXPECT_EQ(readFile(file), dayLog()) << "not modified: not saved";
    host->session.track(TLogDay::Today).modified = true;
    editor->OvcLogTableKeyDown(TLogDay::Today, Qt::Key_F10, Qt::NoModifier);
    // The station ID stands at body column 8 of the information record, after seven blanks. Saving
    // replaced the fixture's WCVN there.
    EXPECT_TRUE(readFile(file).startsWith("I0000       WNEW"));
    EXPECT_FALSE(host->session.track(TLogDay::Today).modified);
}

// ---------------------------------------------------------------- mouse, drag and drop

TEST_F(Editor, PressesDoubleClicksAndThePopUpRow) {
    home.startEventLog(0);
    openLog();
    host->show();
    // Cell and heading positions are meaningful only when the window is laid out, so the test
    // stops if it does not appear.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    editor->OvcLogTableMouseDown(TLogDay::Today, Qt::LeftButton, cellPos(5, 5), false);
    EXPECT_EQ(editor->dragSourceRow(), -1) << "a directive is not dragged";
    // A press on a cart arms a drag from that row. The directive above left the source row at -1.
    editor->OvcLogTableMouseDown(TLogDay::Today, Qt::LeftButton, cellPos(6, 5), false);
    EXPECT_EQ(editor->dragSourceRow(), 6);
    // A right press remembers the row under the pointer, which the pop-up commands work on later.
    editor->OvcLogTableMouseDown(TLogDay::Today, Qt::RightButton, cellPos(8, 1), false);
    EXPECT_EQ(editor->popupRow(), 8);
    // Starts at a value different from the expected tag, so a callback that did not run is
    // noticed.
    int tag = 0;
    editor->setNextToPlayClick = [&](int t) { tag = t; };
    editor->PMISetNextToPlay->trigger();
    EXPECT_EQ(tag, 9);
    // Both menus refresh their items when they are about to open. Emitting the signal tests this
    // without a menu blocking the run.
    const int updates = host->menuUpdates;
    emit editor->gridPopup()->aboutToShow();
    emit editor->editMenu()->aboutToShow();
    EXPECT_EQ(host->menuUpdates, updates + 2);

    // A double click on the locked cells asks, Yes sets Next-To-Play after the row before.
    editor->OvcLogTableMouseDown(TLogDay::Today, Qt::LeftButton, cellPos(7, 0), true);
    EXPECT_EQ(messages(), QStringList{"Set Next-To-Play?"});
    // Row 7 is a cart, so the search that starts there ends there: mark and result are both 7,
    // unlike the F7 key on a title, which moved on.
    EXPECT_EQ(host->session.NextToPlay, 7);
    EXPECT_TRUE(home.eventLogText().contains("User set Next-To-Play [Dbl-Click].  MarkIndex: 7 Result: 7."));

    // On the headings: the two leftmost columns stay, another column is hidden on Yes.
    dialogs.questions.clear();
    TLogGridView* g = gridView();
    QHeaderView* h = g->horizontalHeader();
    // Finds the middle of a heading by its place on screen. The header measures sections by
    // logical index, so the visual index is translated first; the two differ once columns have
    // been moved.
    auto headingPos = [&](int visual) {
        const int logical = h->logicalIndex(visual);
        return h->mapTo(
            g, QPoint(h->sectionViewportPosition(logical) + h->sectionSize(logical) / 2, h->height() / 2));
    };
    editor->OvcLogTableMouseDown(TLogDay::Today, Qt::LeftButton, headingPos(1), true);
    EXPECT_TRUE(dialogs.questions.empty());
    editor->OvcLogTableMouseDown(TLogDay::Today, Qt::LeftButton, headingPos(3), true);
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_TRUE(dialogs.questions[0].message.startsWith("Hide column "));
    // The hidden column is the one shown in the fourth place, so the visual index is translated
    // here as well.
    EXPECT_TRUE(g->isColumnHidden(h->logicalIndex(3)));
}

TEST_F(Editor, DropsOnTheGrids) {
    home.startEventLog(0);
    openLog();
    openLog(TLogDay::Tomorrow, dayLog(), QStringLiteral("030624S1.LOG"));
    // Index 12 lies behind both rows of the first move, which leaves it where it is. The insertion
    // further down at row 4 moves it to 13.
    host->session.NextToPlay = 12;
    host->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));

    // A cart moved up within today's log.
    ASSERT_TRUE(drop(TLogDay::Today, cellPos(3, 5), fLogRowMimeData(TLogDay::Today, 7)));
    EXPECT_EQ(log()[3].bodyField(4, 7), "2002");
    EXPECT_EQ(auditKinds(), std::vector<int>{lcChanged});
    ASSERT_EQ(host->pointerUpdates.size(), 1u);
    // The pointer update receives the source row, the target row and Next-To-Play, here 7, 3 and
    // 12.
    EXPECT_EQ(host->pointerUpdates[0], (std::array<int, 3>{7, 3, 12}));
    EXPECT_TRUE(host->session.track(TLogDay::Today).modified);
    // The log's cart times renumbered: the run goes on second by second.
    EXPECT_EQ(fItemSecs(log()[4]), fItemSecs(log()[3]) + 1);
    EXPECT_EQ(fItemSecs(log()[5]), fItemSecs(log()[3]) + 2);
    EXPECT_TRUE(home.eventLogText().contains(
        "Primary log item moved from index 7 to 3 ID: 500007 CartNo: 2002 Desc: SECOND SPOT NextIdx: 12"));
    // The log was stopped when its text was read above, so it is started again for the later
    // checks.
    home.startEventLog(0);

    // Today's row over tomorrow's grid is refused; the headings row refuses the drop.
    EXPECT_FALSE(
        drop(TLogDay::Tomorrow, cellPos(3, 5, TLogDay::Tomorrow), fLogRowMimeData(TLogDay::Today, 6), true));
    const QPoint heading = gridView()->horizontalHeader()->geometry().center();
    // The refusal comes as a message at the drop itself, so the move over the headings has to be
    // accepted first.
    drop(TLogDay::Today, heading, fLogRowMimeData(TLogDay::Today, 6));
    EXPECT_EQ(messages(), QStringList{"You cannot drop the item on the headings row"});

    // A cart dropped on its own row still renumbers and marks the log.
    host->session.track(TLogDay::Today).modified = false;
    // The move from 7 to 3 pushed the rows between down by one, so 2001 went from index 6 to 7.
    ASSERT_EQ(log()[7].bodyField(4, 7), "2001");
    // A wrong time is planted so the renumbering can be seen. The cart has to get back the 06:03
    // of the load directive above it.
    log()[7].setLogTime("0000");
    drop(TLogDay::Today, cellPos(7, 5), fLogRowMimeData(TLogDay::Today, 7));
    EXPECT_EQ(lineOf(log()[7]).substr(0, 5), "C0603");
    EXPECT_TRUE(host->session.track(TLogDay::Today).modified);

    // An inventory cart: ignored on the locked columns, inserted on the main cells of a row,
    // appended below tomorrow's last row and selected there.
    const formats::TRiboInvRec cart = invRec("8001", "DROPPED", 3000, kDay - 5, kDay + 5);
    // Column 0 is one of the locked columns. The same drop at column 5 inserts the cart, so the
    // column alone decides.
    drop(TLogDay::Today, cellPos(4, 0), fInventoryCartMimeData(cart));
    EXPECT_EQ(log().size(), 14u);
    drop(TLogDay::Today, cellPos(4, 5), fInventoryCartMimeData(cart));
    ASSERT_EQ(log().size(), 15u) << messages().join("|").toStdString();
    // The cart follows 2002, which now holds :01, so it gets :02. Its 3000 centiseconds become 30
    // seconds, "00030"; the record's own log length text, "00330", is not what is written.
    EXPECT_EQ(
        lineOf(log()[4]),
        shown(line('C', "0600", body({{1, ":02"}, {4, "8001"}, {8, "DROPPED"}, {34, "00030"}, {39, "CM"}}))));
    EXPECT_EQ(host->session.NextToPlay, 13);
    EXPECT_EQ(auditKinds().back(), lcInserted);
    // The tab is brought to the front before its cells are measured.
    host->pages->showTab(TLogDay::Tomorrow);
    QPoint below = cellPos(13, 5, TLogDay::Tomorrow);
    // Two row heights below the middle of the last row is empty space, where a drop means
    // appending.
    below.ry() += gridView(TLogDay::Tomorrow)->rowHeight(0) * 2;
    // Tomorrow's date lies within the cart's five days either side, so the drop asks no question
    // about its dates.
    host->session.track(TLogDay::Tomorrow).logDate = kDay + 1;
    drop(TLogDay::Tomorrow, below, fInventoryCartMimeData(cart));
    ASSERT_EQ(log(TLogDay::Tomorrow).size(), 15u);
    EXPECT_EQ(log(TLogDay::Tomorrow)[14].bodyField(4, 7), "8001");
    EXPECT_EQ(editor->activeRow(TLogDay::Tomorrow), 14);
    EXPECT_TRUE(home.eventLogText().contains("Spot dropped on the secondary log. Index: 14"));

    // A cart whose dates miss the log date asks; No drops nothing.
    dialogs.questions.clear();
    // The next cart ends the day before today's log date, so the question comes up and is answered
    // with No.
    dialogs.answers = {mrNo};
    drop(TLogDay::Today, cellPos(4, 5),
         fInventoryCartMimeData(invRec("8002", "OLD", 3000, kDay - 9, kDay - 1)));
    EXPECT_EQ(messages(), QStringList{"Cart \"8002 OLD\" is not valid for this log date. [" +
                                      platform::DateToStr(kDay) + "] Drop it anyway?"});
    EXPECT_EQ(log().size(), 15u);
}

TEST_F(Editor, ARowHeldOverTheScrollBarBelowAFullGridScrollsItDown) {
    openLog();
    // The window is made small enough that both scroll bars are needed. The checks below stop the
    // test if that did not work out.
    host->resize(360, 240);
    host->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    TLogGridView* g = gridView();
    QScrollBar* bar = g->horizontalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    ASSERT_GT(g->verticalScrollBar()->maximum(), 0); // the rows fill the grid
    const QPoint onBar = bar->mapTo(g, bar->rect().center());

    // Tomorrow's row is refused there as anywhere over today's grid.
    EXPECT_FALSE(drop(TLogDay::Today, onBar, fLogRowMimeData(TLogDay::Tomorrow, 3), true));
    // A row that may not be dropped here must not scroll the grid either.
    EXPECT_FALSE(editor->dragTimer()->isActive());

    // Today's row held there starts the scroll-down timer, which moves the rows up: the bar
    // takes no drops, so its drag events go on to the grid.
    const int first = g->verticalScrollBar()->value();
    EXPECT_TRUE(drop(TLogDay::Today, onBar, fLogRowMimeData(TLogDay::Today, 3), true));
    EXPECT_TRUE(editor->dragTimer()->isActive());
    EXPECT_EQ(editor->dragTimerTag(), 1);
    // The macro keeps the event loop running while it waits, so the timer can fire. A plain check
    // would look before the first tick.
    QTRY_VERIFY(g->verticalScrollBar()->value() > first);

    // Moving on to a row's cells stops it.
    EXPECT_TRUE(drop(TLogDay::Today, cellPos(g->rowAt(g->viewport()->height() / 2), 5),
                     fLogRowMimeData(TLogDay::Today, 3), true));
    EXPECT_FALSE(editor->dragTimer()->isActive());
}

// ---------------------------------------------------------------- saving

TEST_F(Editor, SavingGuardsTheFileAndKeepsTheLogWhenItDoesNotHappen) {
    home.startEventLog(0);
    openLog();
    host->session.track(TLogDay::Today).modified = true;
    // A stamp that does not match the file makes the save ask before it overwrites someone else's
    // change.
    host->session.track(TLogDay::Today).fileStamp = 1; // the file changed since
    dialogs.answers = {mrNo};
    EXPECT_FALSE(editor->pSaveLogFile(file, TLogDay::Today));
    EXPECT_TRUE(
        messages().value(0).startsWith("The log file has been changed by someone else.\r\n[ File: " + file));
    EXPECT_TRUE(host->session.track(TLogDay::Today).modified);
    // The old stamp must stay after the refusal, so the next attempt notices the foreign change
    // again.
    EXPECT_EQ(host->session.track(TLogDay::Today).fileStamp, 1);

    // A refused overwrite keeps it all too.
    host->session.track(TLogDay::Today).fileStamp = 0;
    dialogs.questions.clear();
    dialogs.answers = {mrNo};
    EXPECT_FALSE(editor->pSaveLogFile(file, TLogDay::Today));
    // With a stamp of 0 the question about a foreign change is not asked. The single question is
    // the one about overwriting.
    EXPECT_EQ(dialogs.questions.size(), 1u);
    EXPECT_TRUE(host->session.track(TLogDay::Today).modified);

    // A folder that is a file.
    writeFile(home.file("blocked"), "x");
    // The parent of this path is a plain file, so it cannot be opened for writing whatever rights
    // the test runs with.
    const QString bad = home.file("blocked") + "/030524S1.LOG";
    EXPECT_FALSE(editor->pSaveLogFile(bad, TLogDay::Today));
    // The track keeps the old name after a failure. Taking the new one would make the next save
    // aim at a path that was not written.
    EXPECT_EQ(host->session.track(TLogDay::Today).fileName, file);
    EXPECT_TRUE(host->session.track(TLogDay::Today).modified);
    const QString text = home.eventLogText();
    // A failed write and a declined question both leave this line in the event log, under the path
    // that was asked for.
    EXPECT_TRUE(text.contains("Log not saved: [ " + bad + " ]")) << text.toStdString();
    EXPECT_TRUE(text.contains("Log not saved: [ " + file + " ]"));

    // Saved: the flags, the stamp and the label follow.
    home.startEventLog(0);
    host->session.StationName = QStringLiteral("Station One");
    EXPECT_TRUE(editor->pSaveLogFile(file, TLogDay::Today));
    EXPECT_FALSE(host->session.track(TLogDay::Today).modified);
    // The stamp was 0 before the save, so a different value shows that it was read anew from the
    // written file.
    EXPECT_NE(host->session.track(TLogDay::Today).fileStamp, 0);
    EXPECT_EQ(host->logs.logLabel(TLogDay::Today), "Current Log: Tuesday Mar 05, 2024 for Station One");
}

TEST_F(Editor, SaveAsMovesTheStationOnlyWhenTheSaveWentThrough) {
    openLog();
    settings::freeStationsDataSet();
    host->session.StationName = QStringLiteral("Station One");
    host->session.StationCode = QStringLiteral("S1");
    host->session.StationID = QStringLiteral("WONE");
    audit.SetStationText("S1");
    // The return value of the picker: true for a choice, false for Cancel. The picker fills in the
    // station either way, so a cancelled choice must be ignored by its result.
    bool answer = true;
    host->logs.hooks().pickStationAndDate = [&](const TLogPickerSetup& setup, TLogPick& pick) {
        EXPECT_EQ(setup.caption, "SAVE LOG AS - Select Station and Log Date");
        pick.stationGUID = "{S2}";
        pick.stationName = "Station Two";
        pick.stationID = "WTWO";
        pick.stationNumber = "S2";
        pick.logFolder = home.logFolder();
        pick.date = kDay;
        return answer;
    };
    // Kept as text, so the information record can be compared after the attempt even if the array
    // was changed and restored.
    const std::string info0 = lineOf(log()[0]);
    const QString target = home.logFile("030524S2.LOG");
    // An existing file under the target name brings up the overwrite question.
    writeFile(target, "someone else's log");
    dialogs.answers = {mrNo}; // the overwrite question
    EXPECT_FALSE(editor->pDoSaveLogAs());
    // The station was already picked when the overwrite was declined. The name, the code, the
    // information record and the audit's station must all still be those of the first station.
    EXPECT_EQ(host->session.StationName, "Station One");
    EXPECT_EQ(host->session.StationCode, "S1");
    EXPECT_EQ(lineOf(log()[0]), info0);
    EXPECT_EQ(audit.StationText(), "S1");
    EXPECT_EQ(readFile(target), "someone else's log");

    answer = false;
    EXPECT_FALSE(editor->pDoSaveLogAs());

    answer = true;
    // No answer is queued now, so the overwrite goes ahead, and the session, the caption, the
    // audit file and the track move to the new station together.
    EXPECT_TRUE(editor->pDoSaveLogAs());
    EXPECT_EQ(host->session.StationName, "Station Two");
    EXPECT_EQ(host->session.StationID, "WTWO");
    EXPECT_EQ(host->caption, "Corvane 2 - Station Two - Emergency Mode");
    EXPECT_EQ(audit.StationText(), "S2");
    // The audit file carries the name of the log with the extension ADT, so it changes with the
    // station too.
    EXPECT_EQ(audit.AuditFileName(), "030524S2.ADT");
    EXPECT_TRUE(readFile(target).startsWith("I0000       WTWO"));
    EXPECT_EQ(host->session.track(TLogDay::Today).fileName, target);

    // Tomorrow's save never touches the information record; Save As from its tab does nothing.
    openLog(TLogDay::Tomorrow, dayLog(), QStringLiteral("030624S1.LOG"));
    host->pages->showTab(TLogDay::Tomorrow);
    EXPECT_FALSE(editor->pDoSaveLogAs());
    editor->actSaveModifiedLogExecute();
    // The session's station is WTWO by now, yet the expected bytes still hold the fixture's WCVN.
    EXPECT_EQ(readFile(home.logFile("030624S1.LOG")), dayLog());
}

// ---------------------------------------------------------------- upkeep windows

TEST_F(Editor, TheTextFileViewerAndItsSearchOptions) {
    home.startEventLog(0);
    // The viewer itself: the file at its end, the backward search checked; its boxes go back.
    writeFile(home.file("event.txt"), "first line\nERROR second line\nlast line\n");
    home.writeIni("[FileViewDlg]\r\nSearchBackwards=False\r\nSearchStr=ERROR\r\n");
    // The settings say SearchBackwards=False, but the box is checked, because opening a file at
    // its end turns the backward search on.
    steps = {[&](QDialog& d) {
        auto& v = dynamic_cast<ui::TfrmLogView&>(d);
        EXPECT_EQ(v.windowTitle(), "View: " + home.file("event.txt"));
        EXPECT_TRUE(v.backwardBox()->isChecked());
        EXPECT_EQ(v.searchField()->text(), "ERROR");
        EXPECT_EQ(v.caretLine(), 3);
        // A box changed in the viewer has to be found in the settings file afterwards.
        v.caseBox()->setChecked(true);
        return int(QDialog::Accepted);
    }};
    editor->pViewLogFile(home.file("event.txt"), true);
    EXPECT_TRUE(steps.empty());
    EXPECT_TRUE(QString::fromLatin1(readFile(home.file("Corvane.ini"))).contains("CaseSensitive=True"));

    // A file the viewer cannot open: the self-closing warning and the event-log line.
    editor->pViewLogFile(home.file("missing.txt"), true);
    // No step was queued and none was asked for, so the modal viewer did not open for the missing
    // file.
    EXPECT_EQ(messages(), QStringList{"Unable to load file " + home.file("missing.txt")});
    EXPECT_TRUE(home.eventLogText().contains("Unable to load file " + home.file("missing.txt")));

    // Another viewer through the hook: the keys go in and come back.
    home.writeIni("[FileViewDlg]\r\nSearchStr=ERROR\r\nShowSearch=True\r\n");
    // The settings file was rewritten just before without CaseSensitive, so the value found at the
    // end must come from this hook. SearchBackwards is not in the file either and arrives as true,
    // since the file is opened at its end.
    host->logs.hooks().viewLogFile = [](const QString& name, bool end, TFileViewOptions& o) {
        EXPECT_TRUE(end);
        EXPECT_TRUE(name.endsWith("event.txt"));
        EXPECT_EQ(o.SearchStr, "ERROR");
        EXPECT_TRUE(o.ShowSearch);
        EXPECT_TRUE(o.SearchBackwards);
        o.SearchStr = "WARN";
        o.CaseSensitive = true;
        return true;
    };
    // With the hook set the built-in viewer stays closed; the step queue is empty and would fail
    // the test.
    editor->pViewLogFile(home.file("event.txt"), true);
    const QString ini = QString::fromLatin1(readFile(home.file("Corvane.ini")));
    EXPECT_TRUE(ini.contains("SearchStr=WARN"));
    EXPECT_TRUE(ini.contains("CaseSensitive=True"));
}

TEST_F(Editor, TheTimeCheckWindowAndTheDragTimer) {
    editor->pHandTimeCheckCallbacks();
    // The status window exists just while this callback runs, so the checks on its labels are made
    // inside it.
    host->logs.hooks().withRestructureStatus([&] {
        ASSERT_NE(editor->restructureStatus(), nullptr);
        editor->GenLogTimeFixBegin(10);
        EXPECT_EQ(editor->restructureStatus()->lblHeader->text(), "Log Time Check");
        EXPECT_EQ(editor->restructureStatus()->lblCaption->text(), "Checking for out-of-sequence items");
        editor->GenLogTimeFixEnd(100);
        EXPECT_EQ(editor->restructureStatus()->lblCaption->text(), "Check complete");
    });
    EXPECT_EQ(editor->restructureStatus(), nullptr);
    // The time check can run without the window, so the callbacks have to cope with a null status
    // window.
    editor->GenLogTimeFixBegin(0); // without the window: nothing

    // Starts the scrolling timer by hand, with the tag for scrolling down and an interval of 75
    // milliseconds.
    editor->startDragTimer(1);
    EXPECT_TRUE(editor->dragTimer()->isActive());
    EXPECT_EQ(editor->dragTimer()->interval(), 75);
    // The end of a drag has to stop the timer and clear its direction, or the grid would go on
    // scrolling with nothing held.
    editor->OvcLogTableEndDrag();
    EXPECT_FALSE(editor->dragTimer()->isActive());
    EXPECT_EQ(editor->dragTimerTag(), 0);
}

TEST_F(Editor, EveryKindEditedThroughF3) {
    // One record to edit: its row in the fixture log, what is changed in the dialog and the line
    // that must result.
    struct Case {
        const char* name;
        int row;
        TStep dialog;
        QByteArray expected; // the line through body column 55
        const char* logLine;
    };
    // Most cases change one field and expect the others to survive. The length of 200 seconds
    // becomes "00320", 3 minutes 20. The execute function, the blank line and the open avail are
    // confirmed without a change.
    const std::vector<Case> cases = {
        {"program title", 1,
         fill<TfrmProgramTitle>([](TfrmProgramTitle& d) { d.edDesc->setText("THE LATE SHOW"); }),
         line('P', "0600", body({{1, "THE LATE SHOW"}, {32, "06000"}, {39, "PROG"}})),
         "Primary Log Program Title edited. Index: 1 ID: 500001 Desc: THE LATE SHOW"},
        {"log note", 2, fill<TfrmLogNote>([](TfrmLogNote& d) { d.edNote->setText("NEW NOTE"); }),
         note("0600", "NEW NOTE"), "Primary Log Note edited. Index: 2 ID: 500002 Desc: NEW NOTE"},
        {"cart", 3, fill<TfrmSpotDlg>([](TfrmSpotDlg& d) { d.edDesc->setText("NEW OPEN"); }),
         cart("0600", "00", "1001", "NEW OPEN", "00030", "JING"),
         "Primary Log spot record edited. Index: 3 ID: 500003 CartNo: 1001 Desc: NEW OPEN"},
        {"load directive", 5, fill<TfrmDirective>([](TfrmDirective& d) { d.setLength(200); }),
         loadDirective("0603", "LR", "00320", "LOAD REQUIRED BREAK ONE"),
         "Primary Log Directive edited. Index: 5 ID: 500005 Desc: LOAD REQUIRED BREAK ONE"},
        {"play cart", 8, fill<TfrmPCDlg>([](TfrmPCDlg& d) { d.edCart->setText("3002"); }),
         playCart("0610", "00030", "3002", "JING", "PRD1", "PLAY THE STATION JINGLE", "000456"),
         "Primary Log Play Cart Directive edited. Index: 8 ID: 500008 CartNo: 3002 Desc: PLAY THE STATION "
         "JINGLE"},
        // "CR" is edited as an execute function and written as the component knows it.
        {"execute function", 9, fill<TfrmXFLWDlg>([](TfrmXFLWDlg&) {}),
         relayDirective("0615", "PV", "12", "EXECUTE THE NEWS SWITCH"),
         "Primary Log XF/LW edited. Index: 9 ID: 500009 Desc: EXECUTE THE NEWS SWITCH"},
        {"load window", 10, fill<TfrmXFLWDlg>([](TfrmXFLWDlg& d) { d.edRelay->setValue(3); }),
         relayDirective("0620", "LW", "03", "LOAD WINDOW FOR THE HOUR"),
         "Primary Log XF/LW edited. Index: 10 ID: 500010 Desc: LOAD WINDOW FOR THE HOUR"},
        {"blank line", 11, fill<TfrmBlankRec>([](TfrmBlankRec&) {}), blank("0630"),
         "Primary Log Blank Line edited. Index: 11 ID: 500011"},
        {"open avail", 12, fill<TfrmSpotDlg>([](TfrmSpotDlg& d) { EXPECT_EQ(d.edCart->text(), "****"); }),
         cart("0700", "00", "****", "OPEN AVAIL", "00100"),
         "Primary Log spot record edited. Index: 12 ID: 500012 CartNo: **** Desc: OPEN AVAIL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        home.startEventLog(0);
        // Empties the audit queue between the cases, in the same way as the insertion table does.
        audit.~TpvAuditRptThread();
        new (&audit) formats::TpvAuditRptThread;
        openLog();
        at(c.row);
        steps = {c.dialog};
        EXPECT_TRUE(editor->OvcLogTableKeyDown(TLogDay::Today, Qt::Key_F3, Qt::NoModifier));
        EXPECT_TRUE(steps.empty());
        ASSERT_EQ(log().size(), 14u);
        // Sixty characters are the letter, the time and body columns 1-55.
        EXPECT_EQ(lineOf(log()[size_t(c.row)]).substr(0, 60), shown(c.expected).substr(0, 60));
        // The fixture numbers its records from 500000, so the ID follows from the row, and an edit
        // has to keep it.
        EXPECT_EQ(log()[size_t(c.row)].RecordID, 500000 + c.row);
        // Pressing OK counts as a change even when no field differs: the unchanged cases also
        // queue an audit record and mark the log as modified.
        EXPECT_EQ(auditKinds(), std::vector<int>{lcChanged});
        EXPECT_TRUE(host->session.track(TLogDay::Today).modified);
        const QString text = home.eventLogText();
        EXPECT_TRUE(text.contains(QLatin1String(c.logLine))) << text.toStdString();
    }
}
