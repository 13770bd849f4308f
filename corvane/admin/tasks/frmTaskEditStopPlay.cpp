/*
 * Edits a task that stops playback, either on a play channel or for one cart, with a check box
 * choosing between the two. Loading copies the task into the widgets and saving copies them back,
 * each after the base class has done its own part. Both check the task's type by a cast, so for a
 * task of another type just the base part happens.
 */
#include "corvane/admin/tasks/frmTaskEditStopPlay.h"

#include "corvane/admin/tasks/taskEditCommon.h"
#include "corvane/automation/pvTaskObject.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

namespace admintasks {

TfrmTaskEditStopPlay::TfrmTaskEditStopPlay(QWidget* owner) : TfrmTaskEditBase(owner) {
    setObjectName(QStringLiteral("frmTaskEditStopPlay"));
    setWindowTitle(QStringLiteral("Update Stop Play Properties"));
    auto* grid = new QGridLayout(editorArea(*this));
    auto* channelLabel = new QLabel(QStringLiteral("Play Channel"));
    channel_ = new QSpinBox;
    // The spin box clamps what it is given: a task holding channel 7 shows 3, and a save then
    // writes 3.
    channel_->setRange(1, 3);
    channel_->setValue(1);
    channelLabel->setBuddy(channel_);
    specific_ = new QCheckBox(QStringLiteral("&Stop a Specific Cart"));
    auto* cartLabel = new QLabel(QStringLiteral("Cart Number"));
    cart_ = new QLineEdit;
    cart_->setMaxLength(30);
    // Matches the unchecked box by hand, because toggled is not emitted for a starting state.
    cart_->setEnabled(false);
    cartLabel->setBuddy(cart_);
    grid->addWidget(channelLabel, 0, 0);
    grid->addWidget(channel_, 0, 1);
    grid->addWidget(specific_, 1, 0, 1, 2);
    grid->addWidget(cartLabel, 2, 0);
    grid->addWidget(cart_, 2, 1);
    connect(specific_, &QCheckBox::toggled, this, [this] {
        updateControls();
        pMarkModified();
    });
    connect(channel_, &QSpinBox::valueChanged, this, &TfrmTaskEditBase::pMarkModified);
    connect(cart_, &QLineEdit::textChanged, this, &TfrmTaskEditBase::pMarkModified);
}

// Keeps exactly one of the two inputs enabled. The disabled one keeps its value, so switching back
// and forth loses nothing.
void TfrmTaskEditStopPlay::updateControls() {
    cart_->setEnabled(specific_->isChecked());
    channel_->setEnabled(!specific_->isChecked());
}

void TfrmTaskEditStopPlay::pLoadFromTask(const automation::TpvTaskObject& task, const QString& taskName) {
    TfrmTaskEditBase::pLoadFromTask(task, taskName);
    if (auto* t = dynamic_cast<const automation::TpvStopPlay*>(&task)) {
        channel_->setValue(t->Channel);
        specific_->setChecked(t->StopType != 0);
        cart_->setText(t->CartNo);
    }
    // Needed even after setChecked: loading a StopType of 0 into an unchecked box changes nothing
    // and so emits no toggled.
    updateControls();
}

void TfrmTaskEditStopPlay::pSaveToTask(automation::TpvTaskObject& task, QString& taskName) {
    TfrmTaskEditBase::pSaveToTask(task, taskName);
    if (auto* t = dynamic_cast<automation::TpvStopPlay*>(&task)) {
        t->Channel = channel_->value();
        // Loading treats a nonzero StopType as checked, so a 2 read from the task is written back
        // as 1.
        t->StopType = specific_->isChecked() ? 1 : 0;
        t->CartNo = cart_->text();
    }
}

bool TfrmTaskEditStopPlay::fValidateEntries() {
    if (!TfrmTaskEditBase::fValidateEntries())
        return false;
    if (specific_->isChecked() && cart_->text().isEmpty())
        return refuseEntry(*this, RefuseBox::Warning, QStringLiteral("You must enter a cart number."), cart_);
    return true;
}

} // namespace admintasks
