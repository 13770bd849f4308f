/*
 * Lets the user pick the channel, Db step and direction of a switcher fade, beside the device
 * choice that the base class supplies. The chosen device's capabilities steer the rest:
 * deviceChanged fits the channel range to them, and fValidateEntries refuses a device without
 * audio fades. Loading and saving run the base class's part first, then act only on a
 * TpvSwitcherFade. The task keeps the step as its line number in the combo, so the order of those
 * lines is part of the stored data.
 */
#include "corvane/admin/tasks/frmTaskFadeSwitcher.h"

#include "corvane/admin/tasks/taskEditCommon.h"
#include "corvane/automation/pvTaskObject.h"
#include "platform/dialogservice.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

namespace admintasks {

// clang-format off
const char* const NoFadesText = "The selected device does not support channel fades.\r\nSelect another device.";
// clang-format on

// clang-format off
const char* const FadeNote = "For BT Switchers, only inputs on Output Row 1 can be faded.  To FADE UP, check the \"Fade Audio Up\" item.";
// clang-format on

TfrmTaskFadeSwitcher::TfrmTaskFadeSwitcher(QWidget* owner)
    : TfrmTaskEditSwitcherBase(owner, LabelGroups::Channels, QStringLiteral("Channel Map Labels")) {
    setObjectName(QStringLiteral("frmTaskFadeSwitcher"));
    setWindowTitle(QStringLiteral("Update Switcher Fade Properties"));
    auto* outer = new QVBoxLayout(switcherArea());
    outer->setContentsMargins(0, 0, 0, 0);
    auto* group = new QGroupBox(QStringLiteral(" Fade Properties "));
    auto* grid = new QGridLayout(group);
    channel_ = new QSpinBox;
    channel_->setRange(1, 8);
    channel_->setValue(1);
    step_ = new QComboBox;
    step_->addItems({QStringLiteral("None"), QStringLiteral("3 Db"), QStringLiteral("6 Db"),
                     QStringLiteral("10 Db"), QStringLiteral("15 Db"), QStringLiteral("20 Db")});
    // Adding lines to an empty combo chooses the first one, so the choice is taken back and the
    // user has to pick a step.
    step_->setCurrentIndex(-1);
    up_ = new QCheckBox(QStringLiteral("Fade Audio Up"));
    auto* channelLabel = new QLabel(QStringLiteral("Channel to Fade"));
    auto* stepLabel = new QLabel(QStringLiteral("Fade Db Change"));
    channelLabel->setBuddy(channel_);
    stepLabel->setBuddy(step_);
    grid->addWidget(channelLabel, 0, 0);
    grid->addWidget(channel_, 0, 1);
    grid->addWidget(stepLabel, 1, 0);
    grid->addWidget(step_, 1, 1);
    grid->addWidget(up_, 2, 0, 1, 2);
    outer->addWidget(group);
    auto* note = new QLabel(QString::fromUtf8(FadeNote));
    note->setWordWrap(true);
    outer->addWidget(note);
    connect(channel_, &QSpinBox::valueChanged, this, &TfrmTaskEditBase::pMarkModified);
    connect(step_, &QComboBox::currentIndexChanged, this, &TfrmTaskEditBase::pMarkModified);
    connect(up_, &QCheckBox::toggled, this, &TfrmTaskEditBase::pMarkModified);
}

void TfrmTaskFadeSwitcher::deviceChanged() {
    if (chosenDeviceID() > 0) {
        const automation::TSwitcherCaps caps = chosenCaps();
        // The floor of 1 keeps the range at 1 or above when a device reports no analog inputs,
        // since a maximum of 0 would pull the minimum down with it. Lowering the maximum also
        // lowers the value: channel 8 becomes 4 on a device with 4 inputs.
        channel_->setMaximum(std::max(1, caps.AnalogInputs));
        // This only informs; the device stays chosen until fValidateEntries turns it down.
        if (!caps.AudioFade) {
            platform::ShowInformation(QStringLiteral("This device does not support fade commands."), this);
            QCoreApplication::processEvents();
        }
        pLoadPortLabels();
    }
    pMarkModified();
}

void TfrmTaskFadeSwitcher::pLoadFromTask(const automation::TpvTaskObject& task, const QString& taskName) {
    TfrmTaskEditSwitcherBase::pLoadFromTask(task, taskName);
    auto* t = dynamic_cast<const automation::TpvSwitcherFade*>(&task);
    if (!t)
        return;
    loadDevice(t->SwitcherID, t->SwitcherType);
    up_->setChecked(t->FadeUp);
    // setValue clamps to the range in force, so the device is loaded before the channel.
    channel_->setValue(t->FadeChannel);
    // Only 1 to 5 choose a line: 3 shows "10 Db", while 0 ("None") and 6 leave the combo without a
    // choice.
    step_->setCurrentIndex(t->FadeValue > 0 && t->FadeValue < step_->count() ? t->FadeValue : -1);
}

void TfrmTaskFadeSwitcher::pSaveToTask(automation::TpvTaskObject& task, QString& taskName) {
    TfrmTaskEditSwitcherBase::pSaveToTask(task, taskName);
    auto* t = dynamic_cast<automation::TpvSwitcherFade*>(&task);
    if (!t)
        return;
    storeDevice(t->SwitcherID, t->SwitcherType);
    t->FadeUp = up_->isChecked();
    t->FadeChannel = channel_->value();
    t->FadeValue = step_->currentIndex();
}

bool TfrmTaskFadeSwitcher::fValidateEntries() {
    if (!TfrmTaskEditSwitcherBase::fValidateEntries() || !fValidateDevice())
        return false;
    if (!chosenCaps().AudioFade)
        return refuseEntry(*this, RefuseBox::Warning, QString::fromUtf8(NoFadesText), deviceCombo());
    // Covers both no choice (-1) and the "None" line (0).
    if (step_->currentIndex() < 1)
        return refuseEntry(*this, RefuseBox::Warning,
                           QStringLiteral("You must select a fade Db change value."), step_);
    return true;
}

} // namespace admintasks
