/*
 * Edits a digital-output pulse task: a device picked through the switcher base, an output number
 * and the label that names it. Choosing a device calls deviceChanged, which fits the spin box to
 * that device's TTLOutputs and loads its labels; doutChanged then keeps the name in step with the
 * number.
 */
#include "corvane/admin/tasks/frmTaskEditDOut.h"

#include "corvane/admin/tasks/taskEditCommon.h"
#include "corvane/automation/pvTaskObject.h"
#include "platform/dialogservice.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

namespace admintasks {

// clang-format off
const char* const NoDOutsText = "The selected device does not support DOut pulsing.\r\nSelect another device.";
// clang-format on

TfrmTaskEditDOut::TfrmTaskEditDOut(QWidget* owner)
    : TfrmTaskEditSwitcherBase(owner, LabelGroups::RelayOutputs, QStringLiteral("DOut Map Labels")) {
    setObjectName(QStringLiteral("frmTaskEditDOut"));
    setWindowTitle(QStringLiteral("Update DOut Properties"));
    auto* outer = new QVBoxLayout(switcherArea());
    outer->setContentsMargins(0, 0, 0, 0);
    auto* group = new QGroupBox(QStringLiteral(" DOut Properties "));
    auto* grid = new QGridLayout(group);
    name_ = new QLabel;
    dout_ = new QSpinBox;
    dout_->setRange(1, 8);
    dout_->setValue(1);
    auto* label = new QLabel(QStringLiteral("DOut to Pulse"));
    label->setBuddy(dout_);
    grid->addWidget(name_, 0, 0, 1, 2);
    grid->addWidget(label, 1, 0);
    grid->addWidget(dout_, 1, 1);
    outer->addWidget(group);
    connect(dout_, &QSpinBox::valueChanged, this, &TfrmTaskEditDOut::doutChanged);
}

// Runs the per-device setup only for a chosen ID above 0, but marks the dialog modified either
// way.
void TfrmTaskEditDOut::deviceChanged() {
    if (chosenDeviceID() > 0) {
        const automation::TSwitcherCaps caps = chosenCaps();
        if (caps.TTLOutputs < 1) {
            platform::ShowInformation(QStringLiteral("This device does not support DOut pulsing."), this);
            QCoreApplication::processEvents();
            setPortLabels({QStringLiteral("No DOuts are available")});
        } else {
            // Lowering the maximum also lowers a larger value: with 6 entered and a device of 4
            // outputs, the spin box drops to 4 and fires doutChanged.
            dout_->setMaximum(caps.TTLOutputs);
            pLoadPortLabels();
        }
        refreshMap(true);
    }
    pMarkModified();
}

void TfrmTaskEditDOut::doutChanged() {
    const QStringList& labels = portLabels();
    const int n = dout_->value();
    // The output number itself is the index into the labels, so output 1 reads labels[1].
    if (n >= 0 && n < labels.size())
        name_->setText(labels[n]);
    pMarkModified();
}

void TfrmTaskEditDOut::showEvent(QShowEvent* event) {
    TfrmTaskEditSwitcherBase::showEvent(event);
    // The spin box signals only a change, so a value still at its initial 1 needs its name filled
    // in on first show.
    if (!shown_) {
        shown_ = true;
        const QStringList& labels = portLabels();
        if (dout_->value() < labels.size())
            name_->setText(labels[dout_->value()]);
    }
}

void TfrmTaskEditDOut::pLoadFromTask(const automation::TpvTaskObject& task, const QString& taskName) {
    TfrmTaskEditSwitcherBase::pLoadFromTask(task, taskName);
    auto* t = dynamic_cast<const automation::TpvDOutUpdate*>(&task);
    if (!t)
        return;
    // The device goes first because setValue clamps to the range in force: under the constructor's
    // 1 to 8, a stored 12 would become 8.
    loadDevice(t->SwitcherID, t->SwitcherType);
    dout_->setValue(t->DOut);
}

void TfrmTaskEditDOut::pSaveToTask(automation::TpvTaskObject& task, QString& taskName) {
    TfrmTaskEditSwitcherBase::pSaveToTask(task, taskName);
    auto* t = dynamic_cast<automation::TpvDOutUpdate*>(&task);
    if (!t)
        return;
    storeDevice(t->SwitcherID, t->SwitcherType);
    t->DOut = dout_->value();
}

bool TfrmTaskEditDOut::fValidateEntries() {
    if (!TfrmTaskEditSwitcherBase::fValidateEntries() || !fValidateDevice())
        return false;
    // deviceChanged only informs about a device without outputs and leaves it selected, so the
    // refusal happens here.
    if (chosenCaps().TTLOutputs < 1)
        return refuseEntry(*this, RefuseBox::Warning, QString::fromUtf8(NoDOutsText), deviceCombo());
    return true;
}

} // namespace admintasks
