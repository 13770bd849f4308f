/*
 * Edits a minute, a second and an allowed drift in range-limited spin boxes and shows the
 * resulting target time in a label. Changes of minute or second go to updateTarget as well as to
 * pMarkModified, while the drift only marks the form, as it has no part in the label. Load and
 * save copy the same four fields in opposite directions, after the base class has done its part.
 */
#include "corvane/admin/tasks/frmTaskEditSetClock.h"

#include "corvane/admin/tasks/taskEditCommon.h"
#include "corvane/automation/pvTaskObject.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

namespace admintasks {

TfrmTaskEditSetClock::TfrmTaskEditSetClock(QWidget* owner) : TfrmTaskEditBase(owner) {
    setObjectName(QStringLiteral("frmTaskEditSetClock"));
    setWindowTitle(QStringLiteral("Update SetClock Properties"));
    auto* outer = new QVBoxLayout(editorArea(*this));
    auto* group = new QGroupBox(QStringLiteral(" Set Clock Properties "));
    auto* grid = new QGridLayout(group);
    minute_ = new QSpinBox;
    minute_->setRange(0, 59);
    second_ = new QSpinBox;
    second_->setRange(0, 59);
    drift_ = new QSpinBox;
    drift_->setRange(1, 5);
    drift_->setValue(1);
    auto* colon = new QLabel(QStringLiteral(":"));
    QFont bold = colon->font();
    bold.setBold(true);
    colon->setFont(bold);
    target_ = new QLabel;
    target_->setFont(bold);
    target_->setAlignment(Qt::AlignCenter);
    hostServer_ = new QCheckBox(QStringLiteral("Set Host Server Time"));
    // The box is hidden, yet load and save still carry its state, so a stored UpdateServer flag
    // survives an edit.
    hostServer_->setVisible(false);
    grid->addWidget(new QLabel(QStringLiteral("Minutes")), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Seconds")), 0, 2);
    grid->addWidget(minute_, 1, 0);
    grid->addWidget(colon, 1, 1);
    grid->addWidget(second_, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Allowed Drift (+/- Minutes)")), 2, 0, 1, 2);
    grid->addWidget(drift_, 2, 2);
    grid->addWidget(target_, 3, 0, 1, 3);
    grid->addWidget(hostServer_, 4, 0, 1, 3);
    outer->addWidget(group);
    for (QSpinBox* s : {minute_, second_}) {
        connect(s, &QSpinBox::valueChanged, this, &TfrmTaskEditSetClock::updateTarget);
        connect(s, &QSpinBox::valueChanged, this, &TfrmTaskEditBase::pMarkModified);
    }
    connect(drift_, &QSpinBox::valueChanged, this, &TfrmTaskEditBase::pMarkModified);
    connect(hostServer_, &QCheckBox::toggled, this, &TfrmTaskEditBase::pMarkModified);
    // No signal has fired for the initial 0 and 0, so the label needs this first call to show a
    // text.
    updateTarget();
}

void TfrmTaskEditSetClock::updateTarget() {
    target_->setText(QString::asprintf("%s:%2.2d:%2.2d", "??", minute_->value(), second_->value()));
}

void TfrmTaskEditSetClock::pLoadFromTask(const automation::TpvTaskObject& task, const QString& taskName) {
    TfrmTaskEditBase::pLoadFromTask(task, taskName);
    if (auto* t = dynamic_cast<const automation::TpvSetClock*>(&task)) {
        // The spin box clamps to its range: a stored drift of 9 shows as 5, and a save then writes
        // 5.
        drift_->setValue(t->AllowedDrift);
        minute_->setValue(t->Minute);
        second_->setValue(t->Second);
        hostServer_->setChecked(t->UpdateServer);
    }
    // setValue emits nothing when the value is unchanged, so the label is refreshed here in any
    // case.
    updateTarget();
}

void TfrmTaskEditSetClock::pSaveToTask(automation::TpvTaskObject& task, QString& taskName) {
    TfrmTaskEditBase::pSaveToTask(task, taskName);
    if (auto* t = dynamic_cast<automation::TpvSetClock*>(&task)) {
        // The ranges of the spin boxes keep the values far inside 16 bits, so the casts lose
        // nothing.
        t->AllowedDrift = std::int16_t(drift_->value());
        t->Minute = std::int16_t(minute_->value());
        t->Second = std::int16_t(second_->value());
        t->UpdateServer = hostServer_->isChecked();
    }
}

} // namespace admintasks
