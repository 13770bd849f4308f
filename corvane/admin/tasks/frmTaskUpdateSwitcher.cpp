/*
 * Edits the on, off or leave-alone state of each switcher input per output row. The constructor
 * builds the full grid of boxes once; after that pSetGridSize only shows or hides parts of it to
 * suit the chosen device. Visibility therefore carries meaning: saving and validating pass over
 * hidden boxes, whatever state they hold. A box's row and input travel as one number in a
 * property, which loading compares with the task's channel sets and saving splits again.
 */
#include "corvane/admin/tasks/frmTaskUpdateSwitcher.h"

#include "corvane/admin/tasks/taskEditCommon.h"
#include "corvane/automation/pvTaskObject.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

namespace admintasks {

namespace {
// Name of the dynamic property that holds a box's row x 100 + input, or a header label's input
// number. The constructor writes it and pSaveToTask reads it back from the boxes.
const char* const numberProperty = "switcherNumber";
}

TfrmTaskUpdateSwitcher::TfrmTaskUpdateSwitcher(QWidget* owner)
    : TfrmTaskEditSwitcherBase(owner, LabelGroups::Channels, QStringLiteral("Channel Map Labels")) {
    setObjectName(QStringLiteral("frmTaskUpdateSwitcher"));
    setWindowTitle(QStringLiteral("Update Switcher Properties"));
    auto* outer = new QHBoxLayout(switcherArea());
    outer->setContentsMargins(0, 0, 0, 0);
    group_ = new QGroupBox(QStringLiteral(" Switcher Settings "));
    outer->addWidget(group_);
    auto* layout = new QVBoxLayout(group_);
    auto* header = new QHBoxLayout;
    auto* corner = new QLabel(QStringLiteral("R/C"));
    corner->setFixedWidth(24);
    header->addWidget(corner);
    for (int i = 1; i <= Inputs; ++i) {
        headers_[i - 1] = new QLabel(QString::number(i));
        headers_[i - 1]->setProperty(numberProperty, i);
        headers_[i - 1]->setAlignment(Qt::AlignCenter);
        headers_[i - 1]->setFixedWidth(22);
        header->addWidget(headers_[i - 1]);
    }
    header->addStretch(1);
    layout->addLayout(header);
    for (int r = 1; r <= Rows; ++r) {
        auto* panel = new QWidget;
        rows_[r - 1] = panel;
        auto* row = new QHBoxLayout(panel);
        row->setContentsMargins(0, 0, 0, 0);
        auto* rowLabel = new QLabel(QString::number(r));
        rowLabel->setFixedWidth(24);
        row->addWidget(rowLabel);
        for (int i = 1; i <= Inputs; ++i) {
            auto* b = new QCheckBox;
            b->setTristate(true);
            // Greyed is the neutral state. It is set before the signal is connected, so building
            // the grid does not mark the task as modified.
            b->setCheckState(Qt::PartiallyChecked);
            // Row 2, input 5 gives 205, and 205 / 100 and 205 % 100 give 2 and 5 back. This stays
            // unambiguous as long as there are fewer than 100 inputs.
            b->setProperty(numberProperty, r * 100 + i);
            b->setFixedWidth(22);
            boxes_[r - 1][i - 1] = b;
            row->addWidget(b);
            connect(b, &QCheckBox::stateChanged, this, &TfrmTaskEditBase::pMarkModified);
        }
        row->addStretch(1);
        auto* menu = new QMenu(panel);
        menus_[r - 1] = menu;
        // The row number is captured by value, because the loop variable is gone by the time the
        // menu is used.
        connect(menu->addAction(QStringLiteral("Clear Row")), &QAction::triggered, this,
                [this, r] { setRowState(r, Qt::PartiallyChecked); });
        connect(menu->addAction(QStringLiteral("Toggle Entire Row ON")), &QAction::triggered, this,
                [this, r] { setRowState(r, Qt::Checked); });
        connect(menu->addAction(QStringLiteral("Toggle Entire Row OFF")), &QAction::triggered, this,
                [this, r] { setRowState(r, Qt::Unchecked); });
        panel->setContextMenuPolicy(Qt::CustomContextMenu);
        // The signal gives the position in the panel's own coordinates, while popup expects screen
        // coordinates.
        connect(panel, &QWidget::customContextMenuRequested, menu,
                [menu, panel](const QPoint& pos) { menu->popup(panel->mapToGlobal(pos)); });
        layout->addWidget(panel);
    }
    // No device is chosen yet, so all rows start hidden.
    pSetGridSize(0, 0);
}

// Also sets the boxes that the device's size hides. With 8 inputs shown, boxes 9 to 16 change as
// well, but saving and validating skip them. The row must be 1 to 4, as it indexes the array
// directly.
void TfrmTaskUpdateSwitcher::setRowState(int row, Qt::CheckState state) {
    for (QCheckBox* b : boxes_[row - 1])
        b->setCheckState(state);
}

// Fits the grid to a device, or hides every row when both sizes are 0; the header labels then stay
// as they were. With 8 inputs and 2 rows, rows 1 and 2 show boxes 1 to 8 under headers 1 to 8.
// Sizes above 16 or 4 simply show everything, since the loops stop at the grid's own bounds. Box
// states are not touched.
void TfrmTaskUpdateSwitcher::pSetGridSize(int inputs, int rows) {
    if (inputs == 0 && rows == 0) {
        for (QWidget* panel : rows_)
            panel->setVisible(false);
        return;
    }
    for (int r = 1; r <= Rows; ++r) {
        rows_[r - 1]->setVisible(r <= rows);
        for (int i = 1; i <= Inputs; ++i)
            boxes_[r - 1][i - 1]->setVisible(r <= rows && i <= inputs);
    }
    for (int i = 1; i <= Inputs; ++i)
        headers_[i - 1]->setVisible(i <= inputs);
}

void TfrmTaskUpdateSwitcher::deviceChanged() {
    if (chosenDeviceID() > 0) {
        const automation::TSwitcherCaps caps = chosenCaps();
        pSetGridSize(caps.AnalogInputs, caps.AnalogOutputs);
        pLoadPortLabels();
    } else {
        pSetGridSize(0, 0);
    }
    pMarkModified();
}

void TfrmTaskUpdateSwitcher::showEvent(QShowEvent* event) {
    TfrmTaskEditSwitcherBase::showEvent(event);
    // The dialog can be shown more than once; the alignment is set on the first showing only.
    if (!shown_) {
        shown_ = true;
        if (auto* outer = qobject_cast<QHBoxLayout*>(switcherArea()->layout()))
            outer->setAlignment(group_, Qt::AlignHCenter);
    }
}

void TfrmTaskUpdateSwitcher::pLoadFromTask(const automation::TpvTaskObject& task, const QString& taskName) {
    TfrmTaskEditSwitcherBase::pLoadFromTask(task, taskName);
    auto* t = dynamic_cast<const automation::TpvSwitcherUpdate*>(&task);
    if (!t)
        return;
    loadDevice(t->SwitcherID, t->SwitcherType);
    for (int r = 1; r <= Rows; ++r)
        for (int i = 1; i <= Inputs; ++i) {
            QCheckBox* b = box(r, i);
            // Each box is first greyed, so that nothing remains from an earlier state when the
            // task has no set for it.
            b->setCheckState(Qt::PartiallyChecked);
            for (const automation::TChannelSets& set : t->ChannelSets)
                if (set.State != 2 && set.Bus * 100 + set.Channel == r * 100 + i) {
                    b->setCheckState(set.State == 0 ? Qt::Unchecked : Qt::Checked);
                    break;
                }
        }
}

void TfrmTaskUpdateSwitcher::pSaveToTask(automation::TpvTaskObject& task, QString& taskName) {
    TfrmTaskEditSwitcherBase::pSaveToTask(task, taskName);
    auto* t = dynamic_cast<automation::TpvSwitcherUpdate*>(&task);
    if (!t)
        return;
    storeDevice(t->SwitcherID, t->SwitcherType);
    // The list is rebuilt from the grid, starting at row 4, input 16 and ending at row 1, input 1.
    // Greyed boxes add nothing, so state 2 is never written here.
    t->ChannelSets.clear();
    for (int r = Rows; r >= 1; --r)
        for (int i = Inputs; i >= 1; --i) {
            QCheckBox* b = box(r, i);
            // isVisibleTo asks whether the box would show if the group did, and so also respects a
            // hidden row panel. Plain isVisible would be false for every box here, because
            // fEditTask saves after the dialog has closed.
            if (!b->isVisibleTo(group_) || b->checkState() == Qt::PartiallyChecked)
                continue;
            const int number = b->property(numberProperty).toInt();
            t->ChannelSets.push_back(automation::TChannelSets{
                number / 100, number % 100, std::uint8_t(b->checkState() == Qt::Checked ? 1 : 0)});
        }
}

bool TfrmTaskUpdateSwitcher::fValidateEntries() {
    if (!TfrmTaskEditSwitcherBase::fValidateEntries() || !fValidateDevice())
        return false;
    for (const auto& row : boxes_)
        for (QCheckBox* b : row)
            if (!!b->isVisibleTo(group_) && b->checkState() != Qt::PartiallyChecked)
                return true;
    return refuseEntry(*this, RefuseBox::Warning,
                       QStringLiteral("You must set at least one channel On or Off."), nullptr);
}

} // namespace admintasks
