// The task editor base dialog, the kind chooser and the dispatcher, on real windows offscreen
// over a real embedded database: the close checks, the hour-parts switch, the modified logic, the
// edit and creation of tasks with their log lines and stored rows, and the missing-task check.

#include "common/database/DMNexus.h"
#include "common/database/taskList.h"
#include "common/eventlog/pvLogThread.h"
#include "common/ui/genItemList.h"
#include "common/ui/uiTestApp.h"
#include "corvane/admin/tasks/frmAddTask.h"
#include "corvane/admin/tasks/frmTaskEditBase.h"
#include "corvane/admin/tasks/taskEditors.h"
#include "corvane/automation/embeddedNexus.h"
#include "corvane/automation/pvTaskObject.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace admintasks;
using automation::TpvTaskObject;

namespace {

// The base dialog stands in for every kind's editor.
std::unique_ptr<TfrmTaskEditBase> makeBase(QWidget* owner) {
    return std::make_unique<TfrmTaskEditBase>(owner);
}

// Each test gets a fresh fixture and so its own database, but the editor registry and
// taskEditShared() live outside the fixture. SetUp therefore fills them and TearDown clears them,
// so that nothing carries over to the next test.
class TaskEditors : public ::testing::Test {
protected:
    // Qt widgets cannot be constructed before the application object exists, so it is obtained
    // once, ahead of the first fixture.
    static void SetUpTestSuite() { uitest::app(); }

    // The order counts: db.nexus is read only after activate has succeeded, the shared state then
    // points to it, and the log is drained last. Tests compare the whole log, so a line left over
    // from the start would break them.
    void SetUp() override {
        QString message;
        ASSERT_TRUE(db.activate(message)) << message.toStdString();
        nexus = db.nexus.get();
        taskEditShared().Module = nexus;
        taskEditShared().AvailableTasks = DefaultAvailableTasks;
        // Kinds 1 to 15 all open the same base dialog, so a modal handler can cast to
        // TfrmTaskEditBase whatever the kind. The tests use 0, 16 and 200 as kinds without an
        // editor.
        for (int kind = 1; kind <= 15; ++kind)
            setTaskEditor(kind, makeBase);
        drainLog();
    }
    // TearDown runs before the members are destroyed, so the shared Module pointer is reset while
    // db still exists and never outlives it.
    void TearDown() override {
        for (int kind = 1; kind <= 15; ++kind)
            setTaskEditor(kind, nullptr);
        taskEditShared().Module = nullptr;
    }

    // Draining consumes the queue: each call returns just the lines logged since the previous one.
    // A line without '[' is kept whole, because indexOf then gives -1 and mid(-1) returns the full
    // string.
    QStringList drainLog() {
        QStringList lines;
        QString line;
        while (db.writer.Queue() && db.writer.Queue()->PopFromQueue(line))
            lines << line.mid(line.indexOf('[')); // without the writer's time stamp
        return lines;
    }
    // Writes the row straight to the table, past the editors and their log lines. The checks are
    // EXPECT because ASSERT returns without a value and would not compile in a function returning
    // int. TaskID is not set here but read from the current row after Post.
    int addTask(const QString& name, int type = automation::ttSetMode) {
        database::TDbTable& t = nexus->nxTblTasks;
        EXPECT_TRUE(t.Insert());
        t.SetFieldValue("TaskName", name);
        t.SetFieldValue("TaskType", type);
        EXPECT_TRUE(t.Post());
        return t.AsInteger("TaskID");
    }
    // Supplies the row that the switcher kinds need before their editor opens. A failed ASSERT
    // here leaves only this helper; the calling test goes on.
    void addDevice() {
        database::TDbTable& t = nexus->nxTblExtDevices;
        ASSERT_TRUE(t.Insert());
        t.SetFieldValue("DeviceName", "Switcher");
        t.SetFieldValue("DeviceType", 1);
        ASSERT_TRUE(t.Post());
    }
    // A dialog shown without exec, so that the loading flag is cleared as at a real showing.
    void showNow(QDialog& dlg) {
        dlg.show();
        QApplication::processEvents();
    }

    // Owns the database and the log writer; nexus below is a plain pointer into it and must not be
    // deleted.
    testsupport::EmbeddedNexus db;
    database::TDMNexus* nexus = nullptr;
};

// One entry change and its expected outcome. advancedPage tells which page must be in front after
// a refusal; it is not read for accepted cases.
struct CloseCase {
    const char* name;
    std::function<void(TfrmTaskEditBase&)> change;
    QString message; // empty: the entries are accepted
    bool advancedPage;
};

// A refusal must give exactly one message. Most cases break a single rule; "name before modes"
// breaks two and so pins the order, with the name checked first.
TEST_F(TaskEditors, CloseChecksTakeTheFirstFailureInOrder) {
    const std::vector<CloseCase> cases{
        {"defaults", [](TfrmTaskEditBase&) {}, {}, false},
        {"empty name", [](TfrmTaskEditBase& d) { d.taskNameEdit()->clear(); }, "You must assign a task name.",
         false},
        {"name before modes",
         [](TfrmTaskEditBase& d) {
             // Both the name and the modes are invalid here, yet only the name message may appear,
             // and the main page stays in front.
             d.taskNameEdit()->clear();
             d.checkAll(d.modesGroup(), false);
         },
         "You must assign a task name.", false},
        {"no mode", [](TfrmTaskEditBase& d) { d.checkAll(d.modesGroup(), false); },
         "You must select at least one valid mode of operation.", true},
        {"no day", [](TfrmTaskEditBase& d) { d.checkAll(d.daysGroup(), false); },
         "You must select at least one valid day for the task.", true},
        {"equal times without hour parts",
         [](TfrmTaskEditBase& d) {
             // Without hour parts the end must be strictly later, so 10:00:00 to 10:00:00 is
             // refused.
             d.startTimeEdit()->setTime(QTime(10, 0, 0));
             d.endTimeEdit()->setTime(QTime(10, 0, 0));
         },
         "The end time must be greater than the start time for the task.", true},
        {"end before start",
         [](TfrmTaskEditBase& d) {
             // A difference of one second is enough to be refused, so the seconds take part in the
             // comparison.
             d.startTimeEdit()->setTime(QTime(10, 0, 1));
             d.endTimeEdit()->setTime(QTime(10, 0, 0));
         },
         "The end time must be greater than the start time for the task.", true},
        {"equal hours and minutes with hour parts",
         [](TfrmTaskEditBase& d) {
             // With hour parts equality is allowed for both pairs: hour 10 to 10 and minute 15 to
             // 15 pass. The box is ticked first because ticking it cuts the times to whole hours.
             d.hourPartsBox()->setChecked(true);
             d.startTimeEdit()->setTime(QTime(10, 0, 0));
             d.endTimeEdit()->setTime(QTime(10, 0, 0));
             d.startMinuteEdit()->setValue(15);
             d.endMinuteEdit()->setValue(15);
         },
         {},
         false},
        {"start minute after end minute",
         [](TfrmTaskEditBase& d) {
             // The hours stay as loaded, so the minutes alone cause the refusal: 16 to 15 fails
             // where 15 to 15 passed above.
             d.hourPartsBox()->setChecked(true);
             d.startMinuteEdit()->setValue(16);
             d.endMinuteEdit()->setValue(15);
         },
         "The end minute must be greater than the start minute for the task.", true},
    };
    // Each case has its own dialog, task and Answers, so neither a page switch nor a recorded
    // message can leak into the next one.
    for (const CloseCase& c : cases) {
        SCOPED_TRACE(c.name);
        uitest::Answers answers;
        TfrmTaskEditBase dlg;
        automation::TpvStartPlay task;
        dlg.pLoadFromTask(task, "StartPlay Task");
        showNow(dlg);
        c.change(dlg);
        // Closing through done() runs the checks without the Apply button, which stays disabled
        // when nothing was changed, as in the "defaults" case.
        dlg.done(QDialog::Accepted);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(answers.seen.isEmpty()) << answers.seen.join('|').toStdString();
            EXPECT_EQ(dlg.result(), QDialog::Accepted);
            continue;
        }
        // Answers records a message as its text, "=" and the button pressed. Comparing the whole
        // list also proves that no second message followed.
        EXPECT_EQ(answers.seen, QStringList{c.message + "=OK"});
        EXPECT_TRUE(dlg.isVisible()) << "a failed check keeps the editor open";
        EXPECT_EQ(dlg.pages()->currentWidget(), c.advancedPage ? dlg.advancedPage() : dlg.mainPage());
        // The button names the page it leads to, not the one in front, so on the advanced page it
        // reads "&Main".
        EXPECT_EQ(dlg.modeDaysButton()->text(), c.advancedPage ? "&Main" : "&Mode / Days");
    }
}

TEST_F(TaskEditors, LoadingDoesNotCountAsAChangeAndTheFirstChangeDoes) {
    TfrmTaskEditBase dlg;
    automation::TpvSetMode task;
    // Values other than a new task's defaults make loading really alter the widgets, which is when
    // a change signal could wrongly enable Apply.
    task.UseHourParts = true;
    task.StartTime = 3 * 3600;
    dlg.pLoadFromTask(task, "SetMode Task");
    EXPECT_FALSE(dlg.applyButton()->isEnabled());
    showNow(dlg);
    EXPECT_FALSE(dlg.applyButton()->isEnabled());
    // The same kind of widget change that loading makes must count once the dialog has been shown.
    dlg.dayItem(3)->setChecked(false);
    EXPECT_TRUE(dlg.applyButton()->isEnabled());
    EXPECT_FALSE(dlg.helpButton()->isVisible());
    EXPECT_EQ(dlg.windowTitle(), "Task Properties");
}

TEST_F(TaskEditors, NewTaskShowsItsDefaultsAndStoresTheEntriesBack) {
    TfrmTaskEditBase dlg;
    QString name;
    // CreateTaskObject also fills in name, here with "StartPlay Task", which the editor then shows
    // as its first entry.
    auto task = automation::CreateTaskObject(automation::ttStartPlay, name);
    dlg.pLoadFromTask(*task, name);
    EXPECT_EQ(dlg.taskNameEdit()->text(), "StartPlay Task");
    QStringList checked;
    for (int i = 0; i < 4; ++i)
        if (dlg.modeItem(i)->isChecked())
            checked << dlg.modeItem(i)->text();
    EXPECT_EQ(checked, (QStringList{"Automation", "Satellite"}));
    for (int i = 0; i < 7; ++i)
        EXPECT_TRUE(dlg.dayItem(i)->isChecked()) << i;
    EXPECT_EQ(dlg.startTimeEdit()->time(), QTime(0, 0, 0));
    EXPECT_EQ(dlg.endTimeEdit()->time(), QTime(23, 59, 59));
    EXPECT_EQ(dlg.endMinuteEdit()->value(), 59);

    dlg.taskNameEdit()->setText("Morning");
    dlg.modeItem(0)->setChecked(true);
    dlg.modeItem(3)->setChecked(false);
    dlg.dayItem(0)->setChecked(false); // Sunday
    dlg.hourPartsBox()->setChecked(true);
    dlg.startTimeEdit()->setTime(QTime(6, 0));
    dlg.endTimeEdit()->setTime(QTime(9, 0));
    dlg.startMinuteEdit()->setValue(5);
    dlg.endMinuteEdit()->setValue(55);
    QString out;
    dlg.pSaveToTask(*task, out);
    EXPECT_EQ(out, "Morning");
    // Mode item i is bit i. Items 2 and 3 were on at first (0x0C); switching item 0 on and item 3
    // off leaves bits 0 and 2, which is 0x05.
    EXPECT_EQ(task->ValidModes, 0x05);
    // The days are not placed at bit i like the modes: the six left after Sunday fill bits 2 to 7,
    // giving 0xFC, whereas items 1 to 6 at their own index would give 0x7E.
    EXPECT_EQ(task->ValidDays, 0xFC);
    EXPECT_TRUE(task->UseHourParts);
    // Times are stored as seconds since midnight, so 06:00 becomes 21600.
    EXPECT_EQ(task->StartTime, 6 * 3600);
    EXPECT_EQ(task->EndTime, 9 * 3600);
    // The editor shows minutes but the task keeps seconds: 5 * 60 = 300 and 55 * 60 = 3300.
    EXPECT_EQ(task->StartMinute, 300);
    EXPECT_EQ(task->EndMinute, 3300);

    // And back: a second dialog shows what was stored.
    TfrmTaskEditBase again;
    again.pLoadFromTask(*task, out);
    EXPECT_TRUE(again.hourPartsBox()->isChecked());
    EXPECT_EQ(again.startTimeEdit()->time(), QTime(6, 0));
    EXPECT_EQ(again.startMinuteEdit()->value(), 5);
    EXPECT_FALSE(again.dayItem(0)->isChecked());
    EXPECT_TRUE(again.dayItem(6)->isChecked());
}

TEST_F(TaskEditors, HourPartsCutTheTimesToWholeHoursAndRenameTheLabels) {
    TfrmTaskEditBase dlg;
    showNow(dlg);
    // Minutes and seconds other than zero are needed to see the cut: 10:37:12 must become
    // 10:00:00.
    dlg.startTimeEdit()->setTime(QTime(10, 37, 12));
    EXPECT_FALSE(dlg.startMinuteEdit()->isEnabled());
    dlg.hourPartsBox()->setChecked(true);
    // The value itself is cut, not just its display, so no hidden minutes can reach the task
    // behind the "HH" format.
    EXPECT_EQ(dlg.startTimeEdit()->time(), QTime(10, 0, 0));
    EXPECT_EQ(dlg.startTimeEdit()->displayFormat(), "HH");
    EXPECT_EQ(dlg.startTimeLabel()->text(), "&Start Hour");
    EXPECT_EQ(dlg.endTimeLabel()->text(), "&End Hour");
    EXPECT_TRUE(dlg.startMinuteEdit()->isEnabled());
    EXPECT_TRUE(dlg.endMinuteEdit()->isEnabled());
    dlg.hourPartsBox()->setChecked(false);
    EXPECT_EQ(dlg.startTimeLabel()->text(), "&Start Time");
    EXPECT_EQ(dlg.startTimeEdit()->displayFormat(), "HH:mm:ss");
    EXPECT_FALSE(dlg.endMinuteEdit()->isEnabled());
}

TEST_F(TaskEditors, PopupMenusCheckAndClearTheirOwnGroup) {
    TfrmTaskEditBase dlg;
    automation::TpvTimer task;
    dlg.pLoadFromTask(task, "Timer Task");
    showNow(dlg);
    // The actions are used by position below, so the count is asserted first to keep the indexes
    // in range.
    ASSERT_EQ(dlg.daysMenu()->actions().size(), 2);
    EXPECT_EQ(dlg.daysMenu()->actions()[0]->text(), "Check All");
    EXPECT_EQ(dlg.daysMenu()->actions()[1]->text(), "UnCheck All");
    dlg.daysMenu()->actions()[1]->trigger();
    for (int i = 0; i < 7; ++i)
        EXPECT_FALSE(dlg.dayItem(i)->isChecked());
    // Item 2 is on by default, so it would show up here if clearing the days also touched the
    // modes.
    EXPECT_TRUE(dlg.modeItem(2)->isChecked()) << "the other group is left alone";
    EXPECT_TRUE(dlg.applyButton()->isEnabled());
    dlg.modesMenu()->actions()[0]->trigger();
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(dlg.modeItem(i)->isChecked());
    dlg.switchPage();
    EXPECT_EQ(dlg.pages()->currentWidget(), dlg.advancedPage());
    EXPECT_EQ(dlg.modeDaysButton()->text(), "&Main");
    dlg.switchPage();
    EXPECT_EQ(dlg.modeDaysButton()->text(), "&Mode / Days");
}

TEST_F(TaskEditors, EditAppliedUpdatesTaskAndNameAndLogsTheDescription) {
    automation::TpvSetMode task;
    QString name = "Old";
    // fEditTask blocks in its modal dialog, so the handler must be armed before the call; it then
    // runs while the editor is open.
    uitest::whenModal([](QDialog* d) {
        auto* editor = qobject_cast<TfrmTaskEditBase*>(d);
        ASSERT_NE(editor, nullptr);
        editor->taskNameEdit()->setText("New name");
        editor->modeItem(1)->setChecked(true);
        // The click has an effect only because the entries above changed something and thereby
        // enabled Apply.
        QTest::mouseClick(editor->applyButton(), Qt::LeftButton);
    });
    ASSERT_TRUE(fEditTask(automation::ttSetMode, task, name, true));
    EXPECT_EQ(name, "New name");
    // The default modes 0x0C plus item 1, which is bit 1 (0x02), make 0x0E.
    EXPECT_EQ(task.ValidModes, 0x0E);
    const QStringList lines = drainLog();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines[0], "[fEditTask] Task \"New name\" edited.");
    // Without this the loop below would pass with no description lines at all.
    ASSERT_GT(lines.size(), 1);
    for (int i = 1; i < lines.size(); ++i)
        EXPECT_TRUE(lines[i].startsWith("[ObjectInfo] ")) << lines[i].toStdString();
}

TEST_F(TaskEditors, EditCancelledOrWithoutEditorLeavesTheTaskAlone) {
    automation::TpvSetMode task;
    QString name = "Keep";
    // The typed name stays in the dialog: after Cancel neither the caller's name nor the log line
    // may show "Changed".
    uitest::whenModal([](QDialog* d) {
        auto* editor = qobject_cast<TfrmTaskEditBase*>(d);
        editor->taskNameEdit()->setText("Changed");
        QTest::mouseClick(editor->cancelButton(), Qt::LeftButton);
    });
    EXPECT_FALSE(fEditTask(automation::ttSetMode, task, name, true));
    EXPECT_EQ(name, "Keep");
    EXPECT_EQ(drainLog(), QStringList{"[fEditTask] Edit of \"Keep\" canceled."});

    // 0 and 16 lie just outside the registered kinds and 200 far beyond. No handler is armed,
    // because fEditTask has to return false without opening a dialog, and it logs the same line as
    // a cancel.
    for (int kind : {0, 16, 200}) {
        QString n = "Nothing";
        EXPECT_FALSE(fEditTask(kind, task, n, false)) << kind;
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_EQ(drainLog(), QStringList{"[fEditTask] Edit of \"Nothing\" canceled."});
    }
}

TEST_F(TaskEditors, ChooserListsTheAvailableKindsAlphabetically) {
    TfrmAddTask chooser;
    chooser.pFillKinds(DefaultAvailableTasks);
    QStringList names;
    QList<int> kinds;
    for (int i = 0; i < chooser.kindCombo()->count(); ++i) {
        names << chooser.kindCombo()->itemText(i);
        kinds << chooser.kindCombo()->itemData(i).toInt();
    }
    QStringList sorted = names;
    sorted.sort();
    // The order follows the displayed text, not the kind number, which is why the kinds are sorted
    // separately before their set is compared.
    EXPECT_EQ(names, sorted);
    std::sort(kinds.begin(), kinds.end());
    // Kind 15 has an editor registered in SetUp but is not among the default available tasks, so
    // the chooser must not offer it.
    EXPECT_EQ(kinds, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
    EXPECT_EQ(chooser.chosenKind(), -1);

    uitest::Answers answers;
    showNow(chooser);
    EXPECT_FALSE(chooser.applyButton()->isEnabled());
    // With nothing chosen Apply is disabled, so done() is called directly to reach the check,
    // which must keep the chooser open.
    chooser.done(QDialog::Accepted);
    EXPECT_EQ(answers.seen, QStringList{"Select a Task.=OK"});
    EXPECT_TRUE(chooser.isVisible());

    // names was filled in combo order, so its index is also the combo index.
    chooser.kindCombo()->setCurrentIndex(names.indexOf("Timer"));
    EXPECT_EQ(chooser.chosenKind(), automation::ttTimer);
    EXPECT_EQ(chooser.kindGroup()->title(), " Timer ");
    EXPECT_EQ(chooser.descriptionLabel()->text(),
              "Delay task execution a specified amount of time. Effectively a \"wait\" command.");
    EXPECT_TRUE(chooser.applyButton()->isEnabled());
}

// Answers the chooser with a kind, then the editor with apply or cancel.
void chooseThenEdit(const QString& kindName, bool apply, const QString& newName = {}) {
    // Only arms the handlers; the caller then starts fAddTask. The values are captured by copy
    // because the handlers run after this function has returned. A null newName means "leave the
    // name", while "" is not null and does clear it. With apply false and a null name no editor
    // handler is armed, for cases where the editor must not open.
    uitest::whenModalOf<TfrmAddTask>([kindName, apply, newName](TfrmAddTask* chooser) {
        chooser->kindCombo()->setCurrentIndex(chooser->kindCombo()->findText(kindName));
        if (apply || !newName.isNull())
            uitest::whenModalOf<TfrmTaskEditBase>([apply, newName](TfrmTaskEditBase* editor) {
                if (!newName.isNull())
                    editor->taskNameEdit()->setText(newName);
                // Apply is enabled only by a change: without a new name the dialog is closed as Apply does.
                if (apply && newName.isNull())
                    editor->done(QDialog::Accepted);
                else
                    QTest::mouseClick(apply ? editor->applyButton() : editor->cancelButton(), Qt::LeftButton);
            });
        // Clicked last, since the editor can open as soon as the chooser closes and its handler
        // must be waiting by then.
        QTest::mouseClick(chooser->applyButton(), Qt::LeftButton);
    });
}

TEST_F(TaskEditors, AddedTaskIsStoredAsANewRowReadBackFromItsStream) {
    chooseThenEdit("Start Play", true, "Top of hour");
    ASSERT_TRUE(fAddTask(false));
    database::TDbTable& t = nexus->nxTblTasks;
    ASSERT_EQ(t.RecordCount(), 1);
    EXPECT_EQ(t.AsString("TaskName"), "Top of hour");
    EXPECT_EQ(t.AsInteger("TaskType"), automation::ttStartPlay);
    QString error;
    // The stream is read back with the kind from the TaskType column, so this covers the stored
    // bytes and not the object that was edited.
    auto task = automation::LoadTaskObject(automation::ttStartPlay, t.AsBytes("Data"), error);
    ASSERT_TRUE(task) << error.toStdString();
    EXPECT_EQ(t.AsString("TaskInfo"), task->GetValidityText());
    EXPECT_EQ(task->ValidModes, 0x0C);
    // The created line is logged before the editor opens and so carries the default name; the
    // edited line already has the new one.
    EXPECT_EQ(drainLog(), (QStringList{"[fAddTask] New Task \"StartPlay Task\" created. [Start Play]",
                                       "[fEditTask] Task \"Top of hour\" edited."}));

    // A second one never writes into a row left in edit.
    ASSERT_TRUE(t.Edit());
    // No name is given, so the editor is closed through done() with its entries unchanged. The row
    // count of 2 shows that a new row was added and the open one not overwritten.
    chooseThenEdit("Set Mode", true);
    ASSERT_TRUE(fAddTask(false));
    EXPECT_EQ(t.RecordCount(), 2);
}

TEST_F(TaskEditors, CancelledNewTaskLogsCreatedThenCanceledAndStoresNothing) {
    // The empty string arms the editor handler, which clears the name and clicks Cancel. No name
    // message holds the dialog back, and the log still shows the default name.
    chooseThenEdit("Start Play", false, "");
    EXPECT_FALSE(fAddTask(false));
    EXPECT_EQ(nexus->nxTblTasks.RecordCount(), 0);
    EXPECT_EQ(drainLog(), (QStringList{"[fAddTask] New Task \"StartPlay Task\" created. [Start Play]",
                                       "[fEditTask] Edit of \"StartPlay Task\" canceled."}));
}

TEST_F(TaskEditors, PrerequisitesOfSwitcherAndActionTasks) {
    struct Case {
        QString kind;
        QString message;
    };
    const std::vector<Case> cases{
        {"Update Switcher", "There are no switcher resources defined."},
        {"Update DOut", "There are no switcher resources defined."},
        {"Switcher Fade", "There are no switcher resources defined."},
        {"Use Existing Action", "There are no actions defined."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind.toStdString());
        uitest::Answers answers;
        // No editor handler is armed, since the missing prerequisite has to stop the task before
        // its editor.
        chooseThenEdit(c.kind, false);
        EXPECT_FALSE(fAddTask(false));
        ASSERT_EQ(answers.seen.size(), 1);
        EXPECT_TRUE(answers.seen[0].startsWith(c.message)) << answers.seen[0].toStdString();
        EXPECT_EQ(nexus->nxTblTasks.RecordCount(), 0);
        // Not even the created line may appear: the prerequisites are checked before the task is
        // announced.
        EXPECT_TRUE(drainLog().isEmpty());
    }
    // With a device the switcher task goes on to its editor.
    addDevice();
    // Same kind as the first case, so the device row alone makes the difference.
    chooseThenEdit("Update Switcher", true);
    EXPECT_TRUE(fAddTask(false));
}

TEST_F(TaskEditors, RefusedRowIsCancelledAndShownWithTheDatabaseText) {
    // This row makes the final count meaningful: exactly 1 means that the refused row is gone and
    // the earlier one untouched.
    addTask("Existing");
    QSqlQuery q(QSqlDatabase::database(nexus->nxSessionMain.ConnectionName()));
    // The trigger is created on the session's own connection and fires for the name 'Refused'
    // alone, so the failure comes from the database while posting, after the editor has accepted
    // the entries.
    ASSERT_TRUE(q.exec("CREATE TRIGGER refuse_tasks BEFORE INSERT ON Tasks WHEN NEW.TaskName = 'Refused' "
                       "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END"))
        << q.lastError().text().toStdString();
    uitest::Answers answers;
    chooseThenEdit("Set Mode", true, "Refused");
    QString error;
    EXPECT_FALSE(fAddTask(false, nullptr, &error));
    EXPECT_TRUE(error.contains("refused by the test")) << error.toStdString();
    ASSERT_EQ(answers.seen.size(), 1);
    EXPECT_TRUE(answers.seen[0].startsWith("Error adding task: ")) << answers.seen[0].toStdString();
    EXPECT_TRUE(answers.seen[0].contains("refused by the test"));
    database::TDbTable& t = nexus->nxTblTasks;
    // Back in browse state means the pending insert was cancelled; otherwise the half-made row
    // would remain open in the shared table.
    EXPECT_EQ(t.State(), database::TDataSetState::dsBrowse);
    // Reread first, so that the count comes from the database and not from rows held in memory.
    ASSERT_TRUE(t.Refresh());
    EXPECT_EQ(t.RecordCount(), 1);
    t.First();
    EXPECT_EQ(t.AsString("TaskName"), "Existing");
}

TEST_F(TaskEditors, MissingTasksAreListedByEachLinesOwnID) {
    const int kept = addTask("Kept");
    // Created and then deleted, so that the ID is a real one that no longer has a row.
    const int gone = addTask("Gone");
    database::TDbTable& t = nexus->nxTblTasks;
    ASSERT_TRUE(t.Locate("TaskID", gone));
    ASSERT_TRUE(t.Delete());

    struct Case {
        const char* name;
        QStringList lines;
        QStringList missing;
    };
    const QString keptLine = database::TaskListLine("Kept", "info", kept);
    const QString goneLine = database::TaskListLine("Kept", "info", gone); // same text before "="
    // Both the name and the info contain "=", so the ID cannot be taken from whatever follows the
    // first one.
    const QString equalsLine = database::TaskListLine("A=B", "x = y", kept);
    const std::vector<Case> cases{
        {"empty list", {}, {}},
        {"all present", {keptLine, equalsLine}, {}},
        {"same name, deleted id", {keptLine, goneLine}, {QString("ID %1: %2").arg(gone).arg(goneLine)}},
        {"no number", {"Broken line", keptLine}, {"ID : Broken line"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A line counts as present by its ID alone: goneLine matches keptLine in its text and is
        // still reported. A line without a number is reported too, with the ID left empty.
        EXPECT_EQ(missingTaskLines(*nexus, c.lines), c.missing);
    }

    uitest::Answers answers;
    pCheckMissingTasks({keptLine}, "Action One");
    EXPECT_EQ(answers.seen, QStringList{"All tasks are available.=OK"});

    QStringList shown;
    QString caption, top;
    // Capturing by reference is fine here, because the handler runs inside the pCheckMissingTasks
    // call below while these locals still exist.
    uitest::whenModal([&](QDialog* d) {
        auto* list = qobject_cast<ui::TfrmGenItemList*>(d);
        ASSERT_NE(list, nullptr);
        shown = list->items();
        caption = list->windowTitle();
        top = list->TopText();
        list->accept();
    });
    pCheckMissingTasks({keptLine, goneLine}, "Action One");
    EXPECT_EQ(caption, "Missing Tasks");
    EXPECT_EQ(top, "Action One");
    EXPECT_EQ(shown, QStringList{QString("ID %1: %2").arg(gone).arg(goneLine)});
}

TEST_F(TaskEditors, SharedStateOfTheEditors) {
    const TTaskEditShared& s = taskEditShared();
    EXPECT_EQ(s.RecordChannelNames, (QStringList{"Default Record Channel 1", "Default Record Channel 2"}));
    ASSERT_EQ(s.RecordChannels.size(), 2u);
    // ChannelIndex counts from zero, so the entry beside "Default Record Channel 2" has index 1.
    EXPECT_EQ(s.RecordChannels[1].ChannelIndex, 1);
    EXPECT_TRUE(s.StationNodeList.startsWith("\"Station Node 01\","));
    // The list is one string of quoted names separated by commas, with no comma after the last.
    EXPECT_TRUE(s.StationNodeList.endsWith("\"Station Node 64\""));

    // Without a writer the messages go nowhere.
    nexus->LogThread = nullptr;
    pLogTaskMsg("Src", "text");
    // The writer is put back before draining, so the empty log shows that the message was dropped
    // rather than held until a writer returned.
    nexus->LogThread = &db.writer;
    EXPECT_TRUE(drainLog().isEmpty());
    pLogTaskMsg("Src", "text");
    EXPECT_EQ(drainLog(), QStringList{"[Src] text"});
}

} // namespace
