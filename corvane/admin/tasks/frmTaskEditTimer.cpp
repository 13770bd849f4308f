/*
 * Edits the duration of a timer task as masked text. Loading formats the task's number into the
 * field, while validating and saving parse the text back with the same helper. The field also has
 * a check of its own that reports a mask error and returns the focus to it.
 */
#include "corvane/admin/tasks/frmTaskEditTimer.h"

#include "corvane/admin/tasks/taskEditCommon.h"
#include "corvane/automation/pvTaskObject.h"
#include "platform/dialogservice.h"

#include <QLabel>
#include <QVBoxLayout>

namespace admintasks {

// clang-format off
const char* const TimerNote = "The timer duration is expressed in hours, minutes, seconds and hundredths of a second. It is the amount of time a running Action will \"wait\" until the next task in the action list is performed.";
// clang-format on

TfrmTaskEditTimer::TfrmTaskEditTimer(QWidget* owner) : TfrmTaskEditBase(owner) {
    setObjectName(QStringLiteral("frmTaskEditTimer"));
    setWindowTitle(QStringLiteral("Update Timer Properties"));
    auto* layout = new QVBoxLayout(editorArea(*this));
    auto* label = new QLabel(QStringLiteral("Timer Duration"));
    duration_ = new TMaskEdit(QString::fromLatin1(DurationMask));
    duration_->setAlignment(Qt::AlignCenter);
    // Gives a new editor a complete zero value. It comes before the connection to pMarkModified,
    // so it does not count as a change by the user.
    duration_->setText(QStringLiteral("00:00:00.000"));
    label->setBuddy(duration_);
    layout->addWidget(label);
    layout->addWidget(duration_);
    layout->addWidget(noteGroup(QStringLiteral(" Timer Properties "), QString::fromUtf8(TimerNote)));
    connect(duration_, &QLineEdit::textChanged, this, &TfrmTaskEditBase::pMarkModified);
    // The handler captures the editor itself, and the field that holds it is part of that editor,
    // so the pointer stays good as long as the field does.
    duration_->OnExitCheck = [this] {
        platform::ShowInformation(QStringLiteral("Duration: ") + duration_->text() + QLatin1Char(' ') +
                                      TMaskEdit::MaskErrorText() +
                                      QStringLiteral("\r\nThe value must be in the format hh:mm:ss.xx"),
                                  this);
        // The message takes the focus, so it is given back only after the message call returns.
        duration_->setFocus();
    };
}

void TfrmTaskEditTimer::pLoadFromTask(const automation::TpvTaskObject& task, const QString& taskName) {
    TfrmTaskEditBase::pLoadFromTask(task, taskName);
    // A duration of zero or less leaves the field's text alone, so a freshly built editor goes on
    // showing 00:00:00.000.
    if (auto* t = dynamic_cast<const automation::TpvTimer*>(&task))
        if (t->Duration > 0)
            duration_->setText(durationText(t->Duration));
}

void TfrmTaskEditTimer::pSaveToTask(automation::TpvTaskObject& task, QString& taskName) {
    TfrmTaskEditBase::pSaveToTask(task, taskName);
    if (auto* t = dynamic_cast<automation::TpvTimer*>(&task)) {
        double d = 0;
        // Parses into a local first, so text that cannot be read leaves the task's stored duration
        // unchanged.
        if (durationOfText(duration_->text(), d))
            t->Duration = d;
    }
}

bool TfrmTaskEditTimer::fValidateEntries() {
    if (!TfrmTaskEditBase::fValidateEntries())
        return false;
    double d = 0;
    // The parse is tested before d is compared, so unreadable text and a duration of zero end in
    // the same message.
    if (!durationOfText(duration_->text(), d) || d <= 0)
        return refuseEntry(*this, RefuseBox::Information,
                           QStringLiteral("You must enter a Timer Duration value greater than zero."),
                           duration_);
    return true;
}

} // namespace admintasks
