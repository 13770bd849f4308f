// The Actions page and the action editor on a real embedded database: task lines dropped and
// moved by real drop events give the stored task list byte for byte, the close checks, the
// refresh of a line from its task, deleting and validating actions, and a refused row.

#include "common/database/DMNexus.h"
#include "common/database/taskList.h"
#include "common/eventlog/pvAppEventLog.h"
#include "common/eventlog/pvLogThread.h"
#include "common/ui/genItemList.h"
#include "common/ui/uiTestApp.h"
#include "corvane/admin/DlgAction.h"
#include "corvane/admin/cvAutomationSetup.h"
#include "corvane/admin/gridGroupModel.h"
#include "corvane/admin/tasks/frmTaskEditBase.h"
#include "corvane/admin/tasks/taskEditors.h"
#include "corvane/automation/pvTaskObject.h"
#include "setupWindowFixture.h"

#include <QDropEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

using admin::TActionTaskList;
using admin::TfrmActionEdit;
using admin::TfrmAutomationSetup;
using admintasks::TfrmTaskEditBase;

namespace {

// Starts each test with the Actions page current. The window, the database (nexus), addTask,
// addAction, focusRow and drain come from the base fixture.
class ActionPage : public setuptest::SetupWindowTest {
protected:
    void SetUp() override {
        SetupWindowTest::SetUp();
        // The page is chosen on the window the base fixture provides, so the base SetUp has to run
        // first.
        window->pageControl()->setCurrentIndex(TfrmAutomationSetup::pgActions);
    }
};

// A drop on the list at the row (-1: below the last line) with the MIME type and value.
void dropOn(TActionTaskList* list, int row, const char* type, const QByteArray& value) {
    // Five pixels in from the left and two above the bottom edge: still inside the viewport, and
    // below the last line as long as the lines do not fill the list.
    QPoint at = list->viewport()->rect().bottomLeft() + QPoint(5, -2);
    if (row >= 0)
        at = list->visualItemRect(list->item(row)).center();
    // The drag events keep only a pointer to this data. It may live on the stack because sendEvent
    // handles each event before it returns.
    QMimeData mime;
    mime.setData(QString::fromLatin1(type), value);
    // As a drag does: it enters and moves over the list, then drops.
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // Drag events belong to the viewport, which hands them on to the list. Since delivery is
    // synchronous, the list has already changed when dropOn returns and callers can check it at
    // once.
    QApplication::sendEvent(list->viewport(), &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &drop);
}

// AddAction runs the editor as a modal window, so all the editing happens in the callback. The
// stored record is checked after AddAction has returned.
TEST_F(ActionPage, DroppedAndMovedLinesAreStoredByteForByte) {
    const int a = addTask("Jingle", "Every day");
    const int b = addTask("News", "Su Mo");
    const QString lineA = database::TaskListLine("Jingle", "Every day", a);
    const QString lineB = database::TaskListLine("News", "Su Mo", b);

    // Must be set up before AddAction is called, as that call does not come back until the editor
    // is closed.
    uitest::whenModalOf<TfrmActionEdit>([&](TfrmActionEdit* e) {
        EXPECT_EQ(e->windowTitle(), "Add Action");
        // Both buttons start disabled and are found enabled after the drops, while the name is
        // still empty: it is the task lines that enable them, not the name.
        EXPECT_FALSE(e->applyButton()->isEnabled());
        EXPECT_FALSE(e->validateButton()->isEnabled());
        TActionTaskList* list = e->taskList();
        dropOn(list, -1, admin::TaskIdMimeType, QByteArray::number(a)); // A
        // The next drop aims at row 0, so there has to be a line there before the test goes on.
        ASSERT_EQ(list->count(), 1) << "lookup: " << list->LineOfTask(a).toStdString();
        // A drop on a line inserts before it, so B dropped on row 0 lands ahead of A. The same
        // task may stand in the list more than once, as the next drop shows.
        dropOn(list, 0, admin::TaskIdMimeType, QByteArray::number(b));     // B A
        dropOn(list, -1, admin::TaskIdMimeType, QByteArray::number(a));    // B A A
        dropOn(list, -1, admin::TaskIdMimeType, QByteArray::number(9999)); // no such task: nothing
        // For this MIME type the value is the row of the line being moved, not a task ID. Row 2 of
        // B A A dropped on row 0 gives A B A.
        dropOn(list, 0, admin::TaskLineMimeType, QByteArray::number(2));   // A B A
        // Moving row 0 of A B A below the last line takes the A out and puts it at the end, which
        // leaves B A A, the order the stored data is compared with.
        dropOn(list, -1, admin::TaskLineMimeType, QByteArray::number(0));  // B A A
        EXPECT_TRUE(e->applyButton()->isEnabled());
        EXPECT_TRUE(e->validateButton()->isEnabled());
        e->nameEdit()->setText("Top of hour");
        // The click on Apply closes the editor and so lets AddAction carry on and store the
        // record.
        QTest::mouseClick(e->applyButton(), Qt::LeftButton);
    });
    window->AddAction();
    database::TDbTable& t = nexus->nxTblActions;
    ASSERT_EQ(t.RecordCount(), 1);
    EXPECT_EQ(t.AsString("ActionName"), "Top of hour");
    // Each line ends in CR LF, the last one included, and the text is stored as Latin-1. A missing
    // final CR LF would fail here.
    EXPECT_EQ(t.AsBytes("Data"), (lineB + "\r\n" + lineA + "\r\n" + lineA + "\r\n").toLatin1());
    EXPECT_TRUE(window->button("&Delete Action")->isEnabled());
}

// With no tasks stored, AddAction tells the user and returns. No callback is set up for an editor,
// since none may open.
TEST_F(ActionPage, AddWithoutTasksOpensNoEditor) {
    // Catches the messages shown while it lives. An entry of seen is the message text, an equals
    // sign and the button that answered it.
    uitest::Answers answers;
    window->AddAction();
    ASSERT_EQ(answers.seen.size(), 1);
    EXPECT_TRUE(answers.seen[0].startsWith("There are no Tasks in the database."))
        << answers.seen[0].toStdString();
    EXPECT_EQ(nexus->nxTblActions.RecordCount(), 0);
}

// The editor is made directly and shown without exec, so its methods can be called one after the
// other while it stays open.
TEST_F(ActionPage, EditorCloseChecksAndTheRefreshOfALine) {
    const int a = addTask("Jingle", "Every day");
    TfrmActionEdit editor(*nexus);
    editor.show();
    QApplication::processEvents();
    // The keys are typed singly and the 31st is not taken, so the name stops at 30 characters.
    QTest::keyClicks(editor.nameEdit(), QString(31, 'x'));
    EXPECT_EQ(editor.ActionName().size(), 30);

    // Each case breaks just one rule, so the warning shows which check stopped the close.
    struct Case {
        QString name;
        QStringList lines;
        QString warning;
    };
    const std::vector<Case> cases{
        {"", {"x = 1"}, "You must enter an Action Name."},
        {"Name", {}, "You must have at least one (1) Task in the Action Task List"},
    };
    for (const Case& c : cases) {
        // A new object for each case, so that seen holds the warning of this case alone.
        uitest::Answers answers;
        editor.SetActionName(c.name);
        editor.SetTaskLines(c.lines);
        // QDialog's accept goes through done as well, so this is the same path as an accepted
        // close. A refused close shows as one warning and an editor that is still visible.
        editor.done(QDialog::Accepted);
        EXPECT_EQ(answers.seen, QStringList{c.warning + "=OK"});
        EXPECT_TRUE(editor.isVisible());
    }

    // A stale line is rebuilt from its task; a line of a missing task is reported untrimmed.
    editor.SetTaskLines({"Old name : old = " + QString::number(a), "Gone : x =  77"});
    // Only the ID after the equals sign leads to the task: neither "Old name" nor "old" is stored
    // anywhere, yet the line comes back with the current name and info.
    editor.RefreshLine(editor.taskList()->item(0));
    EXPECT_EQ(editor.taskList()->item(0)->text(), database::TaskListLine("Jingle", "Every day", a));
    uitest::Answers answers;
    editor.RefreshLine(editor.taskList()->item(1));
    // The two spaces after the equals sign in the line are kept and follow the one space of the
    // message, which makes three before 77.
    EXPECT_EQ(answers.seen, QStringList{"Item not found in Tasks table.\r\nTask ID:   77=OK"});

    // Deleting a line asks first.
    uitest::Answers no({{"Are you sure", "No"}});
    editor.taskList()->setCurrentRow(1);
    editor.DeleteSelectedItem();
    // Answered No, the delete leaves both lines in place.
    EXPECT_EQ(editor.taskList()->count(), 2);
    // The presets are emptied before the Yes is added, so that the earlier No cannot answer the
    // second question.
    no.service.presets() = {};
    no.service.presets().add("Are you sure", "Yes");
    editor.DeleteSelectedItem();
    // Row 1 is gone and row 0 is left, still with the text the refresh gave it.
    EXPECT_EQ(editor.TaskLines(), QStringList{database::TaskListLine("Jingle", "Every day", a)});
}

// Morning uses two tasks, one of which is then deleted. Validation has to name that one only, and
// deleting an action has to go through without a question.
TEST_F(ActionPage, DeleteAsksNothingAndValidateListsADeletedTask) {
    const int kept = addTask("Kept", "i");
    const int gone = addTask("Gone", "i");
    const QString goneLine = database::TaskListLine("Gone", "i", gone);
    addAction("Morning", {database::TaskListLine("Kept", "i", kept), goneLine});
    addAction("Evening", {});
    // Setting a tab widget to the index it already has does nothing, so the test goes to Tasks and
    // back to enter the Actions page anew with the two actions stored.
    window->pageControl()->setCurrentIndex(TfrmAutomationSetup::pgTasks);
    window->pageControl()->setCurrentIndex(TfrmAutomationSetup::pgActions);
    ASSERT_TRUE(nexus->nxTblTasks.Locate("TaskID", gone));
    // Deleted straight from the table, past the window's own delete command. Morning keeps its
    // line for the task, as the count of 2 below shows.
    ASSERT_TRUE(nexus->nxTblTasks.Delete());

    focusRow(TfrmAutomationSetup::pgActions, "ActionName", "Morning");
    EXPECT_EQ(window->actionTaskList()->count(), 2);
    QStringList shown;
    QString top;
    // The list's contents are copied out before it is accepted, because the checks run after
    // ValidateAction has returned.
    uitest::whenModalOf<ui::TfrmGenItemList>([&](ui::TfrmGenItemList* list) {
        shown = list->items();
        top = list->TopText();
        list->accept();
    });
    window->ValidateAction(true);
    EXPECT_EQ(top, "Morning");
    // The entry is the missing task's ID followed by the whole stored line. The kept task is not
    // listed.
    EXPECT_EQ(shown, QStringList{QString("ID %1: %2").arg(gone).arg(goneLine)});

    uitest::Answers answers;
    focusRow(TfrmAutomationSetup::pgActions, "ActionName", "Evening");
    // Empties the log lines gathered so far, so the check below can only find what the deletion
    // wrote.
    drain();
    window->DeleteAction();
    EXPECT_TRUE(answers.seen.isEmpty());
    EXPECT_EQ(nexus->nxTblActions.RecordCount(), 1);
    EXPECT_TRUE(drain().contains("[frmAutomationSetup] Deleted action record: Evening"));
}

// The database itself refuses the new row. The user must see its text, and the table must be back
// in browse state with nothing added.
TEST_F(ActionPage, RefusedActionRowIsCancelledWithTheDatabaseText) {
    const int a = addTask("Jingle", "Every day");
    // Runs on the tables' own connection, so the trigger is set in the database the window writes
    // to.
    QSqlQuery q(QSqlDatabase::database(nexus->nxSessionMain.ConnectionName()));
    ASSERT_TRUE(
        q.exec("CREATE TRIGGER refuse_actions BEFORE INSERT ON Actions WHEN NEW.ActionName = 'Refused' "
               "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END"))
        << q.lastError().text().toStdString();
    uitest::Answers answers;
    uitest::whenModalOf<TfrmActionEdit>([&](TfrmActionEdit* e) {
        // With a line and a name the action passes the editor's own checks, so the refusal can
        // come only from the insert.
        dropOn(e->taskList(), -1, admin::TaskIdMimeType, QByteArray::number(a));
        e->nameEdit()->setText("Refused");
        QTest::mouseClick(e->applyButton(), Qt::LeftButton);
    });
    window->AddAction();
    ASSERT_EQ(answers.seen.size(), 1);
    EXPECT_TRUE(answers.seen[0].contains("refused by the test")) << answers.seen[0].toStdString();
    // Browse state shows that the insert was cancelled. A table left inserting would still hold
    // the refused row.
    EXPECT_EQ(nexus->nxTblActions.State(), database::TDataSetState::dsBrowse);
    EXPECT_EQ(nexus->nxTblActions.RecordCount(), 0);
}

// The editor's "Available Tasks" grid: by name, grouped from its column headers, and every
// command of the grid acting on the task of the focused row, never on a group row.
class EditorGrid : public ActionPage {
protected:
    // The task editors are set up before the action editor is made and stay until after it is
    // gone, so they are there for as long as it can open one.
    void SetUp() override {
        ActionPage::SetUp();
        editors = std::make_unique<setuptest::PlainTaskEditors>();
        // Stored out of name order, two kinds.
        zeta = addTask("Zeta", "z", automation::ttSetMode);
        // The lower-case name tests the sort: by character code "beta" would come after "Zeta",
        // but the grid has to show Alpha, beta, Zeta.
        beta = addTask("beta", "b", automation::ttTimer);
        alpha = addTask("Alpha", "a", automation::ttSetMode);
        editor = std::make_unique<TfrmActionEdit>(*nexus);
        editor->show();
        QApplication::processEvents();
    }
    // Takes down in reverse order: the action editor works on the database of the base fixture and
    // has to go first.
    void TearDown() override {
        editor.reset();
        editors.reset();
        ActionPage::TearDown();
    }
    QTreeView* grid() { return editor->taskGrid(); }
    // Finds a visible column by its caption and skips hidden ones. The model is asked for anew at
    // each call, because grouping may give the grid another one.
    int column(const QString& caption) {
        QAbstractItemModel* m = grid()->model();
        for (int c = 0; c < m->columnCount(); ++c)
            if (!grid()->isColumnHidden(c) && m->headerData(c, Qt::Horizontal).toString() == caption)
                return c;
        // A plain failure, as ASSERT cannot be used in a function that returns a value. Column 0
        // lets the caller go on.
        ADD_FAILURE() << "no column " << caption.toStdString();
        return 0;
    }
    // The rows' texts in a column (under a parent row), in the grid's order.
    QStringList texts(const QString& caption, const QModelIndex& parent = {}) {
        QAbstractItemModel* m = grid()->model();
        QStringList out;
        for (int row = 0; row < m->rowCount(parent); ++row)
            out << m->index(row, column(caption), parent).data().toString();
        return out;
    }
    // Chooses an item of the column header's pop-up menu over the column of the caption.
    void headerMenu(const QString& caption, const QString& item) {
        QHeaderView* header = grid()->header();
        const int c = column(caption);
        // Sends the signal a right click on the header would cause, at the middle of the column's
        // section, since the position decides which column the menu acts on.
        emit header->customContextMenuRequested(
            QPoint(header->sectionViewportPosition(c) + header->sectionSize(c) / 2, 5));
        // The menu is popped up without waiting for a choice, so it is still open here and can be
        // searched for its items.
        auto* menu = header->findChild<QMenu*>();
        ASSERT_TRUE(menu && menu->isVisible());
        for (QAction* a : menu->actions())
            if (a->text() == item)
                a->trigger();
        // Triggering an action from code does not close the menu, so it is hidden by hand.
        menu->hide();
    }
    // Child rows hang on column 0 of their group row, whichever column is then read.
    QModelIndex child(int group, int row) {
        QAbstractItemModel* m = grid()->model();
        return m->index(row, column("Task Name"), m->index(group, 0));
    }
    // The list's lines after dropping the grid's focused task (what a drag of it carries).
    QStringList dropFocusedTask() {
        // The caller owns the drag data. On a group row there is none, so nothing is dropped and
        // the lines come back as they were.
        std::unique_ptr<QMimeData> drag(editor->focusedTaskDrag());
        if (drag)
            dropOn(editor->taskList(), -1, admin::TaskIdMimeType, drag->data(admin::TaskIdMimeType));
        return editor->TaskLines();
    }

    std::unique_ptr<setuptest::PlainTaskEditors> editors;
    int zeta = 0, beta = 0, alpha = 0;
    std::unique_ptr<TfrmActionEdit> editor;
};

// Closes every modal window opened while it lives and keeps its class name: a command that must
// open none fails on the names instead of waiting for an answer.
struct NoModalWindows {
    NoModalWindows() {
        // A modal window runs its own event loop, in which this timer still fires. That is how a
        // window gets closed while the command that opened it is waiting.
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                opened << d->metaObject()->className();
                d->reject();
            }
        });
        timer.start();
    }
    // Stops when the object goes. The connected function holds this object's address, so nothing
    // may fire after that.
    QTimer timer;
    QStringList opened;
};

TEST_F(EditorGrid, TasksShowByNameAndGroupFromTheColumnHeaders) {
    QStringList shown;
    // Goes by visual position and translates it to the model's column, so the order checked is the
    // one the user sees.
    for (int visual = 0; visual < grid()->header()->count(); ++visual) {
        const int c = grid()->header()->logicalIndex(visual);
        if (!grid()->isColumnHidden(c))
            shown << grid()->model()->headerData(c, Qt::Horizontal).toString();
    }
    EXPECT_EQ(shown, (QStringList{"Task Name", "Task Type", "Task Info", "Last Edited", "Edited By"}));
    EXPECT_EQ(texts("Task Name"), (QStringList{"Alpha", "beta", "Zeta"})) << "case-blind, ascending";
    const QString setMode = automation::TaskTypeDisplayName(automation::ttSetMode);
    const QString timer = automation::TaskTypeDisplayName(automation::ttTimer);
    QAbstractItemModel* m = grid()->model();
    EXPECT_EQ(m->index(1, column("Task Type")).data().toString(), timer);

    // A new task takes its place by name.
    addTask("Mid", "m", automation::ttTimer);
    // The grid takes in the added task without a refresh from the test, between beta and Zeta.
    EXPECT_EQ(texts("Task Name"), (QStringList{"Alpha", "beta", "Mid", "Zeta"}));

    // Row 3 is Zeta. The focus has to follow this task through grouping and ungrouping, not the
    // row number.
    grid()->setCurrentIndex(m->index(3, column("Task Name")));
    headerMenu("Task Type", "Group By This Column");
    // Fetched again, as the earlier pointer may be to the ungrouped model.
    m = grid()->model();
    EXPECT_EQ(texts("Task Name"), (QStringList{"Task Type : " + setMode, "Task Type : " + timer}));
    EXPECT_EQ(texts("Task Name", m->index(0, 0)), (QStringList{"Alpha", "Zeta"}));
    EXPECT_EQ(texts("Task Name", m->index(1, 0)), (QStringList{"beta", "Mid"}));
    EXPECT_EQ(grid()->currentIndex().data().toString(), "Zeta") << "grouping keeps the focused task";
    // The second group is open too, although the focused task is in the first.
    EXPECT_TRUE(grid()->isExpanded(m->index(1, 0)));

    // The grouping is by type, yet it can be removed from the menu of another column.
    headerMenu("Task Name", "Remove Grouping");
    EXPECT_EQ(texts("Task Name"), (QStringList{"Alpha", "beta", "Mid", "Zeta"}));
    EXPECT_EQ(grid()->currentIndex().data().toString(), "Zeta");
}

TEST_F(EditorGrid, AGroupRowEditsAndAddsNothing) {
    // An action that uses Zeta. If a command on the group row edited a task after all, this stored
    // line could change, which the last database check would show.
    const int action = addAction("Uses zeta", {database::TaskListLine("Zeta", "z", zeta)});
    editor->GroupTasks("TaskType");
    const QModelIndex group = grid()->model()->index(0, 0);
    grid()->setCurrentIndex(group);
    ASSERT_TRUE(editor->focusedGroupRow());
    EXPECT_FALSE(editor->editTaskAction()->isEnabled());
    EXPECT_EQ(editor->focusedTaskDrag(), nullptr);
    {
        // The two watch different things: the guard closes and names dialogs, while the answers
        // catch messages.
        NoModalWindows guard;
        uitest::Answers answers;
        emit grid()->doubleClicked(group);
        // Called directly, since the disabled menu action would not trigger. The method itself has
        // to turn down a group row.
        editor->EditSelectedTask();
        // Gives the guard's 5 ms timer several turns, so a window that opened without blocking
        // would be noticed too.
        QTest::qWait(20);
        EXPECT_TRUE(guard.opened.isEmpty()) << guard.opened.join(',').toStdString();
        EXPECT_TRUE(answers.seen.isEmpty()) << answers.seen.join('|').toStdString();
    }
    EXPECT_TRUE(dropFocusedTask().isEmpty());
    EXPECT_FALSE(editor->applyButton()->isEnabled());
    ASSERT_TRUE(nexus->nxTblActions.Locate("ActionID", action));
    EXPECT_EQ(database::taskListFromData(nexus->nxTblActions.AsBytes("Data")),
              QStringList{database::TaskListLine("Zeta", "z", zeta)});

    // On a task again, the pop-up menu's edit is enabled.
    grid()->setCurrentIndex(child(0, 1));
    EXPECT_FALSE(editor->focusedGroupRow());
    emit grid()->customContextMenuRequested(QPoint(5, 5));
    editor->gridMenu()->hide();
    EXPECT_TRUE(editor->editTaskAction()->isEnabled());
}

// Under its group the focused row is neither the source's nor the sorted grid's row of the same
// number: the task added and edited is the one the row shows.
TEST_F(EditorGrid, ATaskUnderAGroupIsAddedAndEditedAsItself) {
    addAction("Uses zeta", {database::TaskListLine("Zeta", "z", zeta)});
    editor->GroupTasks("TaskType");
    grid()->setCurrentIndex(child(0, 1));
    ASSERT_EQ(grid()->currentIndex().data().toString(), "Zeta");
    // Dropped before the edits, so that the list holds a line for the renames below to update.
    EXPECT_EQ(dropFocusedTask(), QStringList{database::TaskListLine("Zeta", "z", zeta)});

    uitest::Answers answers;
    // The cases run in order on the same task: the name the first one leaves, "Zeta 2", is the one
    // the second expects to find loaded.
    struct Case {
        const char* how;
        std::function<void()> edit;
        QString before, after;
    };
    const std::vector<Case> cases{
        {"double click", [&] { emit grid()->doubleClicked(grid()->currentIndex()); }, "Zeta", "Zeta 2"},
        {"Edit Selected Task", [&] { editor->editTaskAction()->trigger(); }, "Zeta 2", "Zeta 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        QString loaded;
        uitest::whenModalOf<TfrmTaskEditBase>([&](TfrmTaskEditBase* e) {
            loaded = e->taskNameEdit()->text();
            e->taskNameEdit()->setText(c.after);
            QTest::mouseClick(e->applyButton(), Qt::LeftButton);
        });
        c.edit();
        EXPECT_EQ(loaded, c.before);
        database::TDbTable& tasks = nexus->nxTblTasks;
        ASSERT_TRUE(tasks.Locate("TaskID", zeta));
        EXPECT_EQ(tasks.AsString("TaskName"), c.after);
        // The other two tasks must keep their names, which catches an edit that went to the wrong
        // record.
        EXPECT_EQ(tasks.Lookup("TaskID", alpha, "TaskName").toString(), "Alpha");
        EXPECT_EQ(tasks.Lookup("TaskID", beta, "TaskName").toString(), "beta");
        // The line in the open editor follows the rename. Its info is read back from the table,
        // because applying the task editor may store a new one.
        EXPECT_EQ(editor->TaskLines(),
                  QStringList{database::TaskListLine(c.after, tasks.AsString("TaskInfo"), zeta)});
        EXPECT_EQ(grid()->currentIndex().data().toString(), c.after) << "the edited task stays focused";
        const QModelIndex group = grid()->model()->index(0, 0);
        EXPECT_TRUE(grid()->isExpanded(group) && grid()->isFirstColumnSpanned(0, {}))
            << "the rebuilt groups show as before";
    }
    EXPECT_TRUE(editor->applyButton()->isEnabled());
}

} // namespace
