/*
 * Runs the editing and adding of automation tasks and checks task lists for missing entries. A
 * table of makers, indexed by task kind, gives fEditTask the dialog to open; fAddTask creates a
 * default task, passes it through fEditTask and stores the result as a new row. The functions
 * share one state object that holds the database module, the record channels and the station
 * nodes. Without a module, log lines are dropped, and adding and checking do nothing.
 */
#include "corvane/admin/tasks/taskEditors.h"

#include "common/database/DMNexus.h"
#include "common/database/taskList.h"
#include "common/eventlog/pvLogThread.h"
#include "common/ui/genItemList.h"
#include "common/ui/messageForm.h"
#include "common/ui/waitCursor.h"
#include "corvane/admin/tasks/frmAddTask.h"
#include "corvane/admin/tasks/frmTaskEditBase.h"
#include "platform/dialogservice.h"

#include <QCoreApplication>
#include <QDialog>

#include <array>

namespace admintasks {

namespace {

// Highest kind number the table accepts; a kind numbered above it needs this raised first.
constexpr int lastKindWithEditor = automation::ttEvent;

// Indexed directly by kind, so slot 0 stays empty. Being a local static, the table is built on
// first use and is ready however early an editor is registered.
std::array<TaskEditorMaker, lastKindWithEditor + 1>& editorMakers() {
    static std::array<TaskEditorMaker, lastKindWithEditor + 1> makers;
    return makers;
}

TTaskEditShared makeShared() {
    TTaskEditShared s;
    s.RecordChannels = automation::DefaultRecordChannels();
    // The names are taken from the channel list itself, so each one finds its object again when
    // fillRecordChannels matches by name.
    for (const automation::TAudioChannelObj& c : s.RecordChannels)
        s.RecordChannelNames << c.ChannelName;
    s.StationNodeList = automation::GetStationNodeList();
    return s;
}

eventlog::TpvLogThread* moduleWriter() {
    database::TDMNexus* dm = taskEditShared().Module;
    return dm ? dm->LogThread : nullptr;
}

void logDescription(const automation::TpvTaskObject& task) {
    QStringList lines;
    task.GetProperties(&lines);
    for (const QString& line : lines)
        pLogTaskMsg(QStringLiteral("ObjectInfo"), line);
}

} // namespace

// Every caller gets the same object by reference, so a change made through it is seen by all. It
// is filled on the first call.
TTaskEditShared& taskEditShared() {
    static TTaskEditShared shared = makeShared();
    return shared;
}

// Replaces whatever maker the kind had; an empty maker removes the editor. Kinds outside 1 to
// lastKindWithEditor are ignored.
void setTaskEditor(int kind, TaskEditorMaker maker) {
    if (kind < 1 || kind > lastKindWithEditor)
        return;
    editorMakers()[std::size_t(kind)] = std::move(maker);
}

bool hasTaskEditor(int kind) {
    return kind >= 1 && kind <= lastKindWithEditor && bool(editorMakers()[std::size_t(kind)]);
}

void pLogTaskMsg(const QString& source, const QString& text) {
    // Both texts go into one arg call, so a "%1" or "%2" inside the source or text is left as it
    // is.
    if (eventlog::TpvLogThread* writer = moduleWriter())
        writer->PushLine(QStringLiteral("[%1] %2").arg(source, text));
}

// Returns true only when the dialog was accepted. A kind without an editor takes the same path as
// a cancel: it is logged as canceled and returns false, with task and name unchanged.
bool fEditTask(int taskType, automation::TpvTaskObject& task, QString& taskName, bool logDetails,
               QWidget* owner) {
    bool applied = false;
    if (hasTaskEditor(taskType)) {
        std::unique_ptr<TfrmTaskEditBase> editor = editorMakers()[std::size_t(taskType)](owner);
        const TTaskEditShared& shared = taskEditShared();
        // The lists are handed over before the load, so that they are in place when the task's own
        // values arrive.
        if (taskType == automation::ttStartRecord || taskType == automation::ttStopRecord)
            editor->pSetRecordChannels(shared.RecordChannelNames);
        if (taskType == automation::ttStartRecord)
            editor->pSetDistributionNodes(shared.StationNodeList);
        editor->pLoadFromTask(task, taskName);
        if (editor->exec() == QDialog::Accepted) {
            // The only step that writes the entries back. It may also change the name, so the log
            // line below shows the name as edited.
            editor->pSaveToTask(task, taskName);
            applied = true;
        }
    }
    if (applied) {
        pLogTaskMsg(QStringLiteral("fEditTask"), QStringLiteral("Task \"%1\" edited.").arg(taskName));
        // Asking for the writer first avoids collecting the properties when there is nowhere to
        // log them.
        if (logDetails && moduleWriter())
            logDescription(task);
    } else {
        pLogTaskMsg(QStringLiteral("fEditTask"), QStringLiteral("Edit of \"%1\" canceled.").arg(taskName));
    }
    return applied;
}

// Returns true only when the new row was posted. The error text is filled just for a failed store;
// a missing module, a cancel or a missing resource returns false and leaves it alone.
bool fAddTask(bool logDetails, QWidget* owner, QString* error) {
    database::TDMNexus* dm = taskEditShared().Module;
    if (!dm)
        return false;
    int kind = -1;
    {
        TfrmAddTask chooser(owner);
        chooser.pFillKinds(taskEditShared().AvailableTasks);
        if (chooser.exec() != QDialog::Accepted)
            return false;
        QCoreApplication::processEvents();
        kind = chooser.chosenKind();
    }
    QString taskName;
    std::unique_ptr<automation::TpvTaskObject> task = automation::CreateTaskObject(kind, taskName);

    const bool switcherKind = kind == automation::ttDOutUpdate || kind == automation::ttSwitcherUpdate ||
                              kind == automation::ttSwitcherFade;
    // Only asks whether the device table has a row at all; which device suits the task is left to
    // the editor.
    if (switcherKind && dm->nxTblExtDevices.IsEmpty()) {
        platform::ShowInformation(
            QStringLiteral("There are no switcher resources defined.\r\nYou must define a switcher before "
                           "creating this task.\r\nSelect the \"External Resources\" tab and create a "
                           "switcher resource."),
            owner);
        return false;
    }
    if (kind == automation::ttFunction && dm->nxTblActions.IsEmpty()) {
        platform::ShowInformation(QStringLiteral("There are no actions defined.\r\nSelect the Actions tab, "
                                                 "[Add Action] button to create an Action."),
                                  owner);
        return false;
    }

    pLogTaskMsg(
        QStringLiteral("fAddTask"),
        QStringLiteral("New Task \"%1\" created. [%2]").arg(taskName, automation::TaskTypeDisplayName(kind)));
    if (logDetails && moduleWriter())
        logDescription(*task);

    // Nothing has been written to the table so far, so a cancel leaves no row to clean up.
    if (!fEditTask(kind, *task, taskName, logDetails, owner))
        return false;

    // Always a new row: a row some other command left in edit is not overwritten.
    database::TDbTable& tasks = dm->nxTblTasks;
    bool stored = tasks.Insert();
    // The chain stops at the first failing step, and Post runs only when every field was set. The
    // validity text and data are taken here, after the edit, so they describe the task as the user
    // left it.
    stored = stored && tasks.SetFieldValue(QStringLiteral("TaskName"), taskName) &&
             tasks.SetFieldValue(QStringLiteral("TaskInfo"), task->GetValidityText()) &&
             tasks.SetFieldValue(QStringLiteral("TaskType"), kind) &&
             tasks.SetFieldValue(QStringLiteral("Data"), automation::TaskObjectData(*task));
    stored = stored && tasks.Post();
    if (!stored) {
        // Read before Cancel, so that the text still belongs to the step that failed.
        const QString text = tasks.LastError().text;
        tasks.Cancel();
        pLogTaskMsg(QStringLiteral("fAddTask"), QStringLiteral("Error adding task: ") + text);
        platform::ShowWarning(QStringLiteral("Error adding task: ") + text, owner);
        if (error)
            *error = text;
    }
    return stored;
}

// Keeps the order of the list, and a missing task that is listed twice is reported twice. A line
// without a readable ID is reported as "ID : " and the line; one whose ID 12 has no row as "ID 12:
// " and the line.
QStringList missingTaskLines(database::TDMNexus& dm, const QStringList& taskList) {
    QStringList missing;
    const QString idField = QStringLiteral("TaskID");
    for (const QString& line : taskList) {
        int id = 0;
        if (!database::TaskLineID(line, id)) {
            missing << QStringLiteral("ID : ") + line;
            continue;
        }
        if (dm.nxTblTasks.Lookup(idField, id, idField).isNull())
            missing << QStringLiteral("ID %1: %2").arg(id).arg(line);
    }
    return missing;
}

void pCheckMissingTasks(const QStringList& taskList, const QString& topText, QWidget* owner) {
    database::TDMNexus* dm = taskEditShared().Module;
    if (!dm)
        return;
    QStringList missing;
    {
        ui::WaitCursor busy;
        missing = missingTaskLines(*dm, taskList);
    }
    if (missing.isEmpty()) {
        platform::ShowInformation(QStringLiteral("All tasks are available."), owner);
        return;
    }
    ui::TfrmGenItemList list(owner);
    list.setWindowTitle(QStringLiteral("Missing Tasks"));
    if (!topText.isEmpty())
        list.SetTopText(topText);
    list.setItems(missing);
    // The width follows the items, so it is settled after they are set and before the window is
    // centred.
    list.AdjustWidthToItems(false);
    if (QWidget* main = ui::mainWindow())
        ui::CenterOverForm(main, &list);
    list.exec();
}

} // namespace admintasks
