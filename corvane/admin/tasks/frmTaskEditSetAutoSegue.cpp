/*
 * Builds two exclusive radio buttons, puts a task's stored state into them on load and writes the
 * checked button's id back on save. The ids double as the stored values, 0 for On and 1 for Off,
 * so both directions share one numbering. Load and save run the base class part first, and a task
 * of another type gets that part alone.
 */
#include "corvane/admin/tasks/frmTaskEditSetAutoSegue.h"

#include "corvane/admin/tasks/taskEditCommon.h"
#include "corvane/automation/pvTaskObject.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

namespace admintasks {

// clang-format off
const char* const AutoSegueNote = "This task sets the Auto-Segue state, which controls automatic sequencing of playback from the broadcast log.\r\n\r\nSetting the value to \"On\" forces Auto-Segue on (or enabled).\r\n\r\nSetting the value to \"Off\" forces Auto-Segue off (or disabled).";
// clang-format on

TfrmTaskEditSetAutoSegue::TfrmTaskEditSetAutoSegue(QWidget* owner) : TfrmTaskEditBase(owner) {
    setObjectName(QStringLiteral("frmTaskEditSetAutoSegue"));
    setWindowTitle(QStringLiteral("Update Set Auto-Segue Properties"));
    auto* layout = new QVBoxLayout(editorArea(*this));
    auto* group = new QGroupBox(QStringLiteral(" Set Auto-Segue State "));
    auto* radios = new QVBoxLayout(group);
    state_ = new QButtonGroup(this);
    const QStringList names{QStringLiteral("On"), QStringLiteral("Off")};
    for (int i = 0; i < names.size(); ++i) {
        auto* b = new QRadioButton(names[i]);
        // The loop index becomes the button id, so the order of the names decides what a saved 0
        // or 1 means.
        state_->addButton(b, i);
        radios->addWidget(b);
    }
    state_->button(0)->setChecked(true);
    layout->addWidget(group);
    layout->addWidget(
        noteGroup(QStringLiteral(" Set Auto-Segue State Property "), QString::fromUtf8(AutoSegueNote)));
    // Connected after the first button is checked, so building the form does not call
    // pMarkModified.
    connect(state_, &QButtonGroup::idToggled, this, &TfrmTaskEditBase::pMarkModified);
}

QRadioButton* TfrmTaskEditSetAutoSegue::stateButton(int index) const {
    return qobject_cast<QRadioButton*>(state_->button(index));
}

void TfrmTaskEditSetAutoSegue::pLoadFromTask(const automation::TpvTaskObject& task, const QString& taskName) {
    TfrmTaskEditBase::pLoadFromTask(task, taskName);
    // Only 0 selects On: a stored 5 shows as Off and is saved back as 1.
    if (auto* t = dynamic_cast<const automation::TpvSetAutoSegue*>(&task))
        state_->button(t->State == 0 ? 0 : 1)->setChecked(true);
}

void TfrmTaskEditSetAutoSegue::pSaveToTask(automation::TpvTaskObject& task, QString& taskName) {
    TfrmTaskEditBase::pSaveToTask(task, taskName);
    // checkedId gives -1 when no button is checked, and the stored state is then kept.
    if (auto* t = dynamic_cast<automation::TpvSetAutoSegue*>(&task))
        t->State = state_->checkedId() < 0 ? t->State : state_->checkedId();
}

} // namespace admintasks
