#pragma once
// Data services of the automation over the main database module: which actions use a task,
// rewriting a task's line in every action's task list after the task was edited, and which
// switcher tasks use an external device.

#include <QString>
#include <QStringList>

namespace database {
class TDMNexus;
}

namespace automation {

// Every action (in the order of the search table) whose task list has a line for the task, once:
// ActionName + " [ID: " + ActionID + "]". The list is cleared first.
void pGetActionsUsingTask(database::TDMNexus& dm, int taskID, QStringList& list);
// Replaces every line of the task that differs from newLine in every action's task list and
// posts the changed actions; count is the number of lines replaced. A post that fails cancels
// that action's edit and ends the walk: false with the reason.
// The editors' report of an update: "Task edit action list update. " + count + " items updated.".
QString TaskEditUpdateText(int count);
bool pUpdateTaskInActions(database::TDMNexus& dm, int taskID, const QString& newLine, int& count,
                          QString& error);
// Every task of kind 9, 10 or 11 whose stored object names the device: "TaskName [ID: TaskID]".
// Tasks of other kinds and tasks without an object are skipped. The list is cleared first.
void pGetTasksUsingResource(database::TDMNexus& dm, int deviceID, QStringList& list);

} // namespace automation
