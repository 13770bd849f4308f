// The commands of the automation setup window's Tasks, Scheduled Events and Log Data pages.

#include "common/database/DMNexus.h"
#include "common/database/taskList.h"
#include "common/eventlog/pvAppEventLog.h"
#include "common/formats/DIUclStreams.h"
#include "common/ui/dxBusy.h"
#include "common/ui/genItemList.h"
#include "common/ui/logDisplay.h"
#include "common/ui/messageForm.h"
#include "common/ui/waitCursor.h"
#include "corvane/admin/DlgAction.h"
#include "corvane/admin/compare/pvTextCompare.h"
#include "corvane/admin/cvAutomationSetup.h"
#include "corvane/admin/dbEditModel.h"
#include "corvane/admin/gridGroupModel.h"
#include "corvane/admin/tasks/taskEditors.h"
#include "corvane/automation/automationData.h"
#include "corvane/automation/pvTaskObject.h"
#include "platform/dialogservice.h"

#include <QAction>
#include <QBuffer>
#include <QCoreApplication>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QThread>
#include <QTreeView>

namespace admin {

// Carries out what the buttons, double clicks and pop-up menus of these pages ask for. A command
// on an existing row first calls locateRow, which makes the grid's row the table's current record;
// fields are then read from that record, a dialog or question follows, and the change is posted or
// the record deleted. Nothing in between may move the table, or the wrong record would be hit.
// Changing a task also updates the actions that contain it. Log records are only shown, by a
// viewer that depends on their DataType.
std::function<void(QWidget* owner, const TSpliceComparison& splice)>& showSpliceComparison() {
    // The comparison window, unless a caller (a test) puts another in its place.
    static std::function<void(QWidget*, const TSpliceComparison&)> hook = [](QWidget* owner,
                                                                             const TSpliceComparison& s) {
        compare::pvShowTextComparison(owner, s.caption, s.originalCaption, s.newCaption,
                                      compare::pvTextLines(s.originalText), compare::pvTextLines(s.newText));
    };
    // Handed out by reference, so assigning to the result changes the one static function for
    // every later call. An empty function is allowed: pViewLogData then shows nothing.
    return hook;
}

namespace {

constexpr qint64 spliceBlockSize = 16384;

// The text of a block-compressed log field; false with the stream's error.
bool decompressedText(const QByteArray& data, QString& text, QString& error) {
    // The buffer is declared before the stream that reads from it, so it is destroyed after the
    // stream. It must be open for reading when the stream is made.
    QBuffer source;
    source.setData(data);
    source.open(QIODevice::ReadOnly);
    formats::TUclDeCompressionStream stream(spliceBlockSize, &source);
    // The constructor cannot return an error, so a stream that did not open is detected here,
    // before the first read.
    if (!stream.isOpen()) {
        error = stream.errorString();
        return false;
    }
    QByteArray bytes;
    char chunk[8192];
    for (;;) {
        // A read may return less than the chunk holds, and only the n bytes received are appended.
        // Below 0 is an error and 0 is the end: 20000 bytes could arrive as 8192, 8192 and 3616,
        // followed by 0.
        const qint64 n = stream.read(chunk, sizeof chunk);
        if (n < 0) {
            error = stream.errorString();
            return false;
        }
        if (n == 0)
            break;
        bytes.append(chunk, n);
    }
    // Each byte becomes one character. The text is set only here, after the whole field was read,
    // so a failure leaves the caller's string as it was.
    text = QString::fromLatin1(bytes);
    return true;
}

// Shows a message for a fixed time without a button to press. The sleep holds up the user
// interface thread, so processEvents has to run first to get the window painted; the window goes
// away when the function returns.
void showBusyFor(QWidget* owner, const QString& title, const QString& message, int ms) {
    ui::TfrmdxBusy busy(owner);
    busy.SetMessage(title, message);
    busy.show();
    QCoreApplication::processEvents();
    QThread::msleep(ms);
}

} // namespace

// Must run once, after the pages with their buttons and grids are built. A second run would
// connect everything again, and each click would then carry out its command twice.
void TfrmAutomationSetup::connectPageCommands() {
    connect(button(QStringLiteral("&Add Task")), &QPushButton::clicked, this, &TfrmAutomationSetup::AddTask);
    connect(button(QStringLiteral("&Delete Task")), &QPushButton::clicked, this,
            &TfrmAutomationSetup::DeleteTask);
    connect(button(QStringLiteral("&Task Usage")), &QPushButton::clicked, this,
            &TfrmAutomationSetup::TaskUsage);
    connect(grid(pgTasks), &QTreeView::doubleClicked, this, &TfrmAutomationSetup::EditTask);
    connect(button(QStringLiteral("&Add Event")), &QPushButton::clicked, this,
            &TfrmAutomationSetup::AddEvent);
    connect(button(QStringLiteral("&Delete Event")), &QPushButton::clicked, this,
            &TfrmAutomationSetup::DeleteEvent);
    connect(grid(pgEvents), &QTreeView::doubleClicked, this, &TfrmAutomationSetup::EditEvent);
    connect(button(QStringLiteral("&View Details")), &QPushButton::clicked, this,
            &TfrmAutomationSetup::pViewLogData);
    connect(grid(pgLogData), &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        if (!index.isValid())
            return;
        // A group row gets its own message here, since pViewLogData could only say that no record
        // is selected. An empty table is passed on, because pViewLogData has the fitting message
        // for it.
        if (nexus_ && !nexus_->nxTblLogData.IsEmpty() && TGridGroupModel::IsGroupRow(index)) {
            platform::ShowInformation(QStringLiteral("You must select a data record to view."), this);
            return;
        }
        pViewLogData();
    });
    // No record is current yet, so the button starts disabled; updateViewDetails enables it when
    // there is one to view.
    button(QStringLiteral("&View Details"))->setEnabled(false);

    // The read-only grids group their rows by a column from the column headers' pop-up menu.
    for (const int page : {int(pgActions), int(pgTasks), int(pgEvents), int(pgLogData)})
        AddGroupMenu(
            grid(page),
            [this, page](int column) { GroupGrid(page, editModels_[std::size_t(page)]->ShownField(column)); },
            [this, page] { return gridBound(page); });

    // The work stations' grid adds and deletes rows from its pop-up menu.
    QTreeView* ws = grid(pgWorkStations);
    // The grid is the menu's parent and deletes it, so no member has to hold it.
    auto* wsMenu = new QMenu(ws);
    connect(wsMenu->addAction(QStringLiteral("Click here to add a new work station")), &QAction::triggered,
            this, &TfrmAutomationSetup::AddWorkStation);
    connect(wsMenu->addAction(QStringLiteral("Delete")), &QAction::triggered, this,
            &TfrmAutomationSetup::DeleteWorkStation);
    ws->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu is the connection's context object, so the lambda is disconnected when the menu is
    // destroyed and cannot use a dead pointer.
    connect(ws, &QWidget::customContextMenuRequested, wsMenu,
            [wsMenu, ws](const QPoint& pos) { wsMenu->popup(ws->viewport()->mapToGlobal(pos)); });
}

// Levels from 4 up ask for details. The task dialogs receive the answer, and AddEvent uses it to
// decide whether to log the new event's properties.
bool TfrmAutomationSetup::logDetails() const {
    return eventlog::LogDetailLevel() > 3;
}

// Moves the page's table to the record behind a grid row: the given one if valid, otherwise the
// grid's current row. The link between the two is the value in the ID column, not the row number,
// so sorting or grouping the grid does not matter. After false the table's current record must not
// be taken for the chosen one.
bool TfrmAutomationSetup::locateRow(int page, const QString& idField, const QModelIndex& index) {
    QTreeView* g = grid(page);
    const QModelIndex at = gridRecord(page, index.isValid() ? index : g->currentIndex());
    database::TDbDataSource* source = dataSource(page);
    // A group row has no record and gives an invalid index, and an unbound grid has nothing to
    // look up. Source is tested here because the next step uses it.
    if (!at.isValid() || !source || !gridBound(page))
        return false;
    const QVariant id = at.model()->index(at.row(), source->columnOf(idField)).data(Qt::EditRole);
    // A row without an ID cannot be looked up, so a null value gives false without moving the
    // table.
    return !id.isNull() && source->DataSet()->Locate(idField, id);
}

// Posts the pending edit or insert. If that fails, the pending changes are cancelled, the reason
// is logged and shown, and the caller gets false with no record left open.
bool TfrmAutomationSetup::postOrWarn(database::TDbTable& table, const QString& what) {
    if (table.Post())
        return true;
    // Taken before Cancel, so the message shows why the post failed even if cancelling changes the
    // table's last error.
    const QString text = table.LastError().text;
    table.Cancel();
    pLogSetupMsg(what + QStringLiteral(" Error: ") + text, eventlog::llNormal);
    platform::ShowWarning(what + QStringLiteral("\r\nError: ") + text, this);
    return false;
}

// ---- work stations

void TfrmAutomationSetup::AddWorkStation() {
    if (!nexus_)
        return;
    database::TDbTable& ws = nexus_->nxTblWrkStns;
    // The row is posted at once with no field set here. If the post is refused, postOrWarn cancels
    // it, so no half-made row stays open.
    if (ws.Insert())
        postOrWarn(ws, QStringLiteral("Unable to add a work station."));
}

void TfrmAutomationSetup::DeleteWorkStation() {
    if (!nexus_ || !locateRow(pgWorkStations, QStringLiteral("WrkStnID")))
        return;
    database::TDbTable& ws = nexus_->nxTblWrkStns;
    if (!ws.Delete())
        platform::ShowWarning(
            QStringLiteral("Unable to delete the work station.\r\nError: ") + ws.LastError().text, this);
}

// ---- tasks

void TfrmAutomationSetup::AddTask() {
    // fAddTask does the asking and the storing; the buttons need a new look only when it reports
    // that a task was added.
    if (admintasks::fAddTask(logDetails(), this))
        pUpdateButtonStates();
}

// Edits the double-clicked task, then brings its line in the action lists up to date and tells how
// many items changed. The checks run from the general to the particular, so an empty table gets
// the advice to add a task and not the request to select one.
void TfrmAutomationSetup::EditTask(const QModelIndex& index) {
    if (!index.isValid() || !nexus_)
        return;
    database::TDbTable& tasks = nexus_->nxTblTasks;
    if (tasks.IsEmpty()) {
        platform::ShowInformation(
            QStringLiteral("There are no Tasks to edit.\r\nUse the [Add Task] button to add a new Task."),
            this);
        return;
    }
    if (TGridGroupModel::IsGroupRow(index)) {
        platform::ShowInformation(QStringLiteral("You must select a data record to edit."), this);
        return;
    }
    if (!locateRow(pgTasks, QStringLiteral("TaskID"), index)) {
        platform::ShowInformation(QStringLiteral("You must select a data record to edit."), this);
        return;
    }
    TTaskRowEdit edit;
    QString error;
    // False ends the command before any action is touched. On success, edit carries the task's ID
    // and its new line, which is all the update of the actions needs.
    if (!editTaskRow(*nexus_, this, logDetails(), edit, error))
        return;
    int count = 0;
    {
        // The block closes this busy window before the one with the result appears. processEvents
        // lets it paint before the update occupies the thread.
        ui::TfrmdxBusy busy(this);
        busy.SetMessage(QStringLiteral("Database"), QStringLiteral("... Updating Action Lists ..."));
        busy.show();
        QCoreApplication::processEvents();
        const bool updated = automation::pUpdateTaskInActions(*nexus_, edit.taskID, edit.line, count, error);
        if (!updated)
            platform::ShowWarning(QStringLiteral("Unable to update the action lists.\r\nError: ") + error,
                                  this);
    }
    pLogSetupMsg(automation::TaskEditUpdateText(count), eventlog::llNormal);
    if (count < 1)
        showBusyFor(this, QStringLiteral("Database"), QStringLiteral("No Action List Items Updated."), 1500);
    else
        showBusyFor(this, QStringLiteral("Database Updated"),
                    QString::number(count) + QStringLiteral(" Action List Items Updated."), 1500);
    // The update can change records that the Actions page is showing, so they are read again, but
    // only if something changed and that grid is bound to its data.
    if (count > 0 && gridBound(pgActions))
        nexus_->nxTblActions.Refresh();
}

void TfrmAutomationSetup::DeleteTask() {
    if (!nexus_ || !locateRow(pgTasks, QStringLiteral("TaskID")))
        return;
    database::TDbTable& tasks = nexus_->nxTblTasks;
    // ID and name are read before the deletion, because the table no longer stands on this record
    // afterwards and the messages still need them.
    const int taskID = tasks.AsInteger(QStringLiteral("TaskID"));
    const QString name = tasks.AsString(QStringLiteral("TaskName"));
    QStringList users;
    automation::pGetActionsUsingTask(*nexus_, taskID, users);
    // Only a task in use leads to a question; an unused one is deleted straight away. Answering
    // yes leaves the actions that name the task as they are.
    if (!users.isEmpty()) {
        const QString question = QString::number(users.size()) +
                                 QStringLiteral(" Action(s) are using Task: ") + name + QStringLiteral(".") +
                                 QStringLiteral("\r\n") + QStringLiteral("Delete the Task anyway?");
        if (platform::MessageDlg(question, platform::MsgDlgType::mtConfirmation, platform::mbYesNo) !=
            platform::mrYes)
            return;
    }
    if (tasks.Delete()) {
        pLogSetupMsg(QStringLiteral("Deleted Task %1: %2").arg(taskID).arg(name), eventlog::llDebug);
    } else {
        pLogSetupMsg(QStringLiteral("Unable to delete task record: ") + name + QStringLiteral(".") +
                         QStringLiteral(" Error: ") + tasks.LastError().text,
                     eventlog::llNormal);
        platform::ShowWarning(QStringLiteral("Unable to delete task record: ") + name + QStringLiteral("."),
                              this);
    }
    pUpdateButtonStates();
}

// Lists the actions that contain the current task, or says that there are none. The wait cursor
// lasts only for the search, so it is gone before either window opens.
void TfrmAutomationSetup::TaskUsage() {
    if (!nexus_ || !locateRow(pgTasks, QStringLiteral("TaskID")))
        return;
    database::TDbTable& tasks = nexus_->nxTblTasks;
    const QString name = tasks.AsString(QStringLiteral("TaskName"));
    QStringList users;
    {
        ui::WaitCursor busy;
        automation::pGetActionsUsingTask(*nexus_, tasks.AsInteger(QStringLiteral("TaskID")), users);
    }
    if (users.isEmpty()) {
        platform::ShowInformation(
            QStringLiteral("Task \"") + name + QStringLiteral("\" is not used in any Actions."), this);
        return;
    }
    ui::TfrmGenItemList list(this);
    list.setWindowTitle(QStringLiteral("Actions Using Task"));
    list.SetTopText(name);
    list.setItems(users);
    list.AdjustWidthToItems(true);
    ui::CenterOverForm(this, &list);
    list.exec();
}

// ---- scheduled events

bool TfrmAutomationSetup::storeEvent(const QString& name, const automation::TpvEvent& event, bool insert) {
    // Used without a null check, so callers have to test nexus_ first, as AddEvent and EditEvent
    // do. For an update the table must already stand on the event's record.
    database::TDbTable& events = nexus_->nxTblEvents;
    // A new event is always a new row.
    const bool ready =
        insert ? events.Insert() : (events.State() == database::TDataSetState::dsEdit || events.Edit());
    if (!ready)
        return false;
    // The event is stored twice: as single columns and as a whole in Data. EditEvent loads the
    // event from Data but its name from EventDescription, so the two must be written together or
    // they drift apart.
    events.SetFieldValue(QStringLiteral("EventDescription"), name);
    events.SetFieldValue(QStringLiteral("EventActionID"), event.ActionID);
    events.SetDateTime(QStringLiteral("EventTime"), event.EventTime);
    events.SetFieldValue(QStringLiteral("EventEnabled"), event.Enabled);
    events.SetDateTime(QStringLiteral("EventBegDate"), event.BeginDate);
    events.SetDateTime(QStringLiteral("EventEndDate"), event.EndDate);
    events.SetFieldValue(QStringLiteral("Data"), automation::TaskObjectData(event));
    return postOrWarn(events, QStringLiteral("Unable to store event record: ") + name + QStringLiteral("."));
}

void TfrmAutomationSetup::AddEvent() {
    if (!nexus_)
        return;
    // An event stores the ID of the action it runs, so without any action there would be nothing
    // to choose in the dialog.
    if (nexus_->nxTblActions.IsEmpty()) {
        platform::ShowInformation(
            QStringLiteral("There are no Actions to assign to an Event.\r\nSelect the Actions "
                           "tab, [Add Action] button to add a new Action."),
            this);
        return;
    }
    // The dialog starts from a default event. At the detailed log level its properties are logged
    // first, so they show the defaults and not what the user enters.
    automation::TpvEvent event;
    if (logDetails()) {
        QStringList lines;
        event.GetProperties(&lines);
        for (const QString& line : lines)
            pLogSetupMsg(QStringLiteral("ObjectInfo"), line, eventlog::llNormal);
    }
    QString name;
    // The event and its name are filled in by the dialog and stored only when it is accepted.
    // Passing true makes storeEvent insert a row instead of changing the current one.
    if (admintasks::fEditTask(automation::ttEvent, event, name, logDetails(), this))
        storeEvent(name, event, true);
    pUpdateButtonStates();
}

void TfrmAutomationSetup::EditEvent(const QModelIndex& index) {
    if (!index.isValid() || !nexus_)
        return;
    database::TDbTable& events = nexus_->nxTblEvents;
    if (events.IsEmpty()) {
        platform::ShowInformation(
            QStringLiteral("There are no Events to edit.\r\nUse the [Add Event] button to add a new Event."),
            this);
        return;
    }
    // The double-clicked index is passed on, so the event edited is the one clicked. A group row
    // finds no record and ends the command here.
    if (!locateRow(pgEvents, QStringLiteral("EventID"), index))
        return;
    automation::TpvEvent event;
    const QByteArray data = events.AsBytes(QStringLiteral("Data"));
    // A record without data is still editable: the event then keeps its defaults, and accepting
    // the dialog writes a complete Data field.
    if (!data.isEmpty()) {
        automation::TTaskStream stream(data);
        QString error;
        event.LoadFromStream(stream, error);
    }
    QString name = events.AsString(QStringLiteral("EventDescription"));
    // With false, storeEvent changes the record the table stands on, which is still the one found
    // by locateRow above.
    if (admintasks::fEditTask(automation::ttEvent, event, name, logDetails(), this))
        storeEvent(name, event, false);
}

void TfrmAutomationSetup::DeleteEvent() {
    if (!nexus_ || !locateRow(pgEvents, QStringLiteral("EventID")))
        return;
    database::TDbTable& events = nexus_->nxTblEvents;
    // Kept for the messages, since the record's fields cannot be read once it is deleted.
    const QString description = events.AsString(QStringLiteral("EventDescription"));
    if (events.Delete()) {
        pLogSetupMsg(QStringLiteral("Deleted event record: ") + description, eventlog::llDebug);
    } else {
        pLogSetupMsg(QStringLiteral("Unable to delete event record: ") + description + QStringLiteral(".") +
                         QStringLiteral(" Error: ") + events.LastError().text,
                     eventlog::llNormal);
        platform::ShowWarning(
            QStringLiteral("Unable to delete event record: ") + description + QStringLiteral("."), this);
    }
    pUpdateButtonStates();
}

// ---- log data

void TfrmAutomationSetup::updateViewDetails() {
    QPushButton* view = button(QStringLiteral("&View Details"));
    // Only a record can be viewed: not a group row of a grouped grid.
    view->setEnabled(gridBound(pgLogData) &&
                     gridRecord(pgLogData, grid(pgLogData)->currentIndex()).isValid());
}

// Shows the chosen log record according to its DataType: 1 is a log status whose content is in
// Data01, and 0 is a pair of texts in Data01 and Data02 that are shown against each other. Other
// types open nothing.
void TfrmAutomationSetup::pViewLogData() {
    if (nexus_ && nexus_->nxTblLogData.IsEmpty()) {
        platform::ShowInformation(QStringLiteral("There is no log data to view."), this);
        return;
    }
    // Without a database the first test does not apply, so that case ends here with the request to
    // select a record. Once locateRow succeeds, the fields below belong to that record.
    if (!nexus_ || !locateRow(pgLogData, QStringLiteral("ID"))) {
        platform::ShowInformation(QStringLiteral("Select a record to view."), this);
        return;
    }
    database::TDbTable& logData = nexus_->nxTblLogData;
    const int type = logData.AsInteger(QStringLiteral("DataType"));
    const QString logDate =
        platform::FormatDateTime(QStringLiteral("mm/dd/yyyy"), logData.AsDateTime(QStringLiteral("LogDate")));
    if (type == 1) {
        ui::TfrmLogDisplay display(this);
        display.SettingsFile = iniFileName_;
        display.SearchSection = QString::fromLatin1(ui::TfrmLogDisplay::setupSearchSection);
        display.ExportSection = QString::fromLatin1(ui::TfrmLogDisplay::setupExportSection);
        display.FolderSection = QString::fromLatin1(ui::TfrmLogDisplay::setupFolderSection);
        // Set before the loading starts, so whatever the display reports from then on reaches the
        // setup log under the source name it gives.
        display.OnLogEvent = [this](QObject*, const QString& source, const QString& text) {
            pLogSetupMsg(source, text, eventlog::llNormal);
        };
        QBuffer data;
        data.setData(logData.AsBytes(QStringLiteral("Data01")));
        data.open(QIODevice::ReadOnly);
        bool loaded = false;
        {
            // The wait cursor covers only the loading. It has to end before exec, which does not
            // return until the window is closed.
            ui::WaitCursor busy;
            loaded = display.LoadFromStream(data);
        }
        if (!loaded)
            return;
        display.setWindowTitle(QStringLiteral("Viewing Log Status for ") + logDate);
        display.setWindowFlag(Qt::WindowMinimizeButtonHint, false);
        ui::CenterOverForm(this, &display);
        display.exec();
        return;
    }
    if (type != 0)
        return;
    TSpliceComparison splice;
    QString error;
    {
        ui::WaitCursor busy;
        // The second text is not read when the first one fails, so error keeps the first reason.
        // The warning waits until after the block, when the wait cursor is gone.
        if (!decompressedText(logData.AsBytes(QStringLiteral("Data01")), splice.originalText, error) ||
            !decompressedText(logData.AsBytes(QStringLiteral("Data02")), splice.newText, error)) {
            pLogSetupMsg(QStringLiteral("pViewLogData"), error, eventlog::llNormal);
        }
    }
    if (!error.isEmpty()) {
        platform::ShowWarning(error, this);
        return;
    }
    splice.originalCaption = QStringLiteral("   ") + logDate + QStringLiteral(" - Original Log");
    splice.newCaption = QStringLiteral("   ") + logDate + QStringLiteral(" - New Log");
    splice.caption = QStringLiteral("Log Splice Comparison - ") +
                     platform::DateTimeToStr(logData.AsDateTime(QStringLiteral("ActTime")));
    // Calling an empty std::function would throw, so the hook is tested first. The first call
    // gives the function and the second pair of brackets runs it.
    if (showSpliceComparison())
        showSpliceComparison()(this, splice);
}

} // namespace admin
