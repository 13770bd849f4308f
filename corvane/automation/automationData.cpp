/*
 * Finds and updates the links between actions, tasks and devices by walking whole tables and
 * unpacking the Data field of the rows, where those links are stored. The two action walks share
 * the search table and move its cursor without restoring it; the device walk uses the main task
 * table and goes back to its row. With the table closed, the lists come back empty and the update
 * succeeds with a count of 0.
 */
#include "corvane/automation/automationData.h"

#include "common/database/DMNexus.h"
#include "common/database/taskList.h"
#include "corvane/automation/pvTaskObject.h"

namespace automation {

namespace {

// Compares by the task number in the line, so a renamed task still matches. A line without a
// number matches no task.
bool lineIsTask(const QString& line, int taskID) {
    int id = 0;
    return database::TaskLineID(line, id) && id == taskID;
}

// The device a switcher task's object names; false for other kinds or no object.
bool taskDevice(int type, const QByteArray& data, int& deviceID) {
    if (data.isEmpty() || (type != ttDOutUpdate && type != ttSwitcherUpdate && type != ttSwitcherFade))
        return false;
    QString error;
    // An object that does not load is treated like a task without a device; the error text is
    // dropped.
    const std::unique_ptr<TpvTaskObject> task = LoadTaskObject(type, data, error);
    if (!task)
        return false;
    if (const auto* d = dynamic_cast<const TpvDOutUpdate*>(task.get()))
        deviceID = d->SwitcherID;
    else if (const auto* u = dynamic_cast<const TpvSwitcherUpdate*>(task.get()))
        deviceID = u->SwitcherID;
    else if (const auto* f = dynamic_cast<const TpvSwitcherFade*>(task.get()))
        deviceID = f->SwitcherID;
    else
        return false;
    return true;
}

} // namespace

void pGetActionsUsingTask(database::TDMNexus& dm, int taskID, QStringList& list) {
    list.clear();
    database::TDbTable& t = dm.nxTblActionsSearch;
    if (!t.Active())
        return;
    for (t.First(); !t.Eof(); t.Next()) {
        const QStringList lines = database::taskListFromData(t.AsBytes("Data"));
        if (std::any_of(lines.begin(), lines.end(), [&](const QString& l) { return lineIsTask(l, taskID); }))
            list << QStringLiteral("%1 [ID: %2]").arg(t.AsString("ActionName")).arg(t.AsInteger("ActionID"));
    }
}

QString TaskEditUpdateText(int count) {
    return QStringLiteral("Task edit action list update. ") + QString::number(count) +
           QStringLiteral(" items updated.");
}

bool pUpdateTaskInActions(database::TDMNexus& dm, int taskID, const QString& newLine, int& count,
                          QString& error) {
    count = 0;
    error.clear();
    database::TDbTable& t = dm.nxTblActionsSearch;
    if (!t.Active())
        return true;
    for (t.First(); !t.Eof(); t.Next()) {
        QStringList lines = database::taskListFromData(t.AsBytes("Data"));
        int replaced = 0;
        for (QString& l : lines) {
            // Lines that already equal newLine are not counted, so an action with nothing to
            // change is not posted. With two lines for task 12, one of them already current,
            // replaced becomes 1.
            if (lineIsTask(l, taskID) && l != newLine) {
                l = newLine;
                ++replaced;
            }
        }
        if (replaced == 0)
            continue;
        if (!t.Edit() || !t.SetFieldValue("Data", database::taskListToData(lines)) || !t.Post()) {
            // The reason is taken before Cancel, which works on the same table. Actions posted
            // earlier in the walk stay changed and stay in count.
            error = t.LastError().text;
            t.Cancel();
            return false;
        }
        count += replaced;
    }
    return true;
}

void pGetTasksUsingResource(database::TDMNexus& dm, int deviceID, QStringList& list) {
    list.clear();
    database::TDbTable& t = dm.nxTblTasks;
    if (!t.Active())
        return;
    // The grids of the editors follow this table: its current row is kept.
    const QVariant current = t.IsEmpty() ? QVariant() : t.FieldValue("TaskID");
    for (t.First(); !t.Eof(); t.Next()) {
        int device = 0;
        if (taskDevice(t.AsInteger("TaskType"), t.AsBytes("Data"), device) && device == deviceID)
            list << QStringLiteral("%1 [ID: %2]").arg(t.AsString("TaskName")).arg(t.AsInteger("TaskID"));
    }
    if (current.isValid())
        t.Locate("TaskID", current);
}

} // namespace automation
