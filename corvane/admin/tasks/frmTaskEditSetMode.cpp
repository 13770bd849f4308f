/*
 * Offers four operating modes in a combo box whose line number is the stored mode value. No line
 * is chosen at first, and fValidateEntries insists on a choice, which keeps the "nothing chosen"
 * index out of the task when it runs before pSaveToTask.
 */
#include "corvane/admin/tasks/frmTaskEditSetMode.h"

#include "corvane/admin/tasks/taskEditCommon.h"
#include "corvane/automation/pvTaskObject.h"

#include <QComboBox>
#include <QLabel>
#include <QVBoxLayout>

namespace admintasks {

TfrmTaskEditSetMode::TfrmTaskEditSetMode(QWidget* owner) : TfrmTaskEditBase(owner) {
    setObjectName(QStringLiteral("frmTaskEditSetMode"));
    setWindowTitle(QStringLiteral("Update SetMode Properties"));
    auto* layout = new QVBoxLayout(editorArea(*this));
    auto* label = new QLabel(QStringLiteral("Select Operating Type"));
    mode_ = new QComboBox;
    mode_->addItems({QStringLiteral("Emergency Mode"), QStringLiteral("Live Mode"),
                     QStringLiteral("Automation Mode"), QStringLiteral("Satellite Mode")});
    // Filling an empty combo box selects its first line, so the choice is taken back to force a
    // deliberate one.
    mode_->setCurrentIndex(-1);
    label->setBuddy(mode_);
    layout->addWidget(label);
    layout->addWidget(mode_);
    connect(mode_, &QComboBox::currentIndexChanged, this, &TfrmTaskEditBase::pMarkModified);
}

void TfrmTaskEditSetMode::pLoadFromTask(const automation::TpvTaskObject& task, const QString& taskName) {
    TfrmTaskEditBase::pLoadFromTask(task, taskName);
    // Values 0 to 3 select their line; 4 or more has no line and leaves the box empty.
    if (auto* t = dynamic_cast<const automation::TpvSetMode*>(&task))
        mode_->setCurrentIndex(t->Mode < mode_->count() ? int(t->Mode) : -1);
}

void TfrmTaskEditSetMode::pSaveToTask(automation::TpvTaskObject& task, QString& taskName) {
    TfrmTaskEditBase::pSaveToTask(task, taskName);
    // The cast would turn an empty choice, -1, into 255, so validation has to pass before this
    // runs.
    if (auto* t = dynamic_cast<automation::TpvSetMode*>(&task))
        t->Mode = std::uint8_t(mode_->currentIndex());
}

bool TfrmTaskEditSetMode::fValidateEntries() {
    if (!TfrmTaskEditBase::fValidateEntries())
        return false;
    if (mode_->currentIndex() < 0)
        return refuseEntry(*this, RefuseBox::Warning, QStringLiteral("You must select an Operating Mode"),
                           mode_);
    return true;
}

} // namespace admintasks
