/*
 * Edits a task that stops recording, pairing a combo of record channels with two radio buttons for
 * how much to stop. The combo starts empty and gets its entries through pSetRecordChannels. The
 * task stores a channel as a device and channel pair, which shared helpers turn into a combo
 * choice on load and back into numbers on save.
 */
#include "corvane/admin/tasks/frmTaskEditStopRecord.h"

#include "corvane/admin/tasks/recordChannels.h"
#include "corvane/admin/tasks/taskEditCommon.h"
#include "corvane/automation/pvTaskObject.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace admintasks {

TfrmTaskEditStopRecord::TfrmTaskEditStopRecord(QWidget* owner) : TfrmTaskEditBase(owner) {
    setObjectName(QStringLiteral("frmTaskEditStopRecord"));
    setWindowTitle(QStringLiteral("Update Stop Record Properties"));
    auto* layout = new QVBoxLayout(editorArea(*this));
    auto* label = new QLabel(QStringLiteral("Record Channel to Stop"));
    channel_ = new QComboBox;
    label->setBuddy(channel_);
    auto* group = new QGroupBox(QStringLiteral(" Stop Record Options "));
    auto* radios = new QVBoxLayout(group);
    // A button group is not a widget, so no layout adopts it; the editor is its parent and deletes
    // it.
    option_ = new QButtonGroup(this);
    const QStringList names{QStringLiteral("Stop Background Recording Only"),
                            QStringLiteral("Stop All Recordings on Selected Channel")};
    for (int i = 0; i < names.size(); ++i) {
        auto* b = new QRadioButton(names[i]);
        // The loop index becomes the button's id, which loading and saving rely on: 0 is
        // background only, 1 is all recordings. Reordering the names would change what StopAll
        // means.
        option_->addButton(b, i);
        radios->addWidget(b);
    }
    // Set before the signals are connected, so the default choice does not mark the task as
    // modified.
    option_->button(0)->setChecked(true);
    layout->addWidget(label);
    layout->addWidget(channel_);
    layout->addWidget(group);
    connect(channel_, &QComboBox::currentIndexChanged, this, &TfrmTaskEditBase::pMarkModified);
    connect(option_, &QButtonGroup::idToggled, this, &TfrmTaskEditBase::pMarkModified);
}

// An index other than 0 or 1 gives null, since the group has no button with that id.
QRadioButton* TfrmTaskEditStopRecord::optionButton(int index) const {
    return qobject_cast<QRadioButton*>(option_->button(index));
}

void TfrmTaskEditStopRecord::pSetRecordChannels(const QStringList& channels) {
    fillRecordChannels(*channel_, channels);
}

void TfrmTaskEditStopRecord::pLoadFromTask(const automation::TpvTaskObject& task, const QString& taskName) {
    TfrmTaskEditBase::pLoadFromTask(task, taskName);
    if (auto* t = dynamic_cast<const automation::TpvStopRecord*>(&task)) {
        chooseRecordChannel(*channel_, t->RecordDevice, t->RecordChannel);
        // The group is exclusive, so checking one button also unchecks the other.
        option_->button(t->StopAll ? 1 : 0)->setChecked(true);
    }
}

void TfrmTaskEditStopRecord::pSaveToTask(automation::TpvTaskObject& task, QString& taskName) {
    TfrmTaskEditBase::pSaveToTask(task, taskName);
    if (auto* t = dynamic_cast<automation::TpvStopRecord*>(&task)) {
        // Both start at 0, so the values stored below are defined even if the helper sets neither.
        int device = 0, channel = 0;
        chosenRecordChannel(*channel_, device, channel);
        t->RecordDevice = device;
        t->RecordChannel = channel;
        // checkedId is -1 when no button is checked; StopAll then keeps the value the task already
        // had.
        if (option_->checkedId() >= 0)
            t->StopAll = option_->checkedId() == 1;
    }
}

bool TfrmTaskEditStopRecord::fValidateEntries() {
    if (!TfrmTaskEditBase::fValidateEntries())
        return false;
    // The index is -1 when the combo is empty or nothing is chosen in it.
    if (channel_->currentIndex() < 0)
        return refuseEntry(*this, RefuseBox::Information, QStringLiteral("You must select a Record Channel."),
                           channel_);
    return true;
}

} // namespace admintasks
