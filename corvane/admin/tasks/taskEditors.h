#pragma once
// The task dispatcher: which editor edits which task kind, the edit of one task in its editor,
// the creation of a new task through the kind chooser and its editor, the check of an action's
// task list against the Tasks table, and the state the editors share (the record channels, the
// station nodes, the kinds offered for new tasks and the database module they read).
//
// The editors of the kinds 1 to 15 register their makers here; kind 0 and the numbers above 15
// have none. Everything runs on the main thread.

#include "corvane/automation/pvTaskObject.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace database {
class TDMNexus;
}

namespace admintasks {

class TfrmTaskEditBase;

// Kinds 1 to 14: what the kind chooser offers unless the setup window says otherwise.
constexpr std::uint32_t DefaultAvailableTasks = 0x7FFE;

// The state the editors share, built once for the program.
struct TTaskEditShared {
    // "Default Record Channel 1" and "... 2", each with its channel object.
    QStringList RecordChannelNames;
    std::vector<automation::TAudioChannelObj> RecordChannels;
    // The comma text of the 64 station node names.
    QString StationNodeList;
    // Bit n set: kind n may be created.
    std::uint32_t AvailableTasks = DefaultAvailableTasks;
    // The database module the editors and the dispatcher read; set by the setup window.
    database::TDMNexus* Module = nullptr;
};
TTaskEditShared& taskEditShared();

// Makes the editor of a kind over its owner.
using TaskEditorMaker = std::function<std::unique_ptr<TfrmTaskEditBase>(QWidget* owner)>;
// Registers the editor of a kind (1 to 15); any other kind is ignored. A null maker removes it.
void setTaskEditor(int kind, TaskEditorMaker maker);
bool hasTaskEditor(int kind);

// Edits the task in its kind's editor, modally; true when the entries were applied (task and
// name are then updated). No editor for the kind: nothing is shown and the result is false.
bool fEditTask(int taskType, automation::TpvTaskObject& task, QString& taskName, bool logDetails,
               QWidget* owner = nullptr);
// Lets the user choose a kind, create the task and edit it, and appends it to the Tasks table of
// the module; true when a row was stored. A row the database refuses is cancelled, its error
// shown as a warning and returned in error.
bool fAddTask(bool logDetails, QWidget* owner = nullptr, QString* error = nullptr);
// Checks each line of an action's task list against the Tasks table: lists the lines whose task
// is missing (and lines without a task number) in "Missing Tasks", else tells that all are there.
void pCheckMissingTasks(const QStringList& taskList, const QString& topText, QWidget* owner = nullptr);
// The lines pCheckMissingTasks lists: "ID " + the line's task number + ": " + the line.
QStringList missingTaskLines(database::TDMNexus& dm, const QStringList& taskList);
// "[source] text" on the module's event-log writer; nothing without one.
void pLogTaskMsg(const QString& source, const QString& text);

} // namespace admintasks
