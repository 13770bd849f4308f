// The automation's data services on a real embedded database: the actions that use a task, the
// rewrite of a task's lines after an edit, and the switcher tasks that use a device.

#include "common/database/DMNexus.h"
#include "common/database/taskList.h"
#include "common/eventlog/pvLogThread.h"
#include "common/programFolder.h"
#include "corvane/automation/automationData.h"
#include "corvane/automation/pvTaskObject.h"
#include "platform/dialogservice.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace automation;
using database::TDMNexus;

namespace {

class AutomationData : public ::testing::Test {
protected:
    void SetUp() override {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "automation_data_tests";
            static char* argv[] = {name, nullptr};
            static QCoreApplication app(argc, argv);
        }
        writer.BeginWithoutThread();
        platform::setDialogService(&dialogs);
        nexus = std::make_unique<TDMNexus>();
        nexus->LogThread = &writer;
        nexus->DBIniFileName = home.filePath("Corvane.ini");
        QString message;
        ASSERT_TRUE(nexus->fActivateDatabase(QString(), true, QString(), false, message))
            << message.toStdString();
    }
    void TearDown() override {
        nexus.reset();
        platform::setDialogService(nullptr);
    }

    int addAction(const QString& name, const QStringList& lines) {
        database::TDbTable& t = nexus->nxTblActions;
        EXPECT_TRUE(t.Insert());
        t.SetFieldValue("ActionName", name);
        t.SetFieldValue("Data", database::taskListToData(lines));
        EXPECT_TRUE(t.Post());
        nexus->nxTblActionsSearch.Refresh();
        return t.AsInteger("ActionID");
    }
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
    QStringList actionLines(int actionID) {
        database::TDbTable& t = nexus->nxTblActionsSearch;
        t.Refresh();
        EXPECT_TRUE(t.Locate("ActionID", actionID));
        return database::taskListFromData(t.AsBytes("Data"));
    }

    testsupport::ProgramFolder home;
    eventlog::TpvLogThread writer;
    platform::HeadlessDialogService dialogs;
    std::unique_ptr<TDMNexus> nexus;
};

} // namespace

TEST_F(AutomationData, ActionsUsingATaskAreListedOnce) {
    const int a = addAction("Top", {"Start : x = 3", "Jingle : intro = 17", "Jingle : again = 17"});
    addAction("Other", {"Start : x = 3", "Not seventeen : = 170"});
    const int c = addAction("Third", {"Jingle : a = b = 17"});
    addAction("Empty", {});

    QStringList list{"stale"};
    pGetActionsUsingTask(*nexus, 17, list);
    EXPECT_EQ(list,
              (QStringList{QStringLiteral("Top [ID: %1]").arg(a), QStringLiteral("Third [ID: %1]").arg(c)}));
    pGetActionsUsingTask(*nexus, 99, list);
    EXPECT_TRUE(list.isEmpty());
}

TEST_F(AutomationData, EditedTaskLinesAreRewrittenInEveryAction) {
    const int a = addAction("Top", {"Start : x = 3", "Old name : info = 17", "Old name : info = 17"});
    const int b = addAction("Other", {"New name : info = 17", "Start : x = 3"});
    const QString newLine = database::TaskListLine("New name", "info", 17);

    int count = -1;
    QString error;
    ASSERT_TRUE(pUpdateTaskInActions(*nexus, 17, newLine, count, error)) << error.toStdString();
    EXPECT_EQ(count, 2);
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
    addTask("No object", nullptr, ttDOutUpdate);
    addTask("Nested", &other, ttFunction);
    const int current = addTask("Last", &other, ttFunction);

    QStringList list{"stale"};
    pGetTasksUsingResource(*nexus, 4, list);
    EXPECT_EQ(list, (QStringList{QStringLiteral("Pulse [ID: %1]").arg(d),
                                 QStringLiteral("Switch [ID: %1]").arg(u)}));
    EXPECT_EQ(nexus->nxTblTasks.AsInteger("TaskID"), current);
    pGetTasksUsingResource(*nexus, 0, list);
    EXPECT_TRUE(list.isEmpty());
}
