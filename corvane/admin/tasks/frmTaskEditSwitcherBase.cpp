/*
 * Gives switcher task editors a device lookup, the port labels of the chosen device and a separate
 * window that lists them. A change in the combo calls the derived deviceChanged, which decides
 * what follows. pLoadPortLabels rebuilds the labels from the device's stored map, and refreshMap
 * passes them to the window if it is showing. Derived editors put their own controls in the
 * switcher area and use loadDevice, storeDevice and fValidateDevice for the device part of a task.
 */
#include "corvane/admin/tasks/frmTaskEditSwitcherBase.h"

#include "common/database/DMNexus.h"
#include "common/ui/genItemList.h"
#include "corvane/admin/tasks/taskEditCommon.h"
#include "corvane/admin/tasks/taskEditors.h"
#include "corvane/automation/deviceMap.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace admintasks {

namespace {

// Searches the top level only, by exact text, and the first match wins. The pointer refers into
// map, so it is good only while map lives unchanged.
const automation::TDeviceMapRow* findGroup(const automation::TDeviceMap& map, const QString& label) {
    for (const automation::TDeviceMapRow& row : map.Rows)
        if (row.Label == label)
            return &row;
    return nullptr;
}

// Adds the heading even when the group has no ports, and takes only direct children, not deeper
// rows.
void addGroup(QStringList& lines, const QString& heading, const automation::TDeviceMapRow& group) {
    lines << heading;
    for (const automation::TDeviceMapRow& port : group.Rows)
        lines << port.Label;
}

} // namespace

// With a screen 1024 wide at x 0 and a map 300 wide, an editor at x 100 and 400 wide puts the map
// at 501. At x 500 the sum is 1200, past 1024, so the map goes to 723. Subtracting screen.x()
// makes the test work on a screen that does not start at 0.
QPoint mapWindowPlace(const QRect& editorFrame, const QRect& screen, int mapWidth) {
    int left = editorFrame.x() + editorFrame.width() + 1;
    if (editorFrame.x() + editorFrame.width() + mapWidth - screen.x() > screen.width())
        left = screen.x() + screen.width() - mapWidth - 1;
    return {left, editorFrame.y()};
}

TfrmTaskEditSwitcherBase::TfrmTaskEditSwitcherBase(QWidget* owner, LabelGroups groups,
                                                   const QString& mapCaption)
    : TfrmTaskEditBase(owner), groups_(groups), mapCaption_(mapCaption) {
    auto* outer = new QVBoxLayout(editorArea(*this));
    auto* top = new QGridLayout;
    auto* label = new QLabel(QStringLiteral("Switcher Resource"));
    device_ = new TLookupCombo;
    fillDeviceLookup(*device_, taskEditShared().Module);
    label->setBuddy(device_);
    showMap_ = new QPushButton(QStringLiteral("&Show Map"));
    top->addWidget(label, 0, 0);
    top->addWidget(device_, 1, 0);
    top->addWidget(showMap_, 1, 1);
    top->setColumnStretch(0, 1);
    outer->addLayout(top);
    area_ = new QWidget;
    outer->addWidget(area_);
    // Connected after the lookup is filled: deviceChanged is pure virtual, and a call during this
    // constructor could not reach the derived class.
    connect(device_, &QComboBox::currentIndexChanged, this, [this] { deviceChanged(); });
    connect(showMap_, &QPushButton::clicked, this, &TfrmTaskEditSwitcherBase::pShowPortMap);
}

// Defined here, where TfrmGenItemList is a complete type, as the unique_ptr needs to delete it;
// the header only declares the class.
TfrmTaskEditSwitcherBase::~TfrmTaskEditSwitcherBase() = default;

int TfrmTaskEditSwitcherBase::chosenDeviceID() const {
    return deviceIDOf(device_->value());
}

int TfrmTaskEditSwitcherBase::chosenDeviceType() const {
    return deviceTypeOf(device_->value());
}

automation::TSwitcherCaps TfrmTaskEditSwitcherBase::chosenCaps() const {
    automation::TSwitcherCaps caps;
    automation::GetSwitcherCaps(chosenDeviceType(), caps);
    return caps;
}

void TfrmTaskEditSwitcherBase::pLoadPortLabels() {
    // Cleared first, so a device without a readable map ends with an empty list, not the labels of
    // the previous device.
    labels_.clear();
    database::TDMNexus* dm = taskEditShared().Module;
    if (dm) {
        const QVariant data =
            dm->nxTblExtDevices.Lookup(QStringLiteral("DeviceID"), chosenDeviceID(), QStringLiteral("Data"));
        automation::TDeviceMap map;
        QString error;
        // The order matters: missing or empty data is never parsed, so error stays empty and a
        // device with no map logs nothing.
        if (!data.isNull() && !data.toByteArray().isEmpty() &&
            automation::ReadDeviceMap(data.toByteArray(), chosenDeviceID(), map, error) &&
            !map.Rows.empty()) {
            if (groups_ == LabelGroups::Channels) {
                // Outputs are looked up only once inputs are found, so a map without analog inputs
                // yields no labels here.
                if (const automation::TDeviceMapRow* inputs =
                        findGroup(map, QStringLiteral("Analog Inputs"))) {
                    addGroup(labels_, QStringLiteral("--- Analog Inputs ---"), *inputs);
                    if (const automation::TDeviceMapRow* outputs =
                            findGroup(map, QStringLiteral("Analog Outputs")))
                        addGroup(labels_, QStringLiteral("--- Analog Outputs ---"), *outputs);
                }
            } else if (const automation::TDeviceMapRow* relays =
                           findGroup(map, QStringLiteral("Relay Outputs"))) {
                addGroup(labels_, QStringLiteral("--- Relay Outputs ---"), *relays);
            }
        } else if (!error.isEmpty()) {
            pLogTaskMsg(QStringLiteral("pLoadPortLabels"), error);
        }
    }
    // Runs after a failed load too, so an open window drops the old labels.
    refreshMap(groups_ == LabelGroups::Channels);
}

// A hidden window can be skipped because pShowPortMap sets the items again before showing it.
void TfrmTaskEditSwitcherBase::refreshMap(bool withTopText) {
    if (!map_ || !map_->isVisible())
        return;
    map_->setItems(labels_);
    map_->AdjustWidthToItems(false);
    if (withTopText)
        showTopText();
}

void TfrmTaskEditSwitcherBase::showTopText() {
    map_->SetTopText(device_->currentText());
    map_->setTopPanelCaption(device_->currentText());
}

// Creates the window on first use and keeps it for later calls. Only that first call places it, so
// a position the user chose afterwards is left alone.
void TfrmTaskEditSwitcherBase::pShowPortMap() {
    bool placeMap = false;
    if (!map_) {
        map_ = std::make_unique<ui::TfrmGenItemList>(this);
        // Not modal, so the user can keep working in the editor while reading the map.
        map_->setModal(false);
        placeMap = true;
    }
    map_->setWindowTitle(mapCaption_);
    showTopText();
    map_->setItems(labels_);
    map_->AdjustWidthToItems(false);
    map_->show();
    if (placeMap) {
        // Placed once it is shown, so that its width includes its frame. On the editor's own screen.
        QScreen* screen = this->screen();
        const QRect avail = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
        map_->move(mapWindowPlace(frameGeometry(), avail, map_->frameGeometry().width()));
    }
}

bool TfrmTaskEditSwitcherBase::fValidateDevice() {
    if (!device_->hasValue() || chosenDeviceID() <= 0)
        return refuseEntry(*this, RefuseBox::Warning, QStringLiteral("You must select a Switcher Resource"),
                           device_);
    return true;
}

void TfrmTaskEditSwitcherBase::loadDevice(int deviceID, int deviceType) {
    device_->setValue(deviceValue(deviceID, deviceType));
}

// Without a choice both references stay as they were, so saving does not wipe the device already
// in the task.
void TfrmTaskEditSwitcherBase::storeDevice(std::int32_t& deviceID, std::int32_t& deviceType) const {
    if (!device_->hasValue())
        return;
    deviceID = chosenDeviceID();
    deviceType = chosenDeviceType();
}

} // namespace admintasks
