/*
 * Edits an action's name and its ordered list of tasks, beside a grid of the tasks in the
 * database. The grid reads the tasks table through a chain of models for columns, sorting and
 * grouping, and a grid row is matched to its table row by TaskID. A dragged task arrives in the
 * list as an ID and becomes a text line that carries the ID; lines moved within the list travel as
 * row numbers. User changes end in markModified, which enables Apply. Apply only closes the
 * dialog, after done has checked the input. Editing a task stores it at once, independently of
 * Apply.
 */
#include "corvane/admin/DlgAction.h"

#include "common/database/DMNexus.h"
#include "common/database/taskList.h"
#include "common/eventlog/pvLogThread.h"
#include "common/ui/dxBusy.h"
#include "common/ui/messageForm.h"
#include "common/ui/pvPrintStrings.h"
#include "corvane/admin/dbEditModel.h"
#include "corvane/admin/gridGroupModel.h"
#include "corvane/admin/tasks/taskEditors.h"
#include "corvane/automation/automationData.h"
#include "corvane/automation/pvTaskObject.h"
#include "platform/dialogservice.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QThread>
#include <QTreeView>
#include <QVBoxLayout>

namespace admin {

// Both formats carry a decimal number as Latin-1 text: a TaskID for a drag from the grid, a row
// number for a drag within the list.
const char* const TaskIdMimeType = "application/x-corvane-task-id";
const char* const TaskLineMimeType = "application/x-corvane-task-line";

namespace {

// The grid of available tasks: a drag carries the focused task's ID (a group row carries none).
class TTaskGrid : public QTreeView {
public:
    using QTreeView::QTreeView;
    // Called at the start of each drag; null starts none. The QDrag takes ownership of the result,
    // so each call must return a new object.
    std::function<QMimeData*()> DragData;

protected:
    void startDrag(Qt::DropActions) override {
        QMimeData* mime = DragData ? DragData() : nullptr;
        if (!mime)
            return;
        auto* drag = new QDrag(this);
        drag->setMimeData(mime);
        drag->exec(Qt::CopyAction);
    }
};

} // namespace

// ---- the list

TActionTaskList::TActionTaskList(QWidget* parent) : QListWidget(parent) {
    setAcceptDrops(true);
    setDragEnabled(true);
    setDropIndicatorShown(true);
    // Not InternalMove, because drops also come from the task grid; the event handlers below
    // decide what each drop does.
    setDragDropMode(QAbstractItemView::DragDrop);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

int TActionTaskList::lineWidth(const QString& line) const {
    return fontMetrics().horizontalAdvance(line);
}

// Measures all lines afresh, for use after the whole content was replaced. A widest line of 300
// pixels in a viewport of 200 gives 310; lines that all fit give 0.
void TActionTaskList::fitScrollWidth() {
    int widest = 0;
    for (int i = 0; i < count(); ++i)
        widest = std::max(widest, lineWidth(item(i)->text()));
    scrollWidth_ = widest > viewport()->width() ? widest + 10 : 0;
}

// A row out of range means the end, so the -1 of a drop on empty space appends. The scroll width
// can only grow here: the new line counts if it is wider than both the viewport and the width kept
// so far.
void TActionTaskList::insertLine(int row, const QString& line) {
    if (row < 0 || row > count())
        row = count();
    insertItem(row, line);
    const int w = lineWidth(line);
    if (w > viewport()->width() && w > scrollWidth_)
        scrollWidth_ = w + 10;
    emit linesChanged();
}

QStringList TActionTaskList::lines() const {
    QStringList out;
    for (int i = 0; i < count(); ++i)
        out << item(i)->text();
    return out;
}

// Unlike insertLine this emits no linesChanged, so loading a list does not count as an edit.
void TActionTaskList::setLines(const QStringList& lines) {
    clear();
    addItems(lines);
    fitScrollWidth();
}

void TActionTaskList::dragEnterEvent(QDragEnterEvent* event) {
    const QMimeData* m = event->mimeData();
    if (m->hasFormat(QString::fromLatin1(TaskIdMimeType)) ||
        m->hasFormat(QString::fromLatin1(TaskLineMimeType)))
        event->acceptProposedAction();
    else
        event->ignore();
}

// Accepts every position, so that a drop also works on the empty space below the last line;
// dragEnterEvent has already turned away other data.
void TActionTaskList::dragMoveEvent(QDragMoveEvent* event) {
    event->acceptProposedAction();
}

// A task ID inserts a new line before the line under the pointer, and a row number moves that
// line. The ID format is tested first.
void TActionTaskList::dropEvent(QDropEvent* event) {
    const QMimeData* m = event->mimeData();
    QListWidgetItem* target = itemAt(event->position().toPoint());
    const int targetRow = target ? row(target) : -1;
    if (m->hasFormat(QString::fromLatin1(TaskIdMimeType))) {
        bool ok = false;
        const int id = QString::fromLatin1(m->data(QString::fromLatin1(TaskIdMimeType))).toInt(&ok);
        // An unreadable number or a task that is not in the table gives an empty line, and then
        // nothing is inserted.
        const QString line = ok && LineOfTask ? LineOfTask(id) : QString();
        if (!line.isEmpty())
            insertLine(targetRow, line);
        event->acceptProposedAction();
        return;
    }
    if (m->hasFormat(QString::fromLatin1(TaskLineMimeType))) {
        const int from = QString::fromLatin1(m->data(QString::fromLatin1(TaskLineMimeType))).toInt();
        if (from >= 0 && from < count()) {
            QListWidgetItem* moved = takeItem(from);
            // The target row was found before the line was taken out. In A B C D, dragging A (0)
            // onto C (2) leaves B C D and inserts at 2, giving B C A D, while dragging D (3) onto
            // B (1) gives A D B C. So a line moved down lands after its target and one moved up
            // lands before it.
            const int to = targetRow < 0 ? count() : std::min(targetRow, count());
            // takeItem gave up the list's ownership of the item, and inserting it returns it.
            insertItem(to, moved);
            setCurrentItem(moved);
            emit linesChanged();
        }
        event->setDropAction(Qt::CopyAction); // the list moved the line itself
        event->accept();
        return;
    }
    event->ignore();
}

// Sends just the row number, from which dropEvent finds the line. The result of exec is not
// needed, as a drop on the list has already moved the line by then.
void TActionTaskList::startDrag(Qt::DropActions) {
    QListWidgetItem* selected = currentItem();
    if (!selected)
        return;
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(TaskLineMimeType), QByteArray::number(row(selected)));
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->exec(Qt::CopyAction);
}

// ---- the shared task edit

bool editTaskRow(database::TDMNexus& nexus, QWidget* owner, bool logDetails, TTaskRowEdit& result,
                 QString& error) {
    // Works on the current row of the shared tasks table, so the caller must have located the task
    // first. False means cancelled or not stored, and only the second case sets the error;
    // result.line is filled only on success.
    database::TDbTable& tasks = nexus.nxTblTasks;
    const int type = tasks.AsInteger(QStringLiteral("TaskType"));
    // The object is created for the row's type and then filled from the stored bytes; a row
    // without data keeps the new object's initial values.
    std::unique_ptr<automation::TpvTaskObject> task = automation::CreateTaskObject(type);
    const QByteArray data = tasks.AsBytes(QStringLiteral("Data"));
    if (!data.isEmpty()) {
        automation::TTaskStream stream(data);
        QString loadError;
        task->LoadFromStream(stream, loadError);
    }
    QString name = tasks.AsString(QStringLiteral("TaskName"));
    // The editor changes only the object and the local name. The table is not touched until the
    // user confirms, so cancelling needs no clean-up.
    if (!admintasks::fEditTask(type, *task, name, logDetails, owner))
        return false;
    result.taskID = tasks.AsInteger(QStringLiteral("TaskID"));
    // Taken after the edit, so that the stored TaskInfo describes the same state as the stored
    // Data.
    const QString info = task->GetValidityText();
    // The chain stops at the first step that fails, so Post runs only when every field was
    // accepted. A table already in edit state is used as it is, without a second Edit.
    const bool stored = (tasks.State() == database::TDataSetState::dsEdit || tasks.Edit()) &&
                        tasks.SetFieldValue(QStringLiteral("TaskName"), name) &&
                        tasks.SetFieldValue(QStringLiteral("TaskInfo"), info) &&
                        tasks.SetFieldValue(QStringLiteral("Data"), automation::TaskObjectData(*task)) &&
                        tasks.Post();
    if (!stored) {
        // Read before Cancel, which drops the unfinished edit and could replace the last error.
        error = tasks.LastError().text;
        tasks.Cancel();
        platform::ShowWarning(
            QStringLiteral("Unable to store task: ") + name + QStringLiteral(".\r\nError: ") + error, owner);
        return false;
    }
    result.line = database::TaskListLine(name, info, result.taskID);
    return true;
}

// Types 0 to 15 are passed on as they are; any other, such as -1 or 16, gets the name of
// ttUnknown.
QVariant TaskKindText(const QVariant& type) {
    const int kind = type.toInt();
    return automation::TaskTypeDisplayName(kind >= 0 && kind <= 15 ? kind : int(automation::ttUnknown));
}

// ---- the editor

TfrmActionEdit::TfrmActionEdit(database::TDMNexus& nexus, QWidget* owner) : QDialog(owner), nexus_(nexus) {
    setObjectName(QStringLiteral("frmActionEdit"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    resize(760, 460);

    auto* nameLabel = new QLabel(QStringLiteral("Action Name"));
    name_ = new QLineEdit;
    // Applies to SetActionName too, since it sets the same field: a longer name is cut to 30
    // characters.
    name_->setMaxLength(30);
    nameLabel->setBuddy(name_);

    gridPanel_ = new QWidget;
    auto* gridLayout = new QVBoxLayout(gridPanel_);
    gridLayout->addWidget(new QLabel(QStringLiteral("Available Tasks")));
    auto* grid = new TTaskGrid;
    grid->DragData = [this] { return focusedTaskDrag(); };
    grid_ = grid;
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setDragEnabled(true);
    grid_->setDragDropMode(QAbstractItemView::DragOnly);
    // The tasks by name, case-blind; grouped, the same order holds under each group.
    const auto s = [](const char* text) { return QString::fromLatin1(text); };
    tasksView_ = new TDbEditModel(&nexus_.DSTasks, s("TaskID"), {}, this);
    tasksView_->SetColumns({{s("TaskName"), s("Task Name")},
                            {s("TaskType"), s("Task Type")},
                            {s("TaskInfo"), s("Task Info")},
                            {s("RecEditDate"), s("Last Edited")},
                            {s("RecEditBy"), s("Edited By")}});
    tasksView_->SetDisplay(s("TaskType"), TaskKindText);
    // The sorted model reads from tasksView_ and the grouped model reads from the sorted one, so
    // the order set here carries through. The grid shows one of these two, as showGridRows
    // decides.
    sortedTasks_ = new QSortFilterProxyModel(this);
    sortedTasks_->setSourceModel(tasksView_);
    sortedTasks_->setSortCaseSensitivity(Qt::CaseInsensitive);
    sortedTasks_->setSortRole(Qt::EditRole);
    sortedTasks_->sort(tasksView_->columnOf(s("TaskName")));
    groupedTasks_ = new TGridGroupModel(sortedTasks_, this);
    showGridRows();
    AddGroupMenu(grid_, [this](int column) { GroupTasks(tasksView_->ShownField(column)); });
    gridLayout->addWidget(grid_);

    auto* listPanel = new QWidget;
    auto* listLayout = new QVBoxLayout(listPanel);
    listLayout->addWidget(new QLabel(QStringLiteral("Action Task List")));
    list_ = new TActionTaskList;
    list_->LineOfTask = [this](int id) { return lineOfTask(id); };
    listLayout->addWidget(list_);

    auto* splitter = new QSplitter(Qt::Horizontal);
    splitter->addWidget(gridPanel_);
    splitter->addWidget(listPanel);

    buttonPanel_ = new QWidget;
    auto* buttons = new QVBoxLayout(buttonPanel_);
    apply_ = new QPushButton(QStringLiteral("&Apply"));
    cancel_ = new QPushButton(QStringLiteral("&Cancel"));
    validate_ = new QPushButton(QStringLiteral("&Validate"));
    // Apply waits for the first change and Validate for a list with lines; markModified and
    // updateCommands enable them.
    apply_->setEnabled(false);
    validate_->setEnabled(false);
    buttons->addWidget(apply_);
    buttons->addWidget(cancel_);
    buttons->addWidget(validate_);
    buttons->addStretch(1);

    auto* middle = new QHBoxLayout;
    middle->addWidget(splitter, 1);
    middle->addWidget(buttonPanel_);
    auto* top = new QHBoxLayout;
    top->addWidget(nameLabel);
    top->addWidget(name_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(middle, 1);
    layout->addWidget(
        new QLabel(QStringLiteral("Drag Available Tasks to the Task List to Add a Task, drag items "
                                  "within the Task List to re-order them")));

    listMenu_ = new QMenu(list_);
    deleteItem_ = listMenu_->addAction(QStringLiteral("Delete Item from List"));
    print_ = listMenu_->addAction(QStringLiteral("Print List to Default Printer"));
    copy_ = listMenu_->addAction(QStringLiteral("Copy List to Clipboard"));
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // Refreshed just before the menu opens, because a change of the list's current line is not
        // connected to updateCommands and the printer's availability can change at any time.
        updateCommands();
        listMenu_->popup(list_->viewport()->mapToGlobal(pos));
    });
    gridMenu_ = new QMenu(grid_);
    createTask_ = gridMenu_->addAction(QStringLiteral("Create New Task"));
    editTask_ = gridMenu_->addAction(QStringLiteral("Edit Selected Task"));
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        updateCommands();
        gridMenu_->popup(grid_->viewport()->mapToGlobal(pos));
    });

    // Both accept and reject end in done, which is where the input is checked.
    connect(apply_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(validate_, &QPushButton::clicked, this, &TfrmActionEdit::Validate);
    connect(name_, &QLineEdit::textChanged, this, &TfrmActionEdit::markModified);
    connect(list_, &TActionTaskList::linesChanged, this, &TfrmActionEdit::markModified);
    connect(list_, &QListWidget::itemDoubleClicked, this, &TfrmActionEdit::RefreshLine);
    connect(deleteItem_, &QAction::triggered, this, &TfrmActionEdit::DeleteSelectedItem);
    connect(print_, &QAction::triggered, this, &TfrmActionEdit::PrintList);
    connect(copy_, &QAction::triggered, this, &TfrmActionEdit::CopyList);
    connect(createTask_, &QAction::triggered, this, &TfrmActionEdit::CreateNewTask);
    connect(editTask_, &QAction::triggered, this, &TfrmActionEdit::EditSelectedTask);
    // Uses the clicked index and not the focus. locateGridTask must move the table to that row
    // first, because editTaskRow edits whatever row the table is on.
    connect(grid_, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        if (nexus_.nxTblTasks.IsEmpty()) {
            platform::ShowInformation(
                QStringLiteral("There are no Tasks to edit.\r\nUse the [Add Task] button to add a new Task."),
                this);
            return;
        }
        // A group row holds no task: nothing to edit.
        if (!TGridGroupModel::IsGroupRow(index) && locateGridTask(index))
            editTaskRow();
    });
    updateCommands();
}

// Switches the view between the flat sorted model and the grouped one, and sets the columns up
// again afterwards.
void TfrmActionEdit::showGridRows() {
    const bool grouped = groupedTasks_->GroupColumn() >= 0;
    // A new model comes with a new selection model: the old one (and its handler) goes.
    QItemSelectionModel* oldSelection = grid_->selectionModel();
    grid_->setModel(grouped ? static_cast<QAbstractItemModel*>(groupedTasks_) : sortedTasks_);
    // setModel with the model already shown keeps its selection model, so the old one is deleted
    // only if it was really replaced. On the first call there is none.
    if (oldSelection && oldSelection != grid_->selectionModel())
        oldSelection->deleteLater();
    grid_->setRootIsDecorated(grouped);
    ShowColumns(grid_, *tasksView_);
    if (grouped)
        ShowGroupRows(grid_, groupedTasks_);
    connect(grid_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TfrmActionEdit::updateCommands);
}

// An empty field name ends the grouping. The focused task is remembered by ID, since an index
// belongs to one model and may not survive the switch.
void TfrmActionEdit::GroupTasks(const QString& field) {
    const QVariant focused = gridTaskID(grid_->currentIndex());
    groupedTasks_->SetGroupColumn(field.isEmpty() ? -1 : tasksView_->columnOf(field));
    showGridRows();
    const QModelIndex again = gridIndexOf(focused);
    if (again.isValid())
        grid_->setCurrentIndex(again);
    updateCommands();
}

bool TfrmActionEdit::focusedGroupRow() const {
    return TGridGroupModel::IsGroupRow(grid_->currentIndex());
}

// Null for no row and for a group row; callers take that as no task.
QVariant TfrmActionEdit::gridTaskID(const QModelIndex& index) const {
    if (!index.isValid() || TGridGroupModel::IsGroupRow(index))
        return {};
    // The grid's models keep the source's columns: the row's TaskID is in its own column.
    return index.siblingAtColumn(tasksView_->columnOf(QStringLiteral("TaskID"))).data(Qt::EditRole);
}

// Searches the sorted model, where the tasks are plain rows, and maps the hit to the grouped model
// when the grid shows that one, since the view accepts only indexes of its own model. Invalid when
// the task is not found.
QModelIndex TfrmActionEdit::gridIndexOf(const QVariant& taskID) const {
    if (taskID.isNull())
        return {};
    const int idColumn = tasksView_->columnOf(QStringLiteral("TaskID"));
    const int nameColumn = tasksView_->columnOf(QStringLiteral("TaskName"));
    for (int row = 0; row < sortedTasks_->rowCount(); ++row)
        if (sortedTasks_->index(row, idColumn).data(Qt::EditRole) == taskID) {
            const QModelIndex at = sortedTasks_->index(row, nameColumn);
            return grid_->model() == groupedTasks_ ? groupedTasks_->mapFromSource(at) : at;
        }
    return {};
}

// The new object passes to the caller; TTaskGrid hands it on to its QDrag.
QMimeData* TfrmActionEdit::focusedTaskDrag() const {
    const QVariant id = gridTaskID(grid_->currentIndex());
    if (id.isNull())
        return nullptr;
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(TaskIdMimeType), id.toString().toLatin1());
    return mime;
}

void TfrmActionEdit::SetActionName(const QString& name) {
    name_->setText(name);
}

QString TfrmActionEdit::ActionName() const {
    return name_->text();
}

void TfrmActionEdit::SetTaskLines(const QStringList& lines) {
    list_->setLines(lines);
    // Needed because setLines sends no signal that would refresh the commands.
    updateCommands();
}

// loading_ holds until the first show, so filling in the name and the lines before that leaves
// Apply disabled.
void TfrmActionEdit::markModified() {
    if (!loading_)
        apply_->setEnabled(true);
    updateCommands();
}

void TfrmActionEdit::updateCommands() {
    const bool hasLines = list_->count() > 0;
    validate_->setEnabled(hasLines);
    deleteItem_->setEnabled(list_->currentItem() != nullptr);
    print_->setEnabled(hasLines && ui::fPrinterAvailable());
    copy_->setEnabled(hasLines);
    // Without any focused row the command may stay enabled; EditSelectedTask then finds no TaskID
    // and does nothing.
    editTask_->setEnabled(!focusedGroupRow());
}

// Empty when the table gives no name for the ID; dropEvent and RefreshLine treat that as task not
// found.
QString TfrmActionEdit::lineOfTask(int taskID) const {
    const database::TDbTable& tasks = nexus_.nxTblTasks;
    const QString idField = QStringLiteral("TaskID");
    const QVariant name = tasks.Lookup(idField, taskID, QStringLiteral("TaskName"));
    if (name.isNull())
        return QString();
    return database::TaskListLine(
        name.toString(), tasks.Lookup(idField, taskID, QStringLiteral("TaskInfo")).toString(), taskID);
}

// Moves the shared tasks table to the task of this grid row. Callers must see true before they
// edit, otherwise the table could be on another row.
bool TfrmActionEdit::locateGridTask(const QModelIndex& index) {
    const QVariant id = gridTaskID(index);
    return !id.isNull() && nexus_.nxTblTasks.Locate(QStringLiteral("TaskID"), id);
}

void TfrmActionEdit::DeleteSelectedItem() {
    QListWidgetItem* selected = list_->currentItem();
    if (!selected)
        return;
    if (platform::MessageDlg(QStringLiteral("Are you sure you want to delete the item?"),
                             platform::MsgDlgType::mtConfirmation, platform::mbYesNo) != platform::mrYes)
        return;
    // takeItem only detaches the item, so it must be deleted here. It emits no linesChanged
    // either, hence the direct call of markModified.
    delete list_->takeItem(list_->row(selected));
    markModified();
}

// Rebuilds the line from the tasks table by the ID in its text, which picks up a name or info that
// changed since the line was made.
void TfrmActionEdit::RefreshLine(QListWidgetItem* item) {
    if (!item)
        return;
    const QString text = item->text();
    int id = 0;
    const QString line = database::TaskLineID(text, id) ? lineOfTask(id) : QString();
    if (line.isEmpty()) {
        // The warning shows what follows the last equals sign, so a line ending in "=12" reports
        // 12; a line without the sign reports no ID.
        const int at = text.lastIndexOf(QLatin1Char('='));
        platform::ShowWarning(QStringLiteral("Item not found in Tasks table.\r\nTask ID: ") +
                                  (at >= 0 ? text.mid(at + 1) : QString()),
                              this);
        return;
    }
    // An unchanged line is left alone, so that a double click does not enable Apply for nothing.
    if (line != text) {
        item->setText(line);
        markModified();
    }
}

void TfrmActionEdit::CreateNewTask() {
    admintasks::fAddTask(false, this);
}

void TfrmActionEdit::EditSelectedTask() {
    if (locateGridTask(grid_->currentIndex()))
        editTaskRow();
}

// Edits the table's current task, then carries its new line into the stored action lists and into
// the list shown here. The caller must have located the task.
void TfrmActionEdit::editTaskRow() {
    TTaskRowEdit edit;
    QString error;
    // The qualified name is needed because this method hides the free function of the same name.
    if (!admin::editTaskRow(nexus_, this, false, edit, error))
        return;
    // The stored row may have rebuilt the grid's rows: the edited task stays focused.
    const QModelIndex edited = gridIndexOf(edit.taskID);
    if (edited.isValid())
        grid_->setCurrentIndex(edited);
    int count = 0;
    ui::TfrmdxBusy busy(this);
    busy.SetMessage(QStringLiteral("Database"), QStringLiteral("... Updating Action Lists ..."));
    busy.show();
    // The busy window is painted only while events are processed, and the update that follows
    // keeps the event loop from running.
    QCoreApplication::processEvents();
    // count receives the number of list items updated; the log line, the closing message and the
    // refresh below all depend on it.
    if (!automation::pUpdateTaskInActions(nexus_, edit.taskID, edit.line, count, error))
        platform::ShowWarning(QStringLiteral("Unable to update the action lists.\r\nError: ") + error, this);
    if (nexus_.LogThread)
        nexus_.LogThread->PushLine(
            QStringLiteral("[%1] %2").arg(objectName(), automation::TaskEditUpdateText(count)));
    if (count == 0)
        busy.SetMessage(QStringLiteral("Database"), QStringLiteral("This Task is not used in any Actions."));
    else
        busy.SetMessage(QStringLiteral("Database Updated"),
                        QString::number(count) + QStringLiteral(" Action List Items Updated."));
    // Paints the closing message before the sleep, which blocks this thread and keeps the text
    // readable for 1.5 seconds.
    QCoreApplication::processEvents();
    QThread::msleep(1500);
    if (count > 0) {
        // The list on screen is a separate copy of the lines, so those with this TaskID are
        // replaced here as well. Only lines whose text differs count as a change.
        bool changed = false;
        for (int i = 0; i < list_->count(); ++i) {
            QListWidgetItem* it = list_->item(i);
            int id = 0;
            if (database::TaskLineID(it->text(), id) && id == edit.taskID && it->text() != edit.line) {
                it->setText(edit.line);
                changed = true;
            }
        }
        if (changed)
            markModified();
    }
}

void TfrmActionEdit::Validate() {
    // A persistent index follows its row while the model changes and becomes invalid if the row
    // goes, so the focus is restored only to a row that still exists.
    const QPersistentModelIndex keep(grid_->currentIndex());
    admintasks::pCheckMissingTasks(list_->lines(), QString(), this);
    if (keep.isValid())
        grid_->setCurrentIndex(keep);
}

void TfrmActionEdit::PrintList() {
    const int pages =
        ui::printStringsStandard(list_->lines(), font(), QStringLiteral("Tasks in Action: ") + name_->text());
    platform::ShowInformation(windowTitle() + QStringLiteral(": %1 pages printed").arg(pages), this);
}

void TfrmActionEdit::CopyList() {
    ui::pCopyStringsToClipboard(list_->lines());
}

// Every way of closing the dialog through accept or reject passes here, but only accepting is
// checked. Returning without calling the base version keeps the dialog open with its content, and
// a missing name is reported before an empty list.
void TfrmActionEdit::done(int result) {
    if (result == QDialog::Accepted) {
        if (name_->text().isEmpty()) {
            platform::ShowWarning(QStringLiteral("You must enter an Action Name."), this);
            name_->setFocus();
            return;
        }
        if (list_->count() == 0) {
            platform::ShowWarning(
                QStringLiteral("You must have at least one (1) Task in the Action Task List"), this);
            return;
        }
    }
    QDialog::done(result);
}

// Centring and the end of loading happen on the first show only; later shows keep the place the
// user gave the window.
void TfrmActionEdit::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (loading_) {
        if (parentWidget())
            ui::CenterOverForm(parentWidget(), this);
        loading_ = false;
    }
}

// Delete removes a line only while the list has the focus; other keys go on to QDialog, which
// handles Enter and Escape.
void TfrmActionEdit::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Delete && list_->hasFocus()) {
        DeleteSelectedItem();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Keeps the grid from taking the whole splitter: in a dialog 760 wide with a button panel of 100
// it may be at most 760 - 100 - 54 = 606 wide. The floor of 0 is there because Qt allows no
// negative maximum.
void TfrmActionEdit::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    gridPanel_->setMaximumWidth(std::max(0, width() - buttonPanel_->width() - 4 - 50));
}

} // namespace admin
