// The External Resources page of the automation setup window: the devices, their maps with the
// relay inputs' actions, their lock-outs, and printing the map.

#include "common/database/DMNexus.h"
#include "common/eventlog/pvAppEventLog.h"
#include "common/ui/genItemList.h"
#include "common/ui/messageForm.h"
#include "common/ui/pvPrintStrings.h"
#include "common/ui/waitCursor.h"
#include "corvane/admin/cvAutomationSetup.h"
#include "corvane/admin/frmAddResource.h"
#include "corvane/admin/frmAssignAction.h"
#include "corvane/admin/frmSwLockOut.h"
#include "corvane/automation/automationData.h"
#include "corvane/automation/deviceMap.h"
#include "corvane/automation/pvSwitchers.h"
#include "platform/dialogservice.h"

#include <QAction>
#include <QGroupBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace admin {

namespace {

// Keeps a tree widget and the Data field of a device record in step: the stored map becomes tree
// rows, is changed there by renaming, by assigning or clearing an action or by a reset, and goes
// back whole through saveDeviceMap. While it is on show the tree's items hold the map, so printing
// and the lock-out labels read the tree and not the record. The commands that read or change an
// existing record first use locateRow to make the grid's row the table's current one. Code that
// fills or changes rows itself raises loadingMap_, because the itemChanged handler would otherwise
// save after each small step.
constexpr int IdRole = Qt::UserRole;
// On a relay input row a state of 1 goes with an assigned action, whose ID is then under IdRole;
// clearing the action sets the state to 0 and the ID to -1.
constexpr int StateRole = Qt::UserRole + 1;

// The values index deviceItems_, so their order must stay that of the captions in buildDevicePane.
// An entry added to one list only would shift the commands after it onto the wrong captions.
enum DeviceMenu {
    dmExpand = 0,
    dmCollapse,
    dmAssign,
    dmClear,
    dmLockOuts,
    dmReset,
    dmPrint,
};

// Adds the rows and, by recursion, their nested rows. Depth 0 holds the port groups, depth 1 the
// ports and depth 2 the action under a relay input. A null parent puts the rows at the top of the
// tree. Setting text, data or flags on an attached item emits itemChanged, so callers raise
// loadingMap_ around the call.
void addItems(QTreeWidgetItem* parent, QTreeWidget* tree, const std::vector<automation::TDeviceMapRow>& rows,
              int depth) {
    for (const automation::TDeviceMapRow& row : rows) {
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
        item->setText(0, row.Label);
        item->setData(0, IdRole, row.ID);
        item->setData(0, StateRole, row.State);
        if (depth == 1)
            item->setFlags(item->flags() | Qt::ItemIsEditable); // port rows are renamed in place
        addItems(item, tree, row.Rows, depth + 1);
    }
}

// The reverse of addItems for one item and all below it. Label, ID and State are what the items
// carry besides their nesting, so a further field of a row would be lost on the next save unless
// both functions handled it. An item with no data under a role yields 0.
automation::TDeviceMapRow rowOf(const QTreeWidgetItem* item) {
    automation::TDeviceMapRow row;
    row.Label = item->text(0);
    row.ID = item->data(0, IdRole).toInt();
    row.State = item->data(0, StateRole).toInt();
    for (int i = 0; i < item->childCount(); ++i)
        row.Rows.push_back(rowOf(item->child(i)));
    return row;
}

// Rebuilds the complete map from what the tree shows now, including a rename that was just typed.
// An empty tree gives a map without rows.
automation::TDeviceMap mapOf(const QTreeWidget* tree) {
    automation::TDeviceMap map;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        map.Rows.push_back(rowOf(tree->topLevelItem(i)));
    return map;
}

// True for a port row of the relay inputs group only: the item must have a parent but no
// grandparent, which rules out group rows and the action rows under a port. The group is known by
// its label, so the label given in fBuildDeviceMap has to stay equal to RelayInputsGroup. Null
// gives false, which lets callers pass a row they have not checked.
bool isRelayInputRow(const QTreeWidgetItem* item) {
    return item && item->parent() && !item->parent()->parent() &&
           item->parent()->text(0) == QLatin1String(automation::RelayInputsGroup);
}

// The type must lie from 0 up to but not including swtUnknown, so the -1 that focusedDeviceType
// gives without a database counts as having no relay inputs.
bool hasRelayInputs(int type) {
    automation::TSwitcherCaps caps;
    automation::GetSwitcherCaps(type, caps);
    return type >= 0 && type < automation::swtUnknown && caps.TTLInputs > 0;
}

} // namespace

// Makes a fresh map for a switcher from its port counts, with no actions assigned. Earlier rows
// are dropped first, so a map can be passed in again, and the result is true in every case.
bool fBuildDeviceMap(automation::TDeviceMap& map, const automation::TSwitcherCaps& caps) {
    map.Rows.clear();
    // The order of this table is the order of the groups in the tree, in the stored map and on the
    // printed page.
    const struct {
        const char* group;
        const char* prefix;
        int count;
    } kinds[] = {
        {"Analog Inputs", "Input ", caps.AnalogInputs},
        {"Analog Outputs", "Output ", caps.AnalogOutputs},
        {"Relay Inputs", "Relay In ", caps.TTLInputs},
        {"Relay Outputs", "Relay Out ", caps.TTLOutputs},
        {"Digital Audio Inputs", "Digital Input ", caps.DigitalInputs},
        {"Digital Audio Outputs", "Digital Output ", caps.DigitalOutputs},
    };
    for (const auto& k : kinds) {
        // A kind the switcher does not have gets no group at all, rather than an empty one.
        if (k.count <= 0)
            continue;
        automation::TDeviceMapRow group;
        group.Label = QString::fromLatin1(k.group);
        // Ports are numbered from 1. With TTLInputs at 2 the group gets "Relay In 1 - " and "Relay
        // In 2 - "; the trailing dash leaves room for the user's own label behind it.
        for (int n = 1; n <= k.count; ++n) {
            automation::TDeviceMapRow port;
            port.Label = QString::fromLatin1(k.prefix) + QString::number(n) + QStringLiteral(" - ");
            group.Rows.push_back(port);
        }
        map.Rows.push_back(std::move(group));
    }
    return true;
}

// Builds the tree, its pop-up menu and the view buttons, and connects them. It needs the page's
// panel and buttons to exist already, and it has to run before showFocusedDevice or
// updateDeviceMenu, which use deviceMap_ and deviceItems_ without a check.
void TfrmAutomationSetup::buildDevicePane() {
    QWidget* pane = detailPanel(pgExtResources);
    auto* layout = static_cast<QVBoxLayout*>(pane->layout());
    deviceMap_ = new QTreeWidget;
    deviceMap_->setObjectName(QStringLiteral("Selected Resource Info"));
    deviceMap_->setColumnCount(1);
    deviceMap_->setHeaderLabel(QStringLiteral("Undefined"));
    // These triggers apply to the whole tree, but only the port rows carry the editable flag from
    // addItems, so groups and actions cannot be renamed.
    deviceMap_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    layout->addWidget(deviceMap_);

    deviceMenu_ = new QMenu(deviceMap_);
    const char* captions[] = {"Expand All Nodes",
                              "Collapse All Nodes",
                              "Assign Action to Relay Input",
                              "Clear Action from Relay Input",
                              "Input Relay Lock-Out Values",
                              "Reset Switcher Mapping",
                              "Print Resource Info to Default Printer"};
    // Separators are added to the menu but not to deviceItems_, so the list keeps the indexes 0 to
    // 6 of DeviceMenu. The separators follow the collapse, clear, lock-out and reset items.
    for (int i = 0; i < 7; ++i) {
        deviceItems_ << deviceMenu_->addAction(QString::fromLatin1(captions[i]));
        if (i == 1 || i == 3 || i == 4 || i == 5)
            deviceMenu_->addSeparator();
    }
    connect(deviceItems_[dmExpand], &QAction::triggered, deviceMap_, &QTreeWidget::expandAll);
    connect(deviceItems_[dmCollapse], &QAction::triggered, deviceMap_, &QTreeWidget::collapseAll);
    // The lambda drops the checked argument of triggered and passes no row, so the command falls
    // back on menuRow_, the row the menu was opened over.
    connect(deviceItems_[dmAssign], &QAction::triggered, this, [this] { AssignRelayAction(); });
    connect(deviceItems_[dmClear], &QAction::triggered, this, [this] { ClearRelayAction(); });
    connect(deviceItems_[dmLockOuts], &QAction::triggered, this, &TfrmAutomationSetup::EditLockOuts);
    connect(deviceItems_[dmReset], &QAction::triggered, this, &TfrmAutomationSetup::ResetSwitcherMapping);
    connect(deviceItems_[dmPrint], &QAction::triggered, this, &TfrmAutomationSetup::PrintResourceInfo);
    deviceMap_->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu is brought up to date before it opens, because its captions and enabled items
    // depend on the row under the mouse. The position is in viewport coordinates, hence the
    // mapping through the viewport and not the tree.
    connect(deviceMap_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        updateDeviceMenu(deviceMap_->itemAt(pos));
        deviceMenu_->popup(deviceMap_->viewport()->mapToGlobal(pos));
    });
    // A rename typed by the user arrives here and is stored at once. The same signal comes from
    // changes made by code, and loadingMap_ keeps those from saving a map that is only half built.
    connect(deviceMap_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem*, int) {
        if (!loadingMap_)
            saveDeviceMap();
    });
    updateDeviceMenu(nullptr);

    // The Resource View group beside the page's buttons.
    QPushButton* add = button(QStringLiteral("&Add Resource"));
    auto* column = static_cast<QVBoxLayout*>(add->parentWidget()->layout());
    auto* view = new QGroupBox(QStringLiteral(" Resource View "));
    auto* viewLayout = new QVBoxLayout(view);
    auto* collapse = new QPushButton(QStringLiteral("&Collapse"));
    collapse->setToolTip(QStringLiteral("Collapse Resource Info"));
    auto* expand = new QPushButton(QStringLiteral("E&xpand"));
    expand->setToolTip(QStringLiteral("Expand Resource Info"));
    viewLayout->addWidget(collapse);
    viewLayout->addWidget(expand);
    // The group goes in front of the column's last entry, whatever that is: with four entries it
    // is inserted at index 3 and the last one moves to 4.
    column->insertWidget(column->count() - 1, view);
    connect(collapse, &QPushButton::clicked, deviceMap_, &QTreeWidget::collapseAll);
    connect(expand, &QPushButton::clicked, deviceMap_, &QTreeWidget::expandAll);

    connect(add, &QPushButton::clicked, this, &TfrmAutomationSetup::AddResource);
    connect(button(QStringLiteral("&Delete Resource")), &QPushButton::clicked, this,
            &TfrmAutomationSetup::DeleteResource);
    connect(button(QStringLiteral("&Resouce Usage")), &QPushButton::clicked, this,
            &TfrmAutomationSetup::ResourceUsage);
}

QAction* TfrmAutomationSetup::deviceMenuItem(int index) const {
    return deviceItems_.value(index);
}

// Reads the table's current record, not the grid's row, so the answer is only right for the chosen
// device once locateRow has moved the table there.
int TfrmAutomationSetup::focusedDeviceType() const {
    return nexus_ ? nexus_->nxTblExtDevices.AsInteger(QStringLiteral("DeviceType")) : -1;
}

// Empties the pane and fills it again from the current grid row. Whenever there is no database, no
// row, no data or an unreadable map, the tree stays empty under the header "Undefined".
void TfrmAutomationSetup::showFocusedDevice() {
    loadingMap_ = true;
    deviceMap_->clear();
    deviceMap_->setHeaderLabel(QStringLiteral("Undefined"));
    database::TDbTable* devices = nexus_ ? &nexus_->nxTblExtDevices : nullptr;
    // The map is loaded only while the table is browsing; during an edit or insert the locate is
    // not even tried, so the table's position is left alone.
    if (devices && devices->State() == database::TDataSetState::dsBrowse &&
        locateRow(pgExtResources, QStringLiteral("DeviceID"))) {
        const QByteArray data = devices->AsBytes(QStringLiteral("Data"));
        automation::TDeviceMap map;
        QString error;
        // An empty Data field is not an error: it skips the reading, leaves the error text empty
        // and so logs nothing. A map that fails to read is logged only when a reason was given.
        if (!data.isEmpty() &&
            automation::ReadDeviceMap(data, devices->AsInteger(QStringLiteral("DeviceID")), map, error)) {
            deviceMap_->setHeaderLabel(automation::SwitcherTypeName(focusedDeviceType()));
            addItems(nullptr, deviceMap_, map.Rows, 0);
        } else if (!error.isEmpty()) {
            pLogSetupMsg(error, eventlog::llNormal);
        }
    }
    loadingMap_ = false;
    // The clear above deleted the old items, so menuRow_ must not keep pointing at one of them.
    // Passing null drops it and sets the menu by the new content.
    updateDeviceMenu(nullptr);
}

// Sets each item's state from the tree, the device type and the given row, and remembers that row
// in menuRow_ for the assign and clear commands. A row that is not a relay input is treated like
// no row.
void TfrmAutomationSetup::updateDeviceMenu(QTreeWidgetItem* row) {
    const bool rows = deviceMap_->topLevelItemCount() > 0;
    deviceItems_[dmExpand]->setEnabled(rows);
    deviceItems_[dmCollapse]->setEnabled(rows);
    deviceItems_[dmPrint]->setEnabled(rows && ui::fPrinterAvailable());
    deviceItems_[dmReset]->setEnabled(rows);
    deviceItems_[dmLockOuts]->setEnabled(rows && hasRelayInputs(focusedDeviceType()));
    menuRow_ = isRelayInputRow(row) ? row : nullptr;
    QString assign = QStringLiteral("Assign Action to Relay Input");
    QString clear = QStringLiteral("Clear Action from Relay Input");
    if (menuRow_) {
        assign += QStringLiteral(" ") + menuRow_->text(0);
        clear += QStringLiteral(" ") + menuRow_->text(0);
    }
    deviceItems_[dmAssign]->setText(assign);
    deviceItems_[dmClear]->setText(clear);
    deviceItems_[dmAssign]->setEnabled(menuRow_ && nexus_ && !nexus_->nxTblActions.IsEmpty());
    // Only an ID above 0 counts as an assigned action, so a port cleared to -1 or never given an
    // action leaves the command disabled.
    deviceItems_[dmClear]->setEnabled(menuRow_ && menuRow_->data(0, IdRole).toInt() > 0);
}

// Writes the whole tree to the device's Data field and posts it; false means nothing was stored.
// The tree is not reloaded after a failure, so it can then show a change that the record does not
// have.
bool TfrmAutomationSetup::saveDeviceMap() {
    if (!nexus_ || !locateRow(pgExtResources, QStringLiteral("DeviceID")))
        return false;
    // The scroll position is kept and put back, so a save during editing does not make the tree
    // jump.
    const int firstVisible = deviceMap_->verticalScrollBar()->value();
    database::TDbTable& devices = nexus_->nxTblExtDevices;
    const bool ready = devices.State() == database::TDataSetState::dsEdit || devices.Edit();
    // The steps run in order and stop at the first that fails, so nothing is posted when the field
    // could not be set.
    const bool stored =
        ready &&
        devices.SetFieldValue(QStringLiteral("Data"), automation::WriteDeviceMap(mapOf(deviceMap_))) &&
        postOrWarn(devices, QStringLiteral("Error updating external device resource."));
    // postOrWarn cancels by itself after a failed post. This cancel is for the other case, where
    // setting the field failed and the record is still open for editing.
    if (ready && !stored && devices.State() != database::TDataSetState::dsBrowse)
        devices.Cancel();
    deviceMap_->verticalScrollBar()->setValue(firstVisible);
    return stored;
}

// Asks for the new device, builds an empty map from the chosen model's port counts and inserts the
// record with the map already in it. Any failing step drops the whole record.
void TfrmAutomationSetup::AddResource() {
    if (!nexus_)
        return;
    QList<QPair<QString, int>> stations;
    database::TDbTable& ws = nexus_->nxTblWrkStns;
    for (int i = 0; i < ws.RecordCount(); ++i)
        stations << qMakePair(ws.RowValue(i, QStringLiteral("WrkStnName")).toString(),
                              ws.RowValue(i, QStringLiteral("WrkStnID")).toInt());
    TfrmAddResource dialog(stations, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    automation::TSwitcherCaps caps;
    // The model's index in the dialog serves directly as the switcher type: it picks the port
    // counts here and is stored as DeviceType below, so the dialog's list must keep the order of
    // the types.
    automation::GetSwitcherCaps(dialog.ModelIndex(), caps);
    automation::TDeviceMap map;
    fBuildDeviceMap(map, caps);
    database::TDbTable& devices = nexus_->nxTblExtDevices;
    // A host ID of 0 or less means no host was chosen: HostWrkStn is then left unset and the chain
    // goes on. The first failing step skips the rest, including the post.
    bool stored =
        devices.Insert() && devices.SetFieldValue(QStringLiteral("DeviceName"), dialog.ResourceName()) &&
        devices.SetFieldValue(QStringLiteral("DeviceType"), dialog.ModelIndex()) &&
        devices.SetFieldValue(QStringLiteral("DevicePort"), dialog.PortIndex()) &&
        (dialog.HostID() <= 0 || devices.SetFieldValue(QStringLiteral("HostWrkStn"), dialog.HostID())) &&
        devices.SetFieldValue(QStringLiteral("Data"), automation::WriteDeviceMap(map));
    stored = stored && devices.Post();
    if (!stored) {
        // The error text is taken before Cancel, so it is that of the failed step whatever the
        // cancel does to the table's last error.
        const QString text =
            QStringLiteral("Error adding external device resource: ") + devices.LastError().text;
        devices.Cancel();
        pLogSetupMsg(text, eventlog::llNormal);
        platform::ShowWarning(text, this);
    }
    showFocusedDevice();
    pUpdateButtonStates();
}

void TfrmAutomationSetup::DeleteResource() {
    if (!nexus_ || !locateRow(pgExtResources, QStringLiteral("DeviceID")))
        return;
    database::TDbTable& devices = nexus_->nxTblExtDevices;
    // The name is read now because the messages need it after the record is gone.
    const QString name = devices.AsString(QStringLiteral("DeviceName"));
    QStringList users;
    {
        ui::WaitCursor busy;
        automation::pGetTasksUsingResource(*nexus_, devices.AsInteger(QStringLiteral("DeviceID")), users);
    }
    // The question is put even when no task uses the device; the count is then 0. The tasks
    // themselves are not changed here.
    if (platform::MessageDlg(
            QStringLiteral("Are you sure you want to delete?\r\n%1 Task(s) using this resource will "
                           "be invalid.")
                .arg(users.size()),
            platform::MsgDlgType::mtConfirmation, platform::mbYesNo) != platform::mrYes)
        return;
    if (devices.Delete()) {
        pLogSetupMsg(QStringLiteral("Deleted resource: ") + name, eventlog::llNormal);
    } else {
        const QString text = devices.LastError().text;
        pLogSetupMsg(QStringLiteral("Unable to delete resource record: ") + name + QStringLiteral(".") +
                         QStringLiteral(" Error: ") + text,
                     eventlog::llNormal);
        platform::ShowWarning(QStringLiteral("Unable to delete resource record: ") + name +
                                  QStringLiteral(".") + QStringLiteral("\r\n") + text,
                              this);
    }
    showFocusedDevice();
    pUpdateButtonStates();
}

void TfrmAutomationSetup::ResourceUsage() {
    if (!nexus_ || !locateRow(pgExtResources, QStringLiteral("DeviceID")))
        return;
    database::TDbTable& devices = nexus_->nxTblExtDevices;
    // The list is collected in a block of its own, so the wait cursor ends before a message or the
    // list window opens.
    QStringList users;
    {
        ui::WaitCursor busy;
        automation::pGetTasksUsingResource(*nexus_, devices.AsInteger(QStringLiteral("DeviceID")), users);
    }
    if (users.isEmpty()) {
        platform::ShowInformation(QStringLiteral("Resource is not used in any Tasks."), this);
        return;
    }
    ui::TfrmGenItemList list(this);
    list.setWindowTitle(QStringLiteral("Tasks Using Resource"));
    list.SetTopText(devices.AsString(QStringLiteral("DeviceName")));
    list.setItems(users);
    list.AdjustWidthToItems(true);
    ui::CenterOverForm(this, &list);
    list.exec();
}

// Stores the chosen action on a relay input: the port takes the action's ID and state 1, and a
// single child row shows its name. Without a row it works on menuRow_.
void TfrmAutomationSetup::AssignRelayAction(QTreeWidgetItem* row) {
    if (!row)
        row = menuRow_;
    if (!isRelayInputRow(row) || !nexus_)
        return;
    QList<QPair<QString, int>> actions;
    database::TDbTable& a = nexus_->nxTblActions;
    for (int i = 0; i < a.RecordCount(); ++i)
        actions << qMakePair(a.RowValue(i, QStringLiteral("ActionName")).toString(),
                             a.RowValue(i, QStringLiteral("ActionID")).toInt());
    TfrmAssignAction dialog(actions, row->data(0, IdRole).toInt(), row->text(0), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The changes below each emit itemChanged. With the flag up they lead to one save at the end
    // instead of several of a partly changed row.
    loadingMap_ = true;
    row->setData(0, StateRole, 1);
    row->setData(0, IdRole, dialog.ActionID());
    // A port has at most one action row, so an existing child is renamed instead of a second one
    // being added. A new child gets only a text; the action's ID belongs to the port.
    QTreeWidgetItem* child = row->childCount() > 0 ? row->child(0) : new QTreeWidgetItem(row);
    child->setText(0, dialog.ActionName());
    loadingMap_ = false;
    saveDeviceMap();
}

void TfrmAutomationSetup::ClearRelayAction(QTreeWidgetItem* row) {
    if (!row)
        row = menuRow_;
    if (!isRelayInputRow(row))
        return;
    loadingMap_ = true;
    row->setData(0, StateRole, 0);
    row->setData(0, IdRole, -1);
    // takeChildren hands the detached items over to the caller, so they have to be deleted here.
    qDeleteAll(row->takeChildren());
    loadingMap_ = false;
    saveDeviceMap();
}

// Replaces the map by a new one built from the device type, as for a device just added. Typed
// labels and assigned actions are lost, which is why it asks first.
void TfrmAutomationSetup::ResetSwitcherMapping() {
    if (!nexus_ || !locateRow(pgExtResources, QStringLiteral("DeviceID")))
        return;
    if (platform::MessageDlg(
            QStringLiteral("Are you sure you want to reset this switcher?\r\nAll labels and actions "
                           "assigned to relay inputs will be cleared."),
            platform::MsgDlgType::mtConfirmation, platform::mbYesNo) != platform::mrYes)
        return;
    automation::TSwitcherCaps caps;
    automation::GetSwitcherCaps(focusedDeviceType(), caps);
    automation::TDeviceMap map;
    fBuildDeviceMap(map, caps);
    loadingMap_ = true;
    deviceMap_->clear();
    addItems(nullptr, deviceMap_, map.Rows, 0);
    loadingMap_ = false;
    saveDeviceMap();
}

void TfrmAutomationSetup::EditLockOuts() {
    if (!nexus_ || !locateRow(pgExtResources, QStringLiteral("DeviceID")))
        return;
    database::TDbTable& devices = nexus_->nxTblExtDevices;
    // One byte per relay, zero to begin with, so a missing or short stored field leaves the
    // remaining relays at 0 and a longer one is cut at LockOutRelays.
    QByteArray buffer(automation::LockOutRelays, '\0');
    const QByteArray stored = devices.AsBytes(QStringLiteral("LockOut"));
    for (int i = 0; i < std::min<int>(int(stored.size()), automation::LockOutRelays); ++i)
        buffer[i] = stored[i];
    QStringList labels;
    const automation::TDeviceMap map = mapOf(deviceMap_);
    bool found = false;
    for (const automation::TDeviceMapRow& group : map.Rows)
        if (group.Label == QLatin1String(automation::RelayInputsGroup)) {
            found = true;
            // The position of a port in its group is its relay's index in the buffer: the first
            // port belongs to byte 0. The labels come from the tree, so renamed ports show their
            // current names.
            for (const automation::TDeviceMapRow& port : group.Rows)
                labels << port.Label;
        }
    if (!found)
        platform::ShowWarning(QStringLiteral("Unable to retrieve Relay Input labels."), this);
    QList<int> values;
    for (int i = 0; i < labels.size(); ++i)
        values << int(static_cast<unsigned char>(buffer[i]));
    TfrmSwLockOut dialog(devices.AsString(QStringLiteral("DeviceName")) + QStringLiteral(" : ") +
                             automation::SwitcherTypeName(focusedDeviceType()),
                         labels, values, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QList<int> edited = dialog.Values();
    // Relays beyond the edited list keep their stored bytes. A value is held in one byte: 200 may
    // be negative as a char, but the unsigned cast used above for reading brings it back as 200.
    for (int i = 0; i < edited.size() && i < automation::LockOutRelays; ++i)
        buffer[i] = char(edited[i]);
    if (!(devices.State() == database::TDataSetState::dsEdit || devices.Edit()))
        return;
    devices.SetFieldValue(QStringLiteral("LockOut"), buffer);
    if (!devices.Post()) {
        const QString text = devices.LastError().text;
        devices.Cancel();
        pLogSetupMsg(QStringLiteral("Error updating device lockouts: ") + text, eventlog::llNormal);
        platform::ShowWarning(QStringLiteral("Error updating device lockouts: ") + text, this);
    }
}

// Turns the tree into indented text, with an empty line between groups but not before the first.
// The ID comes from the port and the name from its child: action Start with ID 12 prints as "|---
// Action: Start [ID: 12]" below the port.
QStringList TfrmAutomationSetup::resourceInfoLines() const {
    QStringList lines;
    for (int g = 0; g < deviceMap_->topLevelItemCount(); ++g) {
        const QTreeWidgetItem* group = deviceMap_->topLevelItem(g);
        if (g > 0)
            lines << QString();
        lines << group->text(0);
        for (int p = 0; p < group->childCount(); ++p) {
            const QTreeWidgetItem* port = group->child(p);
            lines << QStringLiteral("   |--- ") + port->text(0);
            for (int c = 0; c < port->childCount(); ++c)
                lines << QStringLiteral("         |--- Action: ") + port->child(c)->text(0) +
                             QStringLiteral(" [ID: %1]").arg(port->data(0, IdRole).toInt());
        }
    }
    return lines;
}

// The lines come from the tree, while the title takes the device name from the record, so the
// table must first be moved to the row on show.
void TfrmAutomationSetup::PrintResourceInfo() {
    if (!nexus_ || !locateRow(pgExtResources, QStringLiteral("DeviceID")))
        return;
    const int pages = ui::printStringsStandard(
        resourceInfoLines(), deviceMap_->font(),
        nexus_->nxTblExtDevices.AsString(QStringLiteral("DeviceName")) + QStringLiteral(": Resource Info"));
    platform::ShowInformation(windowTitle() + QStringLiteral(": %1 pages printed").arg(pages), this);
}

} // namespace admin
