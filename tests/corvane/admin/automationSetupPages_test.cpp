// The Tasks, Scheduled Events and Log Data pages of the automation setup window on a real
// embedded database: editing a task rewrites its lines in the actions, deleting one asks when
// actions use it, events are added and refused posts cancelled, and stored logs open in their
// viewers (the splice comparison through its hook).

#include "common/database/DMNexus.h"
#include "common/database/taskList.h"
#include "common/eventlog/pvAppEventLog.h"
#include "common/eventlog/pvLogThread.h"
#include "common/formats/DIUclStreams.h"
#include "common/ui/genItemList.h"
#include "common/ui/uiTestApp.h"
#include "corvane/admin/compare/pvTextCompare.h"
#include "corvane/admin/cvAutomationSetup.h"
#include "corvane/admin/tasks/frmTaskEditBase.h"
#include "corvane/admin/tasks/taskEditors.h"
#include "corvane/automation/pvTaskObject.h"
#include "setupWindowFixture.h"

#include <QBuffer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

using admin::TfrmAutomationSetup;
using admintasks::TfrmTaskEditBase;

namespace {

// Keeps the plain task editors in place for the length of a test, so the window's edit and add
// commands open dialogs the callbacks can fill in.
class SetupPages : public setuptest::SetupWindowTest {
protected:
    void SetUp() override {
        SetupWindowTest::SetUp();
        editors = std::make_unique<setuptest::PlainTaskEditors>();
    }
    // The editors go before the base fixture takes its own parts down, the reverse of SetUp.
    void TearDown() override {
        editors.reset();
        SetupWindowTest::TearDown();
    }
    std::unique_ptr<setuptest::PlainTaskEditors> editors;
    // Reads an action's stored lines. Locate also moves the table's current record to that action,
    // which a caller relying on the record must keep in mind.
    QStringList actionLines(int id) {
        database::TDbTable& t = nexus->nxTblActions;
        EXPECT_TRUE(t.Locate("ActionID", id));
        return database::taskListFromData(t.AsBytes("Data"));
    }
    // Selects the page and focuses its grid's row.
    QModelIndex focus(int page, int row) {
        window->pageControl()->setCurrentIndex(page);
        QTreeView* g = window->grid(page);
        const QModelIndex index = g->model()->index(row, 0);
        g->setCurrentIndex(index);
        return index;
    }
    void sql(const QString& statement) {
        // Uses the connection of the tables, so what is created here applies to the posts the
        // window makes.
        QSqlQuery q(QSqlDatabase::database(nexus->nxSessionMain.ConnectionName()));
        ASSERT_TRUE(q.exec(statement)) << q.lastError().text().toStdString();
    }
};

// Renaming has to reach each line of the task, two in A and one in B, and leave the line of the
// other task alone.
TEST_F(SetupPages, RenamedTaskRewritesItsLinesInEveryAction) {
    const int id = addTask("Old name");
    const int other = addTask("Other");
    const QString oldLine = database::TaskListLine("Old name", "x", id);
    const QString otherLine = database::TaskListLine("Other", "y", other);
    const int a = addAction("A", {oldLine, otherLine, oldLine});
    const int b = addAction("B", {oldLine});
    window->pageControl()->setCurrentIndex(TfrmAutomationSetup::pgActions);
    // Empties the log, so the message checked later comes from this edit.
    drain();

    // Set up before EditTask, which waits until the dialog is closed.
    uitest::whenModalOf<TfrmTaskEditBase>([](TfrmTaskEditBase* e) {
        e->taskNameEdit()->setText("New name");
        QTest::mouseClick(e->applyButton(), Qt::LeftButton);
    });
    // Row 0 is the task to rename, as "Old name" sorts before "Other".
    window->EditTask(focus(TfrmAutomationSetup::pgTasks, 0));

    database::TDbTable& t = nexus->nxTblTasks;
    ASSERT_TRUE(t.Locate("TaskID", id));
    EXPECT_EQ(t.AsString("TaskName"), "New name");
    // The info is read back from the record, since applying the editor may have stored another
    // than the task was added with.
    const QString newLine = database::TaskListLine("New name", t.AsString("TaskInfo"), id);
    // The lines keep their places, and both lines of the same task are rewritten.
    EXPECT_EQ(actionLines(a), (QStringList{newLine, otherLine, newLine}));
    EXPECT_EQ(actionLines(b), QStringList{newLine});
    // The count is of lines, not of actions: two in A and one in B make 3.
    EXPECT_TRUE(drain().contains("[frmAutomationSetup] Task edit action list update. 3 items updated."));

    // Cancelling changes nothing and updates no list.
    uitest::whenModalOf<TfrmTaskEditBase>([](TfrmTaskEditBase* e) { e->reject(); });
    // The renamed task is still row 0, as "New name" also sorts before "Other".
    window->EditTask(focus(TfrmAutomationSetup::pgTasks, 0));
    // The log was emptied by the previous drain, so these lines are from the cancelled edit alone.
    for (const QString& l : drain())
        EXPECT_FALSE(l.contains("action list update")) << l.toStdString();
}

// Two blocks with their own answers: a used task asks and is kept on No, an unused one goes
// without a question.
TEST_F(SetupPages, DeletingATaskAsksOnlyWhenActionsUseIt) {
    const int used = addTask("Used");
    addTask("Unused");
    addAction("A", {database::TaskListLine("Used", "", used)});
    addAction("B", {database::TaskListLine("Used", "", used)});
    {
        // The preset matches part of the question. The 2 is for the actions A and B, which each
        // hold a line of the task.
        uitest::Answers answers({{"2 Action(s)", "No"}});
        focusRow(TfrmAutomationSetup::pgTasks, "TaskName", "Used");
        window->DeleteTask();
        EXPECT_EQ(answers.seen,
                  QStringList{"2 Action(s) are using Task: Used.\r\nDelete the Task anyway?=No"});
        EXPECT_EQ(nexus->nxTblTasks.RecordCount(), 2);
    }
    {
        // No preset is given, because no question may come. An unexpected one would show up in
        // seen.
        uitest::Answers answers;
        focusRow(TfrmAutomationSetup::pgTasks, "TaskName", "Unused");
        drain();
        window->DeleteTask();
        EXPECT_TRUE(answers.seen.isEmpty());
        EXPECT_EQ(nexus->nxTblTasks.RecordCount(), 1);
        // The task "Unused" was added right after "Used", so its ID is one higher.
        EXPECT_TRUE(drain().contains(QString("[frmAutomationSetup] Deleted Task %1: Unused").arg(used + 1)));
    }
}

// A used task brings up a list of its actions, an unused one just a message.
TEST_F(SetupPages, TaskUsageListsTheActionsOrTellsThereAreNone) {
    const int id = addTask("Jingle");
    const int action = addAction("Top", {database::TaskListLine("Jingle", "", id)});
    addTask("Alone");
    QStringList items;
    QString title;
    // Title and items are copied before the list is accepted and checked after TaskUsage has
    // returned.
    uitest::whenModalOf<ui::TfrmGenItemList>([&](ui::TfrmGenItemList* list) {
        items = list->items();
        title = list->windowTitle();
        list->accept();
    });
    focusRow(TfrmAutomationSetup::pgTasks, "TaskName", "Jingle");
    window->TaskUsage();
    EXPECT_EQ(title, "Actions Using Task");
    // An entry is the action's name and its ID in brackets.
    EXPECT_EQ(items, QStringList{QString("Top [ID: %1]").arg(action)});

    uitest::Answers answers;
    focusRow(TfrmAutomationSetup::pgTasks, "TaskName", "Alone");
    window->TaskUsage();
    EXPECT_EQ(answers.seen, QStringList{"Task \"Alone\" is not used in any Actions.=OK"});
}

// Three steps build on each other: no action and so no event, then one event stored, then a second
// one refused by the database while the first stays.
TEST_F(SetupPages, EventsNeedAnActionAndRefusedPostsAreCancelled) {
    {
        uitest::Answers answers;
        window->AddEvent();
        ASSERT_EQ(answers.seen.size(), 1);
        EXPECT_TRUE(answers.seen[0].startsWith("There are no Actions to assign to an Event."));
        EXPECT_EQ(nexus->nxTblEvents.RecordCount(), 0);
    }
    // An action without any task lines is enough to let an event be added.
    addAction("News", {});
    // The event is edited in a dialog of the same base as the tasks, and its name field ends up as
    // the event's description.
    uitest::whenModalOf<TfrmTaskEditBase>([](TfrmTaskEditBase* e) {
        e->taskNameEdit()->setText("Top of hour");
        QTest::mouseClick(e->applyButton(), Qt::LeftButton);
    });
    window->AddEvent();
    ASSERT_EQ(nexus->nxTblEvents.RecordCount(), 1);
    EXPECT_EQ(nexus->nxTblEvents.AsString("EventDescription"), "Top of hour");
    QString error;
    // The stored bytes must load again as an event object. If they do not, the result is null and
    // the reason is in error.
    auto stored = automation::LoadTaskObject(automation::ttEvent, nexus->nxTblEvents.AsBytes("Data"), error);
    ASSERT_TRUE(stored) << error.toStdString();
    // The button's state is tested only if the events grid is bound, since this test does not open
    // the Events page itself.
    EXPECT_TRUE(window->button("&Delete Event")->isEnabled() ||
                !window->gridBound(TfrmAutomationSetup::pgEvents));

    // The trigger goes by the description, so only the event named "Refused" is turned down, with
    // a text the test can recognise in the message.
    sql("CREATE TRIGGER refuse_events BEFORE INSERT ON Events WHEN NEW.EventDescription = 'Refused' "
        "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END");
    uitest::Answers answers;
    uitest::whenModalOf<TfrmTaskEditBase>([](TfrmTaskEditBase* e) {
        e->taskNameEdit()->setText("Refused");
        QTest::mouseClick(e->applyButton(), Qt::LeftButton);
    });
    window->AddEvent();
    ASSERT_EQ(answers.seen.size(), 1);
    EXPECT_TRUE(answers.seen[0].contains("refused by the test")) << answers.seen[0].toStdString();
    // The failed post must leave the table out of insert state, or the refused row would still be
    // pending in it.
    EXPECT_EQ(nexus->nxTblEvents.State(), database::TDataSetState::dsBrowse);
    // Refreshed before counting, so the one row is what the database holds.
    ASSERT_TRUE(nexus->nxTblEvents.Refresh());
    EXPECT_EQ(nexus->nxTblEvents.RecordCount(), 1);
}

// Packs a text the way the log rows store it, so the viewer has real compressed data to unpack.
QByteArray compressed(const QByteArray& text) {
    QBuffer in;
    // Set before opening, as a QBuffer does not take new data while it is open.
    in.setData(text);
    in.open(QIODevice::ReadOnly);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    EXPECT_TRUE(formats::UclCompressBlocks(&in, &out, 10, 16384));
    return out.data();
}

// The hook is first replaced to see what the window hands over for a good row, a corrupt one and
// one of another type. It is then put back, and the real comparison window is checked with the
// good row.
TEST_F(SetupPages, LogSpliceRowsOpenTheComparisonThroughItsHook) {
    // Two lines of 10 bytes repeated 2000 times give 4000 lines and 40000 bytes.
    const QByteArray original = QByteArray("line one\r\nline two\r\n").repeated(2000);
    const QByteArray changed = QByteArray("line one\r\nline 2\r\n").repeated(2000);
    auto addRow = [&](int type, const QByteArray& d1, const QByteArray& d2) {
        database::TDbTable& t = nexus->nxTblLogData;
        ASSERT_TRUE(t.Insert());
        t.SetFieldValue("DataType", type);
        t.SetDateTime("LogDate", platform::EncodeDate(2026, 3, 7));
        t.SetDateTime("ActTime", platform::EncodeDate(2026, 3, 7) + platform::EncodeTime(10, 30, 0, 0));
        t.SetFieldValue("Data01", d1);
        t.SetFieldValue("Data02", d2);
        ASSERT_TRUE(t.Post());
    };
    addRow(0, compressed(original), compressed(changed));
    // Has the type of a splice row but data that cannot be unpacked, so the failure comes from the
    // data and not from the type.
    addRow(0, QByteArray("not a compressed block"), QByteArray());
    addRow(2, QByteArray(), QByteArray());

    int opened = 0;
    admin::TSpliceComparison seen;
    // The function in place is kept, so it can be put back for the last part of the test.
    const auto comparisonWindow = admin::showSpliceComparison();
    admin::showSpliceComparison() = [&](QWidget*, const admin::TSpliceComparison& s) {
        ++opened;
        seen = s;
    };
    // The rows are focused by the order they were added in: 0 is the good one, 1 the corrupt one
    // and 2 the one of another type.
    focus(TfrmAutomationSetup::pgLogData, 0);
    EXPECT_TRUE(window->button("&View Details")->isEnabled());
    window->pViewLogData();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(seen.originalText, QString::fromLatin1(original));
    EXPECT_EQ(seen.newText, QString::fromLatin1(changed));
    // The date is written month first: 7 March 2026 becomes 03/07/2026.
    EXPECT_EQ(seen.originalCaption, "   03/07/2026 - Original Log");
    EXPECT_EQ(seen.newCaption, "   03/07/2026 - New Log");
    EXPECT_TRUE(seen.caption.startsWith("Log Splice Comparison - ")) << seen.caption.toStdString();

    {
        uitest::Answers answers;
        focus(TfrmAutomationSetup::pgLogData, 1);
        window->pViewLogData();
        // The counter runs on from the first row, so 1 means that nothing more was opened.
        EXPECT_EQ(opened, 1) << "a corrupt blob opens nothing";
        ASSERT_EQ(answers.seen.size(), 1);
        EXPECT_TRUE(answers.seen[0].contains("TUclDeCompressionStream")) << answers.seen[0].toStdString();
    }
    {
        uitest::Answers answers;
        focus(TfrmAutomationSetup::pgLogData, 2);
        window->pViewLogData();
        EXPECT_EQ(opened, 1);
        EXPECT_TRUE(answers.seen.isEmpty()) << "a row of another type opens nothing";
    }
    // Has to happen before the last part, which expects a real window and would otherwise just
    // call the counting function.
    admin::showSpliceComparison() = comparisonWindow;

    // Left as it is, the seam opens the comparison window with the splice's captions and lines.
    QString title, left, right;
    QStringList originalLines, newLines;
    // The captions and lines are copied while the window exists, then it is rejected so that
    // pViewLogData can return.
    uitest::whenModalOf<compare::TfrmTextCompare>([&](compare::TfrmTextCompare* w) {
        title = w->windowTitle();
        left = w->LeftCaption;
        right = w->RightCaption;
        originalLines = w->OriginalLines;
        newLines = w->NewLines;
        w->reject();
    });
    focus(TfrmAutomationSetup::pgLogData, 0);
    window->pViewLogData();
    EXPECT_TRUE(title.startsWith("Log Splice Comparison - ")) << title.toStdString();
    EXPECT_EQ(left, "   03/07/2026 - Original Log");
    EXPECT_EQ(right, "   03/07/2026 - New Log");
    // The text ends in CR LF, so a plain split would give 4001 entries with an empty one at the
    // end.
    ASSERT_EQ(originalLines.size(), 4000) << "one line a CR LF, none after the last";
    ASSERT_EQ(newLines.size(), 4000);
    EXPECT_EQ(originalLines[0], "line one");
    EXPECT_EQ(originalLines[3999], "line two");
    EXPECT_EQ(newLines[1], "line 2");
}

} // namespace

namespace {

// Checks what the user reads in the grids: the visible captions in order, kind names in place of
// stored numbers, and the raw log columns hidden.
TEST_F(SetupPages, GridsShowTheirColumnsWithCaptionsAndKindNames) {
    addTask("Mode", QString(), automation::ttSetMode);
    addTask("Odd", QString(), automation::ttUnknown);
    database::TDbTable& t = nexus->nxTblTasks;
    ASSERT_TRUE(t.Insert());
    t.SetFieldValue("TaskName", "Far");
    // Written straight to the table as a number, without a task type from the program. It has to
    // show the same text as ttUnknown instead of failing.
    t.SetFieldValue("TaskType", 200);
    ASSERT_TRUE(t.Post());
    window->pageControl()->setCurrentIndex(TfrmAutomationSetup::pgTasks);
    QTreeView* g = window->grid(TfrmAutomationSetup::pgTasks);
    QStringList shown;
    for (int visual = 0; visual < g->header()->count(); ++visual) {
        const int c = g->header()->logicalIndex(visual);
        if (!g->isColumnHidden(c))
            shown << g->model()->headerData(c, Qt::Horizontal).toString();
    }
    EXPECT_EQ(shown, (QStringList{"ID", "Task Name", "Task Type", "Task Info", "Last Edited", "Edited By"}));
    // Sorted by name: "Far", "Mode", "Odd".
    const int typeColumn = nexus->DSTasks.columnOf("TaskType");
    // Columns of the data source are used on the grid's model as they are: sorting changes the
    // order of rows, not of columns.
    const int nameColumn = nexus->DSTasks.columnOf("TaskName");
    QStringList rows;
    for (int row = 0; row < 3; ++row)
        rows << g->model()->index(row, nameColumn).data().toString() + ": " +
                    g->model()->index(row, typeColumn).data().toString();
    EXPECT_EQ(rows, (QStringList{"Far: *Unknown Task*", "Mode: Set Mode", "Odd: *Unknown Task*"}));

    window->pageControl()->setCurrentIndex(TfrmAutomationSetup::pgLogData);
    QTreeView* log = window->grid(TfrmAutomationSetup::pgLogData);
    // The stored type number is hidden, while the column with its text takes the caption "Data
    // Type".
    EXPECT_TRUE(log->isColumnHidden(nexus->DSLogData.columnOf("DataType")));
    EXPECT_TRUE(log->isColumnHidden(nexus->DSLogData.columnOf("Data01")));
    EXPECT_EQ(log->model()->headerData(nexus->DSLogData.columnOf("DataTypeText"), Qt::Horizontal).toString(),
              "Data Type");
}

} // namespace
