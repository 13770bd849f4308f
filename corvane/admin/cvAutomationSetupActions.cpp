// The Actions page of the automation setup window: the focused action's task list, adding,
// editing and deleting actions in the action editor, their validation and printing.

#include "common/database/DMNexus.h"
#include "common/database/taskList.h"
#include "common/eventlog/pvAppEventLog.h"
#include "common/ui/pvPrintStrings.h"
#include "corvane/admin/DlgAction.h"
#include "corvane/admin/cvAutomationSetup.h"
#include "corvane/admin/gridGroupModel.h"
#include "corvane/admin/tasks/taskEditors.h"
#include "platform/dialogservice.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace admin {

// Needs the Actions page built beforehand: the detail panel with a QVBoxLayout (the cast below is
// unchecked), the three buttons, which are found by their exact captions including the ampersand,
// and the grid. A changed caption there must be changed here too.
void TfrmAutomationSetup::buildActionPane() {
    QWidget* pane = detailPanel(pgActions);
    auto* layout = static_cast<QVBoxLayout*>(pane->layout());
    layout->addWidget(new QLabel(QStringLiteral("Selected Action Task List")));
    actionList_ = new TActionTaskList;
    // Drag and drop stays off because pEditSelectedAction, ValidateAction and PrintActionTaskList
    // take their lines from this list, not from the table. A line dropped here would pass for one
    // of the stored action's.
    actionList_->setAcceptDrops(false);
    actionList_->setDragEnabled(false);
    layout->addWidget(actionList_);
    actionMenu_ = new QMenu(actionList_);
    validateList_ = actionMenu_->addAction(QStringLiteral("Validate Action Task List"));
    actionMenu_->addSeparator();
    printList_ = actionMenu_->addAction(QStringLiteral("Print Task List to Default Printer"));
    actionList_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(actionList_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // Worked out afresh at every opening, since the lines change with the focused action and a
        // printer may come or go while the window is open.
        validateList_->setEnabled(actionList_->count() > 0);
        printList_->setEnabled(actionList_->count() > 0 && ui::fPrinterAvailable());
        actionMenu_->popup(actionList_->viewport()->mapToGlobal(pos));
    });
    // The menu checks the lines alone, while the button below also passes the action's name as the
    // top text.
    connect(validateList_, &QAction::triggered, this, [this] { ValidateAction(false); });
    connect(printList_, &QAction::triggered, this, &TfrmAutomationSetup::PrintActionTaskList);
    connect(actionList_, &QListWidget::itemDoubleClicked, this, &TfrmAutomationSetup::pEditSelectedAction);

    connect(button(QStringLiteral("&Add Action")), &QPushButton::clicked, this,
            &TfrmAutomationSetup::AddAction);
    connect(button(QStringLiteral("&Delete Action")), &QPushButton::clicked, this,
            &TfrmAutomationSetup::DeleteAction);
    connect(button(QStringLiteral("&Validate Action")), &QPushButton::clicked, this,
            [this] { ValidateAction(true); });
    connect(grid(pgActions), &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        if (!index.isValid() || !nexus_)
            return;
        if (nexus_->nxTblActions.IsEmpty()) {
            platform::ShowInformation(
                QStringLiteral(
                    "There are no Actions to edit.\r\nUse the [Add Action] button to add a new Action."),
                this);
            return;
        }
        // A group row stands for several actions and has no record of its own to open in the
        // editor.
        if (TGridGroupModel::IsGroupRow(index)) {
            platform::ShowInformation(QStringLiteral("You must select a record to edit."), this);
            return;
        }
        pEditSelectedAction();
    });
}

void TfrmAutomationSetup::showFocusedAction() {
    if (!actionList_ || !nexus_)
        return;
    database::TDbTable& actions = nexus_->nxTblActions;
    // The state is tested first so that outside browse mode locateRow is not called and the
    // table's cursor stays where it is.
    if (actions.State() != database::TDataSetState::dsBrowse ||
        !locateRow(pgActions, QStringLiteral("ActionID"))) {
        // Without a located row the list is cleared only when the table has no records, as after
        // deleting the last action. Otherwise it keeps the lines it already shows.
        if (actions.IsEmpty())
            actionList_->setLines({});
        return;
    }
    actionList_->setLines(database::taskListFromData(actions.AsBytes(QStringLiteral("Data"))));
}

void TfrmAutomationSetup::AddAction() {
    if (!nexus_)
        return;
    // An action is a list of tasks, so the editor is not opened while there are none to choose
    // from.
    if (nexus_->nxTblTasks.IsEmpty()) {
        platform::ShowInformation(
            QStringLiteral("There are no Tasks in the database.\r\nYou must create at least one "
                           "Task before creating an Action.\r\nSelect the \"Tasks\" tab and "
                           "create at least one Task."),
            this);
        return;
    }
    TfrmActionEdit editor(*nexus_, this);
    editor.setWindowTitle(QStringLiteral("Add Action"));
    if (editor.exec() == QDialog::Accepted) {
        database::TDbTable& actions = nexus_->nxTblActions;
        // The chain stops at the first step that fails, so Post is reached only with both the name
        // and the task list set.
        const bool stored =
            actions.Insert() && actions.SetFieldValue(QStringLiteral("ActionName"), editor.ActionName()) &&
            actions.SetFieldValue(QStringLiteral("Data"), database::taskListToData(editor.TaskLines())) &&
            actions.Post();
        if (!stored) {
            // Copied before Cancel, so the message and the key test below work on the error of the
            // failed step.
            const database::TDbError e = actions.LastError();
            actions.Cancel();
            // A key violation is taken as a name already in use: it gets its own message and is
            // not written to the log, unlike other errors.
            if (e.isKeyViolation()) {
                platform::ShowWarning(QStringLiteral("The Action Name must be unique, operation canceled."),
                                      this);
            } else {
                pLogSetupMsg(QStringLiteral("Error: ") + e.text, eventlog::llNormal);
                platform::ShowWarning(QStringLiteral("Error adding action: ") + e.text, this);
            }
        } else {
            nexus_->nxTblActionsSearch.Refresh();
        }
    }
    // Also runs after a cancelled editor or a failed insert, bringing the table back to the grid's
    // focused row and reloading its lines.
    showFocusedAction();
    pUpdateButtonStates();
}

void TfrmAutomationSetup::pEditSelectedAction() {
    if (!nexus_ || !locateRow(pgActions, QStringLiteral("ActionID")))
        return;
    database::TDbTable& actions = nexus_->nxTblActions;
    const QString name = actions.AsString(QStringLiteral("ActionName"));
    TfrmActionEdit editor(*nexus_, this);
    // The editor starts from the pane's lines, so showFocusedAction must already have loaded those
    // of the focused row.
    editor.SetTaskLines(actionList_->lines());
    editor.SetActionName(name);
    editor.setWindowTitle(QStringLiteral("Action Edit: ") + name);
    if (editor.exec() != QDialog::Accepted)
        return;
    // The editor may have moved the cursor (task edits refresh the tables): back to the action.
    locateRow(pgActions, QStringLiteral("ActionID"));
    // A table already in edit mode is used as it is; otherwise Edit must succeed before the fields
    // are set. As in AddAction, a failing step skips the rest, and the error text is taken before
    // Cancel.
    const bool stored =
        (actions.State() == database::TDataSetState::dsEdit || actions.Edit()) &&
        actions.SetFieldValue(QStringLiteral("ActionName"), editor.ActionName()) &&
        actions.SetFieldValue(QStringLiteral("Data"), database::taskListToData(editor.TaskLines())) &&
        actions.Post();
    if (!stored) {
        const QString text = actions.LastError().text;
        actions.Cancel();
        pLogSetupMsg(QStringLiteral("Error: ") + text, eventlog::llNormal);
        platform::ShowWarning(QStringLiteral("Error: ") + text, this);
    } else {
        nexus_->nxTblActionsSearch.Refresh();
    }
    showFocusedAction();
}

void TfrmAutomationSetup::DeleteAction() {
    if (!nexus_ || !locateRow(pgActions, QStringLiteral("ActionID")))
        return;
    database::TDbTable& actions = nexus_->nxTblActions;
    // Read before the deletion, because both log messages need the name and the record is gone
    // once Delete succeeds.
    const QString name = actions.AsString(QStringLiteral("ActionName"));
    if (actions.Delete()) {
        // A deletion is logged at debug level only, a failure at the normal level. The database's
        // error text goes to the log, while the warning shows just the name.
        pLogSetupMsg(QStringLiteral("Deleted action record: ") + name, eventlog::llDebug);
        nexus_->nxTblActionsSearch.Refresh();
    } else {
        pLogSetupMsg(QStringLiteral("Unable to delete action record: ") + name + QStringLiteral(".") +
                         QStringLiteral(" Error: ") + actions.LastError().text,
                     eventlog::llNormal);
        platform::ShowWarning(QStringLiteral("Unable to delete action record: ") + name + QStringLiteral("."),
                              this);
    }
    // The focused row may now be another action, or the table may be empty, so the pane and the
    // buttons are brought up to date whether or not the deletion worked.
    showFocusedAction();
    pUpdateButtonStates();
}

// The top text stays empty when no name is wanted or no row can be located; the lines in the pane
// are checked either way.
void TfrmAutomationSetup::ValidateAction(bool withName) {
    QString top;
    if (withName && nexus_ && locateRow(pgActions, QStringLiteral("ActionID")))
        top = nexus_->nxTblActions.AsString(QStringLiteral("ActionName"));
    admintasks::pCheckMissingTasks(actionList_->lines(), top, this);
}

void TfrmAutomationSetup::PrintActionTaskList() {
    if (!nexus_ || !locateRow(pgActions, QStringLiteral("ActionID")))
        return;
    const QString name = nexus_->nxTblActions.AsString(QStringLiteral("ActionName"));
    // The lines come from the pane and only the heading's name from the table. The returned page
    // count goes into the closing message, so 3 gives the window title followed by ": 3 pages
    // printed".
    const int pages =
        ui::printStringsStandard(actionList_->lines(), font(), QStringLiteral("Tasks in Action: ") + name);
    platform::ShowInformation(windowTitle() + QStringLiteral(": %1 pages printed").arg(pages), this);
}

} // namespace admin
