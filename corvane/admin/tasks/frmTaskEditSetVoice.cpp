/*
 * Edits a two-character voice in a masked field and copies it between the field and the task. The
 * length is checked twice: on leaving the field, where the user is told and sent back, and in
 * fValidateEntries, which can refuse the entries as a whole. Load and save leave the text as it
 * is, with no change of case.
 */
#include "corvane/admin/tasks/frmTaskEditSetVoice.h"

#include "corvane/admin/tasks/taskEditCommon.h"
#include "corvane/automation/pvTaskObject.h"
#include "platform/dialogservice.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace admintasks {

// clang-format off
const char* const VoiceNote = "This task sets the Global voice value, sometimes referred to as Voice Number.\r\n\r\nYou must use two characters. Characters can be numbers or letters.\r\n\r\nThe value set with this task is used in converting the macro-characters \"##\". In other words, when interpreting a cart number that contains \"##\", the two characters set here replace the \"##\".";
// clang-format on

TfrmTaskEditSetVoice::TfrmTaskEditSetVoice(QWidget* owner) : TfrmTaskEditBase(owner) {
    setObjectName(QStringLiteral("frmTaskEditSetVoice"));
    setWindowTitle(QStringLiteral("Update Set Voice Properties"));
    auto* layout = new QVBoxLayout(editorArea(*this));
    auto* group = new QGroupBox(QStringLiteral(" Set Global Voice "));
    auto* row = new QHBoxLayout(group);
    auto* label = new QLabel(QStringLiteral("Voice"));
    // The mask accepts exactly two letters or digits, so "07" and "aB" match while "7" and "7-" do
    // not.
    voice_ = new TMaskEdit(QStringLiteral("[a-zA-Z0-9]{2,2}"));
    voice_->setAlignment(Qt::AlignCenter);
    // The start value already satisfies the mask, and it is set before the connection below so
    // that it does not mark the form as modified.
    voice_->setText(QStringLiteral("00"));
    label->setBuddy(voice_);
    row->addWidget(label);
    row->addWidget(voice_);
    layout->addWidget(group);
    layout->addWidget(noteGroup(QStringLiteral(" Set Voice Property "), QString::fromUtf8(VoiceNote)));
    connect(voice_, &QLineEdit::textChanged, this, &TfrmTaskEditBase::pMarkModified);
    // This handler has no result to return, so it can only report a short text and pull the focus
    // back; refusing the entries is left to fValidateEntries.
    voice_->OnExitCheck = [this] {
        if (voice_->text().size() < 2) {
            platform::ShowInformation(QStringLiteral("The Voice value must be 2-characters long."), this);
            voice_->setFocus();
        }
    };
}

void TfrmTaskEditSetVoice::pLoadFromTask(const automation::TpvTaskObject& task, const QString& taskName) {
    TfrmTaskEditBase::pLoadFromTask(task, taskName);
    if (auto* t = dynamic_cast<const automation::TpvSetVoice*>(&task))
        voice_->setText(t->Voice);
}

void TfrmTaskEditSetVoice::pSaveToTask(automation::TpvTaskObject& task, QString& taskName) {
    TfrmTaskEditBase::pSaveToTask(task, taskName);
    if (auto* t = dynamic_cast<automation::TpvSetVoice*>(&task))
        t->Voice = voice_->text();
}

bool TfrmTaskEditSetVoice::fValidateEntries() {
    if (!TfrmTaskEditBase::fValidateEntries())
        return false;
    // The test is for exactly two characters, so a longer text is refused as well as a shorter
    // one.
    if (voice_->text().size() != 2)
        return refuseEntry(*this, RefuseBox::Information,
                           QStringLiteral("You must enter a 2-character Voice."), voice_);
    return true;
}

} // namespace admintasks
