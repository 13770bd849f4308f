/*
 * Edits a task that refers to an existing action by its ID. The lookup combo is the only field
 * added to the base dialog: loading selects the task's ActionID, validating insists on a
 * selection, and saving writes the ID back.
 */
#include "corvane/admin/tasks/frmTaskEditFunction.h"

#include "corvane/admin/tasks/taskEditCommon.h"
#include "corvane/admin/tasks/taskEditors.h"
#include "corvane/automation/pvTaskObject.h"

#include <QLabel>
#include <QVBoxLayout>

namespace admintasks {

TfrmTaskEditFunction::TfrmTaskEditFunction(QWidget* owner) : TfrmTaskEditBase(owner) {
    setObjectName(QStringLiteral("frmTaskEditFunction"));
    setWindowTitle(QStringLiteral("Update Action Properties"));
    auto* layout = new QVBoxLayout(editorArea(*this));
    auto* label = new QLabel(QStringLiteral("Select Action"));
    action_ = new TLookupCombo;
    fillActionLookup(*action_, taskEditShared().Module, false);
    label->setBuddy(action_);
    layout->addWidget(label);
    layout->addWidget(action_);
    // Loading a task fires this too, but pMarkModified ignores changes until the dialog has
    // finished loading.
    connect(action_, &QComboBox::currentIndexChanged, this, &TfrmTaskEditBase::pMarkModified);
}

void TfrmTaskEditFunction::pLoadFromTask(const automation::TpvTaskObject& task, const QString& taskName) {
    TfrmTaskEditBase::pLoadFromTask(task, taskName);
    // A task of another kind fails the cast and leaves the combo as it was.
    if (auto* t = dynamic_cast<const automation::TpvFunction*>(&task))
        action_->setValue(t->ActionID);
}

void TfrmTaskEditFunction::pSaveToTask(automation::TpvTaskObject& task, QString& taskName) {
    TfrmTaskEditBase::pSaveToTask(task, taskName);
    if (auto* t = dynamic_cast<automation::TpvFunction*>(&task))
        t->ActionID = action_->value().toInt();
}

bool TfrmTaskEditFunction::fValidateEntries() {
    if (!TfrmTaskEditBase::fValidateEntries())
        return false;
    // This must precede saving, because toInt on an empty value would store 0 as the action.
    if (!action_->hasValue())
        return refuseEntry(*this, RefuseBox::Warning, QStringLiteral("You must select an Action"), action_);
    return true;
}

} // namespace admintasks
