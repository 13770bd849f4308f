// The setup window's read-only grids grouped by a column: group rows hold no record, so the
// commands that meet one answer with their own texts, "&View Details" follows the focused row,
// and the record commands act on the data row focused under its group.

#include "common/database/DMNexus.h"
#include "common/ui/genericSplash.h"
#include "common/ui/uiTestApp.h"
#include "corvane/admin/cvAutomationSetup.h"
#include "corvane/admin/frmSwLockOut.h"
#include "corvane/admin/tasks/frmTaskEditBase.h"
#include "corvane/admin/tasks/taskEditors.h"
#include "corvane/automation/pvTaskObject.h"
#include "setupWindowFixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

using admin::TfrmAutomationSetup;

namespace {

class GroupedGrids : public setuptest::SetupWindowTest {
protected:
    void addLogRow(int type, int minute) {
        database::TDbTable& t = nexus->nxTblLogData;
        ASSERT_TRUE(t.Insert());
        t.SetFieldValue("DataType", type);
        t.SetDateTime("LogDate", platform::EncodeDate(2026, 3, 7));
        t.SetDateTime("ActTime", platform::EncodeDate(2026, 3, 7) + platform::EncodeTime(10, minute, 0, 0));
        ASSERT_TRUE(t.Post());
    }
    // The grid's top rows' texts and each one's number of data rows.
    QStringList groups(int page) {
        QAbstractItemModel* m = window->grid(page)->model();
        QStringList out;
        for (int row = 0; row < m->rowCount(); ++row) {
            const QModelIndex group = m->index(row, 0);
            out << group.data().toString() + " (" + QString::number(m->rowCount(group)) + ")";
        }
        return out;
    }
    QModelIndex child(int page, int group, int row, const QString& field = "ID") {
        QAbstractItemModel* m = window->grid(page)->model();
        return m->index(row, window->gridColumn(page, field), m->index(group, 0));
    }
};

TEST_F(GroupedGrids, LogDataGroupRowsDisableViewDetailsAndAnswerTheirTexts) {
    addLogRow(0, 1);
    addLogRow(2, 2);
    addLogRow(0, 3);
    window->pageControl()->setCurrentIndex(TfrmAutomationSetup::pgLogData);
    QTreeView* g = window->grid(TfrmAutomationSetup::pgLogData);
    QPushButton* view = window->button("&View Details");
    ASSERT_TRUE(view->isEnabled()) << "the last data row is focused";

    window->GroupGrid(TfrmAutomationSetup::pgLogData, "DataTypeText");
    // A type without a text is a group of its own, first in the ascending order.
    EXPECT_EQ(groups(TfrmAutomationSetup::pgLogData),
              (QStringList{"Data Type :  (1)", "Data Type : Log Splice (2)"}));
    EXPECT_TRUE(view->isEnabled()) << "regrouping keeps the focused record";
    EXPECT_FALSE(window->focusedGroupRow(TfrmAutomationSetup::pgLogData));

    const QModelIndex group = g->model()->index(1, 0);
    g->setCurrentIndex(group);
    EXPECT_TRUE(window->focusedGroupRow(TfrmAutomationSetup::pgLogData));
    EXPECT_FALSE(view->isEnabled());
    {
        uitest::Answers answers;
        emit g->doubleClicked(group);
        window->pViewLogData();
        ASSERT_EQ(answers.seen.size(), 2);
        EXPECT_TRUE(answers.seen[0].startsWith("You must select a data record to view.="));
        EXPECT_TRUE(answers.seen[1].startsWith("Select a record to view.="));
    }

    // The second splice row under its group is the row of 10:03.
    g->setCurrentIndex(child(TfrmAutomationSetup::pgLogData, 1, 1));
    EXPECT_TRUE(view->isEnabled());
    nexus->nxTblLogData.First();
    window->updateViewDetails();
    const auto comparisonWindow = admin::showSpliceComparison();
    admin::showSpliceComparison() = [](QWidget*, const admin::TSpliceComparison&) {};
    {
        uitest::Answers answers;
        window->pViewLogData(); // opens (or refuses) the focused record, not the table's current one
    }
    admin::showSpliceComparison() = comparisonWindow;
    EXPECT_EQ(nexus->nxTblLogData.AsDateTime("ActTime"),
              platform::EncodeDate(2026, 3, 7) + platform::EncodeTime(10, 3, 0, 0));

    window->GroupGrid(TfrmAutomationSetup::pgLogData, QString());
    EXPECT_EQ(g->model()->rowCount(), 3);
    EXPECT_FALSE(g->model()->hasChildren(g->model()->index(0, 0)));
    EXPECT_EQ(g->currentIndex().row(), 2) << "the same record, flat again";
    EXPECT_TRUE(view->isEnabled());
}

TEST_F(GroupedGrids, EditCommandsOnGroupRowsTellTheOperator) {
    addTask("Mode", QString(), automation::ttSetMode);
    addAction("A");
    struct Case {
        int page;
        QString field;
        QString text;
    };
    const std::vector<Case> cases{
        {TfrmAutomationSetup::pgTasks, "TaskType", "You must select a data record to edit."},
        {TfrmAutomationSetup::pgActions, "RecEditBy", "You must select a record to edit."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field.toStdString());
        window->pageControl()->setCurrentIndex(c.page);
        window->GroupGrid(c.page, c.field);
        QTreeView* g = window->grid(c.page);
        const QModelIndex group = g->model()->index(0, 0);
        ASSERT_TRUE(g->model()->hasChildren(group));
        g->setCurrentIndex(group);
        uitest::Answers answers;
        emit g->doubleClicked(group);
        ASSERT_EQ(answers.seen.size(), 1);
        EXPECT_TRUE(answers.seen[0].startsWith(c.text + "=")) << answers.seen[0].toStdString();
    }
}

TEST_F(GroupedGrids, TasksGroupByKindNameAndRecordCommandsUseTheFocusedChild) {
    addTask("Zeta", QString(), automation::ttSetMode);
    addTask("Alpha", QString(), automation::ttSetMode);
    const int odd = addTask("Odd", QString(), automation::ttUnknown);
    window->pageControl()->setCurrentIndex(TfrmAutomationSetup::pgTasks);
    window->GroupGrid(TfrmAutomationSetup::pgTasks, "TaskType");
    EXPECT_EQ(groups(TfrmAutomationSetup::pgTasks),
              (QStringList{"Task Type : *Unknown Task* (1)", "Task Type : Set Mode (2)"}));
    // Under its group the rows keep the grid's order by name.
    EXPECT_EQ(child(TfrmAutomationSetup::pgTasks, 1, 0, "TaskName").data().toString(), "Alpha");
    EXPECT_EQ(child(TfrmAutomationSetup::pgTasks, 1, 1, "TaskName").data().toString(), "Zeta");

    QTreeView* g = window->grid(TfrmAutomationSetup::pgTasks);
    g->setCurrentIndex(child(TfrmAutomationSetup::pgTasks, 1, 1, "TaskName"));
    {
        uitest::Answers answers;
        window->DeleteTask();
    }
    database::TDbTable& tasks = nexus->nxTblTasks;
    ASSERT_EQ(tasks.RecordCount(), 2);
    EXPECT_FALSE(tasks.Locate("TaskName", "Zeta"));
    EXPECT_EQ(groups(TfrmAutomationSetup::pgTasks),
              (QStringList{"Task Type : *Unknown Task* (1)", "Task Type : Set Mode (1)"}));

    // A group row is no record: deleting on it deletes nothing.
    g->setCurrentIndex(g->model()->index(0, 0));
    {
        uitest::Answers answers;
        window->DeleteTask();
    }
    EXPECT_EQ(tasks.RecordCount(), 2);
    EXPECT_TRUE(tasks.Locate("TaskID", odd));
}

// The lock-out cell takes any typed whole number; one outside 0 to 59 is refused with the
// editor's text and the range, and the cell keeps its value.
TEST_F(GroupedGrids, LockOutEntryRefusesValuesOutOfRange) {
    struct Case {
        QString typed;
        int value;
        QString warning; // empty: accepted
    };
    const std::vector<Case> cases{
        {"75", 12, "Invalid value \"75\" - Values must be between 0 and 59 seconds."},
        {"60", 12, "Invalid value \"60\" - Values must be between 0 and 59 seconds."},
        {"-1", 12, "Invalid value \"-1\" - Values must be between 0 and 59 seconds."},
        {"ab", 12, ""}, // letters never reach the cell
        {"59", 59, ""},
        {"0", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        admin::TfrmSwLockOut dialog("Studio : Broadcast Tools SS8.1", {"Relay In 1 - "}, {12});
        dialog.show();
        QSpinBox* cell = dialog.valueEditor(0);
        cell->setFocus();
        cell->selectAll();
        uitest::Answers answers;
        QTest::keyClicks(cell, c.typed);
        QTest::keyClick(cell, Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_EQ(cell->value(), c.value);
        EXPECT_EQ(dialog.Values(), QList<int>{c.value});
        EXPECT_EQ(dialog.applyButton()->isEnabled(), c.value != 12);
        if (c.warning.isEmpty())
            EXPECT_TRUE(answers.seen.isEmpty()) << answers.seen.join('|').toStdString();
        else
            EXPECT_TRUE(answers.seen.size() == 1 && answers.seen[0].startsWith(c.warning + "="))
                << answers.seen.join('|').toStdString();
    }
}

} // namespace

namespace {

// Opened inside the main program, the window takes the program's splash window when it still
// exists, leaves it up a while, then hides and frees it; a second start-up finds none.
TEST_F(GroupedGrids, StartUpFreesTheProgramsSplashWindow) {
    QPointer<ui::TfrmGenericSplash> splash = new ui::TfrmGenericSplash;
    splash->show();
    int taken = 0;
    bool upWhileWaiting = false;
    TfrmAutomationSetup w(nexus);
    w.SetLogWriter(&db.writer);
    w.SetIniFileName(db.home.filePath("Corvane.ini"));
    w.TakeSplash = [&](std::unique_ptr<ui::TfrmGenericSplash>& into) {
        if (++taken > 1)
            return;
        QTimer::singleShot(200, [&] { upWhileWaiting = splash && splash->isVisible(); });
        into.reset(splash.data());
    };
    w.WMSetupStartUp();
    EXPECT_EQ(taken, 1);
    EXPECT_TRUE(upWhileWaiting);
    EXPECT_TRUE(splash.isNull()) << "freed by the start-up";
    EXPECT_TRUE(w.statusText()->text().startsWith("Connected")) << "the start-up goes on";
    w.WMSetupStartUp();
    EXPECT_EQ(taken, 2);
}

} // namespace
