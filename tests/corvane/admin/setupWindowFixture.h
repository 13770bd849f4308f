#pragma once
// The automation setup window shown on a fresh embedded database and connected, for the tests of
// its pages; rows are added straight through the module's tables.

#include "common/database/DMNexus.h"
#include "common/database/taskList.h"
#include "common/eventlog/pvAppEventLog.h"
#include "common/eventlog/pvLogThread.h"
#include "common/ui/uiTestApp.h"
#include "corvane/admin/cvAutomationSetup.h"
#include "corvane/admin/tasks/frmTaskEditBase.h"
#include "corvane/admin/tasks/taskEditors.h"
#include "corvane/automation/embeddedNexus.h"
#include "corvane/automation/pvTaskObject.h"

#include <QLabel>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Readable texts in the failure messages.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace setuptest {

// The writer's lines without their time stamps.
inline QStringList drainLog(eventlog::TpvLogThread& writer) {
    QStringList lines;
    QString line;
    while (writer.Queue() && writer.Queue()->PopFromQueue(line))
        lines << line.mid(line.indexOf('['));
    return lines;
}

// Every kind (1 to 15) edited in the plain task editor, as long as the object lives.
struct PlainTaskEditors {
    PlainTaskEditors() {
        for (int kind = 1; kind <= 15; ++kind)
            admintasks::setTaskEditor(
                kind, [](QWidget* owner) { return std::make_unique<admintasks::TfrmTaskEditBase>(owner); });
    }
    ~PlainTaskEditors() {
        for (int kind = 1; kind <= 15; ++kind)
            admintasks::setTaskEditor(kind, nullptr);
    }
    PlainTaskEditors(const PlainTaskEditors&) = delete;
    PlainTaskEditors& operator=(const PlainTaskEditors&) = delete;
};

class SetupWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { uitest::app(); }
    void SetUp() override {
        QString message;
        ASSERT_TRUE(db.activate(message)) << message.toStdString();
        nexus = db.nexus.get();
        eventlog::SetLogDetailLevel(3);
        window = std::make_unique<admin::TfrmAutomationSetup>(nexus);
        window->SetLogWriter(&db.writer);
        window->SetIniFileName(db.home.filePath("Corvane.ini"));
        window->show();
        QTRY_VERIFY(window->statusText()->text().startsWith("Connected"));
    }
    void TearDown() override {
        window.reset();
        eventlog::SetLogDetailLevel(0);
        eventlog::SetDebugMode(false);
    }
    QStringList drain() { return drainLog(db.writer); }
    // A task with its object's defaults; the info text is the object's validity text unless given.
    int addTask(const QString& name, const QString& info = QString(), int type = automation::ttSetMode) {
        database::TDbTable& t = nexus->nxTblTasks;
        EXPECT_TRUE(t.Insert());
        auto task = automation::CreateTaskObject(type);
        t.SetFieldValue("TaskName", name);
        t.SetFieldValue("TaskType", type);
        t.SetFieldValue("TaskInfo", info.isNull() ? task->GetValidityText() : info);
        t.SetFieldValue("Data", automation::TaskObjectData(*task));
        EXPECT_TRUE(t.Post());
        return t.AsInteger("TaskID");
    }
    int addAction(const QString& name, const QStringList& lines = {}) {
        database::TDbTable& t = nexus->nxTblActions;
        EXPECT_TRUE(t.Insert());
        t.SetFieldValue("ActionName", name);
        t.SetFieldValue("Data", database::taskListToData(lines));
        EXPECT_TRUE(t.Post());
        nexus->nxTblActionsSearch.Refresh();
        return t.AsInteger("ActionID");
    }

    // Selects the page and focuses the grid's row whose field holds the value; its index.
    QModelIndex focusRow(int page, const QString& field, const QVariant& value) {
        window->pageControl()->setCurrentIndex(page);
        QTreeView* g = window->grid(page);
        const int column = window->gridColumn(page, field);
        for (int row = 0; row < g->model()->rowCount(); ++row) {
            const QModelIndex at = g->model()->index(row, column);
            if (g->model()->data(at, Qt::EditRole) == value) {
                g->setCurrentIndex(at);
                return at;
            }
        }
        ADD_FAILURE() << "no row with " << field.toStdString() << " = " << value.toString().toStdString();
        return {};
    }

    testsupport::EmbeddedNexus db;
    database::TDMNexus* nexus = nullptr;
    std::unique_ptr<admin::TfrmAutomationSetup> window;
};

} // namespace setuptest
