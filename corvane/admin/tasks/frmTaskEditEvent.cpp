/*
 * Edits a scheduled event: its action, enabled flag, time of day, and start and end dates. Each
 * date lives twice, as text in a line edit and as a held value in beginDate_ or endDate_; leaving
 * a field either takes the text into the held value or puts the held value back as text. Loading
 * fills both through setDate, while validating and saving read the text again and fall back on the
 * held date.
 */
#include "corvane/admin/tasks/frmTaskEditEvent.h"

#include "corvane/admin/tasks/taskEditCommon.h"
#include "corvane/admin/tasks/taskEditors.h"
#include "corvane/automation/pvTaskObject.h"
#include "platform/clock.h"
#include "platform/dialogservice.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <cmath>

namespace admintasks {

// clang-format off
const char* const EventHelpText = "Select the modes of operation for which this Action will be valid, along with the days and hours (or hour parts) it will be valid.  All conditions must be met for the Action to be performed.";
// clang-format on

namespace {

// A line edit that tells its owner when it is left.
class TDateEdit : public QLineEdit {
public:
    // May stay empty; focusOutEvent tests it before calling.
    std::function<void()> OnExit;

protected:
    // Lets QLineEdit finish its own focus handling before the owner may change the text. The
    // active-window test skips the focus loss that comes from the window itself going inactive, so
    // switching to another program in mid-entry raises no message.
    void focusOutEvent(QFocusEvent* event) override {
        QLineEdit::focusOutEvent(event);
        if (OnExit && window()->isActiveWindow())
            OnExit();
    }
};

} // namespace

TfrmTaskEditEvent::TfrmTaskEditEvent(QWidget* owner) : TfrmTaskEditBase(owner) {
    setObjectName(QStringLiteral("frmTaskEditEvent"));
    setWindowTitle(QStringLiteral("Update Scheduled Event Properties"));
    // The name caption belongs to the base, which offers no accessor for it, so it is found as the
    // label whose buddy is the name edit.
    for (QLabel* label : mainPage()->findChildren<QLabel*>())
        if (label->buddy() == taskNameEdit())
            label->setText(QStringLiteral("Event Name"));
    helpText()->setText(QString::fromUtf8(EventHelpText));

    auto* layout = new QVBoxLayout(editorArea(*this));
    auto* actionLabel = new QLabel(QStringLiteral("Select Action to Perform"));
    action_ = new TLookupCombo;
    fillActionLookup(*action_, taskEditShared().Module, true);
    action_->setToolTip(QStringLiteral("Action to be performed with this event"));
    actionLabel->setBuddy(action_);
    layout->addWidget(actionLabel);
    layout->addWidget(action_);

    auto* group = new QGroupBox(QStringLiteral(" Event Properties "));
    auto* grid = new QGridLayout(group);
    enabled_ = new QCheckBox(QStringLiteral("Event Enabled"));
    enabled_->setToolTip(QStringLiteral("Uncheck to DISABLE event"));
    time_ = new QTimeEdit;
    time_->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    time_->setToolTip(QStringLiteral("Event execution time, in 24-hour format"));
    // OnExit exists only on TDateEdit while begin_ and end_ are plain QLineEdit pointers, so these
    // typed locals are kept for hooking up the handlers below.
    auto* beginEdit = new TDateEdit;
    auto* endEdit = new TDateEdit;
    begin_ = beginEdit;
    end_ = endEdit;
    begin_->setToolTip(QStringLiteral("Event start date"));
    end_->setToolTip(QStringLiteral("Event end date"));
    beginToday_ = new QPushButton(QStringLiteral("Today"));
    endToday_ = new QPushButton(QStringLiteral("Today"));
    auto* timeLabel = new QLabel(QStringLiteral("Event Time (Time to Perform)"));
    auto* beginLabel = new QLabel(QStringLiteral("Start Date"));
    auto* endLabel = new QLabel(QStringLiteral("End Date"));
    timeLabel->setBuddy(time_);
    beginLabel->setBuddy(begin_);
    endLabel->setBuddy(end_);
    grid->addWidget(enabled_, 0, 0, 1, 3);
    grid->addWidget(timeLabel, 1, 0);
    grid->addWidget(time_, 1, 1);
    grid->addWidget(beginLabel, 2, 0);
    grid->addWidget(begin_, 2, 1);
    grid->addWidget(beginToday_, 2, 2);
    grid->addWidget(endLabel, 3, 0);
    grid->addWidget(end_, 3, 1);
    grid->addWidget(endToday_, 3, 2);
    layout->addWidget(group);

    beginEdit->OnExit = [this] { pDateExit(begin_); };
    endEdit->OnExit = [this] { pDateExit(end_); };
    // Going through setDate changes the held date along with the text, so a later restore brings
    // back today and not the earlier date.
    connect(beginToday_, &QPushButton::clicked, this, [this] { setDate(begin_, platform::Date()); });
    connect(endToday_, &QPushButton::clicked, this, [this] { setDate(end_, platform::Date()); });
    connect(action_, &QComboBox::currentIndexChanged, this, &TfrmTaskEditBase::pMarkModified);
    connect(enabled_, &QCheckBox::toggled, this, &TfrmTaskEditBase::pMarkModified);
    connect(time_, &QTimeEdit::timeChanged, this, &TfrmTaskEditBase::pMarkModified);
    connect(begin_, &QLineEdit::textChanged, this, &TfrmTaskEditBase::pMarkModified);
    connect(end_, &QLineEdit::textChanged, this, &TfrmTaskEditBase::pMarkModified);
}

// Matches the text's parts to the order of the short date format. With the format M/d/yyyy and the
// separator "/", "3/7/24" gives month 3, day 7 and year 2024. The text must split into exactly
// three whole numbers, and those early refusals leave date untouched.
bool TfrmTaskEditEvent::dateOfText(const QString& text, platform::TDateTime& date) {
    const platform::FormatSettings& fs = platform::formatSettings();
    const QStringList order = fs.shortDateFormat.split(QLatin1Char('/'));
    const QStringList parts = text.trimmed().split(fs.dateSeparator);
    if (parts.size() != 3 || order.size() != 3)
        return false;
    // A part the format does not name stays at -1 and is passed to TryEncodeDate like that.
    int y = -1, m = -1, d = -1;
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        const int v = parts[i].toInt(&ok);
        if (!ok || parts[i].isEmpty())
            return false;
        const QChar c = order[i].isEmpty() ? QChar() : order[i][0].toLower();
        // Years of one or two digits pivot at 50: 49 becomes 2049 and 50 becomes 1950. Longer ones
        // are taken as typed.
        if (c == QLatin1Char('y'))
            y = parts[i].size() <= 2 ? (v < 50 ? 2000 + v : 1900 + v) : v;
        else if (c == QLatin1Char('m'))
            m = v;
        else if (c == QLatin1Char('d'))
            d = v;
    }
    return platform::TryEncodeDate(y, m, d, date);
}

QString TfrmTaskEditEvent::textOfDate(platform::TDateTime date) {
    return platform::FormatDateTime(QStringLiteral("ddddd"), date);
}

// Returns a reference so that callers can assign through it. Whatever is not begin_ maps to the
// end date, so a third date field would need its own case here.
platform::TDateTime& TfrmTaskEditEvent::heldDate(QLineEdit* field) {
    return field == begin_ ? beginDate_ : endDate_;
}

void TfrmTaskEditEvent::setDate(QLineEdit* field, platform::TDateTime date) {
    // The floor drops the time of day, so 45000.75 is held as 45000 and the two dates compare by
    // whole days.
    heldDate(field) = std::floor(date);
    field->setText(textOfDate(heldDate(field)));
}

// An empty field silently gets its held date back. A valid text updates the held date but stays as
// typed, and a text that is no date is reported and replaced.
void TfrmTaskEditEvent::pDateExit(QLineEdit* field) {
    const QString text = field->text();
    if (text.trimmed().isEmpty()) {
        field->setText(textOfDate(heldDate(field)));
        return;
    }
    platform::TDateTime date = 0;
    if (dateOfText(text, date)) {
        heldDate(field) = date;
        return;
    }
    platform::ShowInformation(text + QStringLiteral(" : ") + TMaskEdit::MaskErrorText() +
                                  QStringLiteral("\r\nDate reset to original value."),
                              this);
    field->setText(textOfDate(heldDate(field)));
    // Focus has already moved on by the time this check runs, so it is handed back for another
    // try.
    field->setFocus();
}

void TfrmTaskEditEvent::pLoadFromTask(const automation::TpvTaskObject& task, const QString& taskName) {
    TfrmTaskEditBase::pLoadFromTask(task, taskName);
    if (auto* t = dynamic_cast<const automation::TpvEvent*>(&task)) {
        action_->setValue(t->ActionID);
        enabled_->setChecked(t->Enabled);
        // The time edit takes only a time of day, so the day part of EventTime is kept aside and
        // added again on saving: 2.5 loads as day 2 and 12:00 and is saved as 2.5.
        eventDay_ = platform::DatePart(t->EventTime);
        const platform::TimeParts tp = platform::DecodeTime(t->EventTime);
        time_->setTime(QTime(tp.hour, tp.minute, tp.second, tp.msec));
        setDate(begin_, t->BeginDate);
        setDate(end_, t->EndDate);
    }
}

void TfrmTaskEditEvent::pSaveToTask(automation::TpvTaskObject& task, QString& taskName) {
    TfrmTaskEditBase::pSaveToTask(task, taskName);
    if (auto* t = dynamic_cast<automation::TpvEvent*>(&task)) {
        t->ActionID = action_->value().toInt();
        t->Enabled = enabled_->isChecked();
        const QTime tm = time_->time();
        t->EventTime = eventDay_ + platform::EncodeTime(tm.hour(), tm.minute(), tm.second(), tm.msec());
        platform::TDateTime d = 0;
        // The text is parsed again rather than relying on the exit check having run for the field;
        // a text that does not parse saves the held date.
        t->BeginDate = dateOfText(begin_->text(), d) ? d : beginDate_;
        t->EndDate = dateOfText(end_->text(), d) ? d : endDate_;
    }
}

bool TfrmTaskEditEvent::fValidateEntries() {
    if (!TfrmTaskEditBase::fValidateEntries())
        return false;
    // Without a selection there is no ID to store, so saving must not get past this point.
    if (!action_->hasValue())
        return refuseEntry(*this, RefuseBox::Warning, QStringLiteral("You must select an Action"), action_);
    // Starting from the held dates means a text refused for its shape is compared by the date the
    // field held before.
    platform::TDateTime b = beginDate_, e = endDate_;
    dateOfText(begin_->text(), b);
    dateOfText(end_->text(), e);
    // Equal dates pass, which allows an event that runs on a single day.
    if (e < b)
        return refuseEntry(*this, RefuseBox::Warning, QStringLiteral("The end falls before the start date."),
                           end_);
    return true;
}

} // namespace admintasks
