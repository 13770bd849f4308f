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
#include "corvane/automation/pvTaskObject.h"
#include "setupWindowFixture.h"

#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

using admin::TActionTaskList;
using admin::TfrmActionEdit;
using admin::TfrmAutomationSetup;

namespace {

class ActionPage : public setuptest::SetupWindowTest {
protected:
    void SetUp() override {
        SetupWindowTest::SetUp();
        window->pageControl()->setCurrentIndex(TfrmAutomationSetup::pgActions);
    }
};

// A drop on the list at the row (-1: below the last line) with the MIME type and value.
void dropOn(TActionTaskList* list, int row, const char* type, const QByteArray& value) {
    QPoint at = list->viewport()->rect().bottomLeft() + QPoint(5, -2);
    if (row >= 0)
        at = list->visualItemRect(list->item(row)).center();
    QMimeData mime;
    mime.setData(QString::fromLatin1(type), value);
    // As a drag does: it enters and moves over the list, then drops.
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &drop);
}

TEST_F(ActionPage, DroppedAndMovedLinesAreStoredByteForByte) {
    const int a = addTask("Jingle", "Every day");
    const int b = addTask("News", "Su Mo");
    const QString lineA = database::TaskListLine("Jingle", "Every day", a);
    const QString lineB = database::TaskListLine("News", "Su Mo", b);

    uitest::whenModalOf<TfrmActionEdit>([&](TfrmActionEdit* e) {
        EXPECT_EQ(e->windowTitle(), "Add Action");
        EXPECT_FALSE(e->applyButton()->isEnabled());
        EXPECT_FALSE(e->validateButton()->isEnabled());
        TActionTaskList* list = e->taskList();
        dropOn(list, -1, admin::TaskIdMimeType, QByteArray::number(a)); // A
        ASSERT_EQ(list->count(), 1) << "lookup: " << list->LineOfTask(a).toStdString();
        dropOn(list, 0, admin::TaskIdMimeType, QByteArray::number(b));     // B A
        dropOn(list, -1, admin::TaskIdMimeType, QByteArray::number(a));    // B A A
        dropOn(list, -1, admin::TaskIdMimeType, QByteArray::number(9999)); // no such task: nothing
        dropOn(list, 0, admin::TaskLineMimeType, QByteArray::number(2));   // A B A
        dropOn(list, -1, admin::TaskLineMimeType, QByteArray::number(0));  // B A A
        EXPECT_TRUE(e->applyButton()->isEnabled());
        EXPECT_TRUE(e->validateButton()->isEnabled());
        e->nameEdit()->setText("Top of hour");
        QTest::mouseClick(e->applyButton(), Qt::LeftButton);
    });
    window->AddAction();
    database::TDbTable& t = nexus->nxTblActions;
    ASSERT_EQ(t.RecordCount(), 1);
    EXPECT_EQ(t.AsString("ActionName"), "Top of hour");
    EXPECT_EQ(t.AsBytes("Data"), (lineB + "\r\n" + lineA + "\r\n" + lineA + "\r\n").toLatin1());
    EXPECT_TRUE(window->button("&Delete Action")->isEnabled());
}

TEST_F(ActionPage, AddWithoutTasksOpensNoEditor) {
    uitest::Answers answers;
    window->AddAction();
    ASSERT_EQ(answers.seen.size(), 1);
    EXPECT_TRUE(answers.seen[0].startsWith("There are no Tasks in the database."))
        << answers.seen[0].toStdString();
    EXPECT_EQ(nexus->nxTblActions.RecordCount(), 0);
}

TEST_F(ActionPage, EditorCloseChecksAndTheRefreshOfALine) {
    const int a = addTask("Jingle", "Every day");
    TfrmActionEdit editor(*nexus);
    editor.show();
    QApplication::processEvents();
    QTest::keyClicks(editor.nameEdit(), QString(31, 'x'));
    EXPECT_EQ(editor.ActionName().size(), 30);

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
        uitest::Answers answers;
        editor.SetActionName(c.name);
        editor.SetTaskLines(c.lines);
        editor.done(QDialog::Accepted);
        EXPECT_EQ(answers.seen, QStringList{c.warning + "=OK"});
        EXPECT_TRUE(editor.isVisible());
    }

    // A stale line is rebuilt from its task; a line of a missing task is reported untrimmed.
    editor.SetTaskLines({"Old name : old = " + QString::number(a), "Gone : x =  77"});
    editor.RefreshLine(editor.taskList()->item(0));
    EXPECT_EQ(editor.taskList()->item(0)->text(), database::TaskListLine("Jingle", "Every day", a));
    uitest::Answers answers;
    editor.RefreshLine(editor.taskList()->item(1));
    EXPECT_EQ(answers.seen, QStringList{"Item not found in Tasks table.\r\nTask ID:   77=OK"});

    // Deleting a line asks first.
    uitest::Answers no({{"Are you sure", "No"}});
    editor.taskList()->setCurrentRow(1);
    editor.DeleteSelectedItem();
    EXPECT_EQ(editor.taskList()->count(), 2);
    no.service.presets() = {};
    no.service.presets().add("Are you sure", "Yes");
    editor.DeleteSelectedItem();
    EXPECT_EQ(editor.TaskLines(), QStringList{database::TaskListLine("Jingle", "Every day", a)});
}

TEST_F(ActionPage, DeleteAsksNothingAndValidateListsADeletedTask) {
    const int kept = addTask("Kept", "i");
    const int gone = addTask("Gone", "i");
    const QString goneLine = database::TaskListLine("Gone", "i", gone);
    addAction("Morning", {database::TaskListLine("Kept", "i", kept), goneLine});
    addAction("Evening", {});
    window->pageControl()->setCurrentIndex(TfrmAutomationSetup::pgTasks);
    window->pageControl()->setCurrentIndex(TfrmAutomationSetup::pgActions);
    ASSERT_TRUE(nexus->nxTblTasks.Locate("TaskID", gone));
    ASSERT_TRUE(nexus->nxTblTasks.Delete());

    focusRow(TfrmAutomationSetup::pgActions, "ActionName", "Morning");
    EXPECT_EQ(window->actionTaskList()->count(), 2);
    QStringList shown;
    QString top;
    uitest::whenModalOf<ui::TfrmGenItemList>([&](ui::TfrmGenItemList* list) {
        shown = list->items();
        top = list->TopText();
        list->accept();
    });
    window->ValidateAction(true);
    EXPECT_EQ(top, "Morning");
    EXPECT_EQ(shown, QStringList{QString("ID %1: %2").arg(gone).arg(goneLine)});

    uitest::Answers answers;
    focusRow(TfrmAutomationSetup::pgActions, "ActionName", "Evening");
    drain();
    window->DeleteAction();
    EXPECT_TRUE(answers.seen.isEmpty());
    EXPECT_EQ(nexus->nxTblActions.RecordCount(), 1);
    EXPECT_TRUE(drain().contains("[frmAutomationSetup] Deleted action record: Evening"));
}

TEST_F(ActionPage, RefusedActionRowIsCancelledWithTheDatabaseText) {
    const int a = addTask("Jingle", "Every day");
    QSqlQuery q(QSqlDatabase::database(nexus->nxSessionMain.ConnectionName()));
    ASSERT_TRUE(
        q.exec("CREATE TRIGGER refuse_actions BEFORE INSERT ON Actions WHEN NEW.ActionName = 'Refused' "
               "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END"))
        << q.lastError().text().toStdString();
    uitest::Answers answers;
    uitest::whenModalOf<TfrmActionEdit>([&](TfrmActionEdit* e) {
        dropOn(e->taskList(), -1, admin::TaskIdMimeType, QByteArray::number(a));
        e->nameEdit()->setText("Refused");
        QTest::mouseClick(e->applyButton(), Qt::LeftButton);
    });
    window->AddAction();
    ASSERT_EQ(answers.seen.size(), 1);
    EXPECT_TRUE(answers.seen[0].contains("refused by the test")) << answers.seen[0].toStdString();
    EXPECT_EQ(nexus->nxTblActions.State(), database::TDataSetState::dsBrowse);
    EXPECT_EQ(nexus->nxTblActions.RecordCount(), 0);
}

} // namespace
