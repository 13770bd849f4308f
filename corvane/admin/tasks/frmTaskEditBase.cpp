/*
 * Edits the name of a task and the conditions under which it is valid: modes, days and a time
 * range. The dialog has two pages, and one button switches between them. pLoadFromTask copies a
 * task into the controls, done refuses to accept until fValidateEntries passes, and pSaveToTask
 * copies the controls back without checking them, so it belongs after an accepted dialog. loading_
 * stays set until the first show, so values loaded before that do not enable Apply.
 */
#include "corvane/admin/tasks/frmTaskEditBase.h"

#include "common/ui/messageForm.h"
#include "corvane/automation/pvTaskObject.h"
#include "platform/dialogservice.h"

#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace admintasks {

namespace {

// Keeps the value within one day: a negative one becomes 00:00:00, 86400 wraps to 00:00:00 and
// 90000 gives 01:00:00.
QTime timeOfSeconds(int seconds) {
    if (seconds < 0)
        seconds = 0;
    return QTime(0, 0).addSecs(seconds % 86400);
}

// The reverse of timeOfSeconds for 0 to 86399; 08:30:00 gives 30600.
int secondsOfTime(const QTime& t) {
    return t.hour() * 3600 + t.minute() * 60 + t.second();
}

} // namespace

TfrmTaskEditBase::TfrmTaskEditBase(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmTaskEditBase"));
    setWindowTitle(QStringLiteral("Task Properties"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    pages_ = new QStackedWidget(this);

    mainPage_ = new QWidget;
    mainPage_->setObjectName(QStringLiteral("Main"));
    auto* mainLayout = new QGridLayout(mainPage_);
    auto* nameLabel = new QLabel(QStringLiteral("Task Name"));
    name_ = new QLineEdit;
    name_->setMaxLength(30);
    nameLabel->setBuddy(name_);
    mainLayout->addWidget(nameLabel, 0, 0);
    mainLayout->addWidget(name_, 0, 1);
    mainLayout->setRowStretch(1, 1);
    mainLayout->setColumnStretch(1, 1);
    pages_->addWidget(mainPage_);

    advancedPage_ = new QWidget;
    advancedPage_->setObjectName(QStringLiteral("Advanced"));
    auto* adv = new QGridLayout(advancedPage_);

    modesGroup_ = new QGroupBox(QStringLiteral(" &Valid Modes "));
    auto* modesLayout = new QVBoxLayout(modesGroup_);
    const QStringList modeNames{QStringLiteral("Emergency"), QStringLiteral("Live"),
                                QStringLiteral("Automation"), QStringLiteral("Satellite")};
    // The position of a name is also its bit in ValidModes, so reordering modeNames would change
    // the meaning of stored tasks.
    for (int i = 0; i < 4; ++i) {
        modes_[i] = new QCheckBox(modeNames[i]);
        modesLayout->addWidget(modes_[i]);
        connect(modes_[i], &QCheckBox::toggled, this, &TfrmTaskEditBase::pMarkModified);
    }
    modesMenu_ = groupMenu(modesGroup_);

    daysGroup_ = new QGroupBox(QStringLiteral(" Valid &Days "));
    auto* daysLayout = new QVBoxLayout(daysGroup_);
    // Day i is stored as bit i + 1, so the order of this list matters too; value(i) gives an empty
    // caption if the list is shorter than seven.
    const QStringList& dayNames = automation::WeekDayLongNames();
    for (int i = 0; i < 7; ++i) {
        days_[i] = new QCheckBox(dayNames.value(i));
        daysLayout->addWidget(days_[i]);
        connect(days_[i], &QCheckBox::toggled, this, &TfrmTaskEditBase::pMarkModified);
    }
    daysMenu_ = groupMenu(daysGroup_);

    auto* hoursGroup = new QGroupBox(QStringLiteral(" Valid Hours / Hour Parts "));
    auto* hours = new QGridLayout(hoursGroup);
    hourParts_ = new QCheckBox(QStringLiteral("&Use Hour Parts"));
    startTimeLabel_ = new QLabel(QStringLiteral("&Start Time"));
    endTimeLabel_ = new QLabel(QStringLiteral("&End Time"));
    startTime_ = new QTimeEdit;
    endTime_ = new QTimeEdit;
    for (QTimeEdit* t : {startTime_, endTime_}) {
        t->setDisplayFormat(QStringLiteral("HH:mm:ss"));
        connect(t, &QTimeEdit::timeChanged, this, &TfrmTaskEditBase::pMarkModified);
    }
    startTimeLabel_->setBuddy(startTime_);
    endTimeLabel_->setBuddy(endTime_);
    auto* startMinuteLabel = new QLabel(QStringLiteral("S&tart Minute"));
    auto* endMinuteLabel = new QLabel(QStringLiteral("E&nd Minute"));
    startMinute_ = new QSpinBox;
    endMinute_ = new QSpinBox;
    // The minute boxes start disabled to match the unchecked "Use Hour Parts" box;
    // hourPartsChanged enables them.
    for (QSpinBox* s : {startMinute_, endMinute_}) {
        s->setRange(0, 59);
        s->setEnabled(false);
        connect(s, &QSpinBox::valueChanged, this, &TfrmTaskEditBase::pMarkModified);
    }
    startMinuteLabel->setBuddy(startMinute_);
    endMinuteLabel->setBuddy(endMinute_);
    hours->addWidget(hourParts_, 0, 0, 1, 2);
    hours->addWidget(startTimeLabel_, 1, 0);
    hours->addWidget(startTime_, 1, 1);
    hours->addWidget(endTimeLabel_, 2, 0);
    hours->addWidget(endTime_, 2, 1);
    hours->addWidget(startMinuteLabel, 3, 0);
    hours->addWidget(startMinute_, 3, 1);
    hours->addWidget(endMinuteLabel, 4, 0);
    hours->addWidget(endMinute_, 4, 1);
    // Goes to hourPartsChanged rather than straight to pMarkModified, as the time fields must
    // change with the box; that method marks the change itself.
    connect(hourParts_, &QCheckBox::toggled, this, &TfrmTaskEditBase::hourPartsChanged);

    auto* helpGroup = new QGroupBox(QStringLiteral(" Advanced Properties "));
    auto* helpLayout = new QVBoxLayout(helpGroup);
    help_ = new QLabel(QStringLiteral("Select the modes of operation, the days, and hours (or hour parts) "
                                      "the task will be valid.\r\nAll conditions must be met for the "
                                      "task to be performed."));
    help_->setAlignment(Qt::AlignCenter);
    help_->setWordWrap(true);
    helpLayout->addWidget(help_);

    adv->addWidget(modesGroup_, 0, 0);
    adv->addWidget(daysGroup_, 0, 1, 2, 1);
    adv->addWidget(hoursGroup, 0, 2, 2, 1);
    adv->addWidget(helpGroup, 2, 0, 1, 3);
    pages_->addWidget(advancedPage_);

    apply_ = new QPushButton(QStringLiteral("&Apply"));
    apply_->setEnabled(false);
    apply_->setDefault(true);
    cancel_ = new QPushButton(QStringLiteral("&Cancel"));
    modeDays_ = new QPushButton(QStringLiteral("&Mode / Days"));
    helpBtn_ = new QPushButton(QStringLiteral("&Help"));
    helpBtn_->setVisible(false);
    connect(apply_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(modeDays_, &QPushButton::clicked, this, &TfrmTaskEditBase::switchPage);
    connect(name_, &QLineEdit::textChanged, this, &TfrmTaskEditBase::pMarkModified);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(modeDays_);
    bottom->addStretch(1);
    bottom->addWidget(helpBtn_);
    bottom->addWidget(apply_);
    bottom->addWidget(cancel_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages_);
    layout->addLayout(bottom);
    // Ties the window to its layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    pages_->setCurrentWidget(mainPage_);
}

// Builds the right-click menu of a check box group. The group owns the menu, and the popup
// position is mapped from group to screen coordinates because QMenu::popup expects global ones.
QMenu* TfrmTaskEditBase::groupMenu(QGroupBox* group) {
    auto* menu = new QMenu(group);
    QAction* all = menu->addAction(QStringLiteral("Check All"));
    QAction* none = menu->addAction(QStringLiteral("UnCheck All"));
    connect(all, &QAction::triggered, this, [this, group] { checkAll(group, true); });
    connect(none, &QAction::triggered, this, [this, group] { checkAll(group, false); });
    group->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(group, &QWidget::customContextMenuRequested, menu,
            [menu, group](const QPoint& pos) { menu->popup(group->mapToGlobal(pos)); });
    return menu;
}

// Works on whatever check boxes the group contains, so a box added to it later is covered. The
// call at the end marks the task modified even when every box already had the wanted state and
// sent no signal.
void TfrmTaskEditBase::checkAll(QGroupBox* group, bool checked) {
    for (QCheckBox* box : group->findChildren<QCheckBox*>())
        box->setChecked(checked);
    pMarkModified();
}

// Until the first show this does nothing, which keeps Apply disabled while pLoadFromTask fills the
// controls. Once enabled, Apply is not disabled again here, even if the old values are put back.
void TfrmTaskEditBase::pMarkModified() {
    if (!loading_)
        apply_->setEnabled(true);
}

// Switches the two time fields between full times and whole hours. Turning hour parts off again
// brings back the full format but not the minutes and seconds that were cut.
void TfrmTaskEditBase::hourPartsChanged() {
    const bool on = hourParts_->isChecked();
    startMinute_->setEnabled(on);
    endMinute_->setEnabled(on);
    if (on) {
        startTimeLabel_->setText(QStringLiteral("&Start Hour"));
        endTimeLabel_->setText(QStringLiteral("&End Hour"));
        // With only "HH" displayed, leftover minutes would be invisible and still be saved.
        // 08:45:30 therefore becomes 08:00:00 before the format changes.
        for (QTimeEdit* t : {startTime_, endTime_}) {
            t->setTime(QTime(t->time().hour(), 0, 0));
            t->setDisplayFormat(QStringLiteral("HH"));
        }
    } else {
        startTimeLabel_->setText(QStringLiteral("&Start Time"));
        endTimeLabel_->setText(QStringLiteral("&End Time"));
        for (QTimeEdit* t : {startTime_, endTime_})
            t->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    }
    pMarkModified();
}

void TfrmTaskEditBase::pLoadFromTask(const automation::TpvTaskObject& task, const QString& taskName) {
    name_->setText(taskName);
    for (int i = 0; i < 4; ++i)
        modes_[i]->setChecked(task.ValidModes & (1u << i));
    // The first day box is bit 1 (value 2) and the seventh is bit 7 (value 128); bit 0 stands for
    // no box.
    for (int i = 0; i < 7; ++i)
        days_[i]->setChecked(task.ValidDays & (1u << (i + 1)));
    // The box first: switching hour parts cuts the times to whole hours, and the stored times
    // must come after that.
    hourParts_->setChecked(task.UseHourParts);
    startTime_->setTime(timeOfSeconds(task.StartTime));
    endTime_->setTime(timeOfSeconds(task.EndTime));
    // The task holds these minutes in seconds: 900 shows as 15. Division drops a remainder, so 930
    // also shows as 15 and is saved as 900, and the spin box limits the result to 0 to 59.
    startMinute_->setValue(task.StartMinute / 60);
    endMinute_->setValue(task.EndMinute / 60);
}

// Both masks are built from zero, so bits without a check box do not survive a save. Modes 0 and 2
// checked give ValidModes 5; the first two days give ValidDays 6.
void TfrmTaskEditBase::pSaveToTask(automation::TpvTaskObject& task, QString& taskName) {
    taskName = name_->text();
    std::uint8_t modes = 0;
    for (int i = 0; i < 4; ++i)
        if (modes_[i]->isChecked())
            modes |= std::uint8_t(1u << i);
    std::uint8_t days = 0;
    for (int i = 0; i < 7; ++i)
        if (days_[i]->isChecked())
            days |= std::uint8_t(1u << (i + 1));
    task.ValidModes = modes;
    task.ValidDays = days;
    task.UseHourParts = hourParts_->isChecked();
    task.StartTime = secondsOfTime(startTime_->time());
    task.EndTime = secondsOfTime(endTime_->time());
    task.StartMinute = startMinute_->value() * 60;
    task.EndMinute = endMinute_->value() * 60;
}

// Stops at the first problem, so the user sees one message at a time. The checks run in page
// order: name, modes, days, times, then minutes.
bool TfrmTaskEditBase::fValidateEntries() {
    // Turns to the page holding the faulty entry before setting the focus, as the field may be on
    // the hidden page. It returns false so that each check can return its result directly.
    auto fail = [this](const QString& message, QWidget* page, QWidget* focus) {
        platform::ShowWarning(message, this);
        showPage(page);
        focus->setFocus();
        return false;
    };
    if (name_->text().isEmpty())
        return fail(QStringLiteral("You must assign a task name."), mainPage_, name_);
    bool anyMode = false;
    for (QCheckBox* box : modes_)
        anyMode = anyMode || box->isChecked();
    if (!anyMode)
        return fail(QStringLiteral("You must select at least one valid mode of operation."), advancedPage_,
                    modesGroup_);
    bool anyDay = false;
    for (QCheckBox* box : days_)
        anyDay = anyDay || box->isChecked();
    if (!anyDay)
        return fail(QStringLiteral("You must select at least one valid day for the task."), advancedPage_,
                    daysGroup_);
    const int start = secondsOfTime(startTime_->time());
    const int end = secondsOfTime(endTime_->time());
    const bool hourParts = hourParts_->isChecked();
    // A range past midnight is refused: 22:00 to 02:00 compares 7200 with 79200. Equal times pass
    // only with hour parts, where start and end hour 8 mean that one hour, narrowed by the
    // minutes.
    if (end < start || (!hourParts && end == start))
        return fail(QStringLiteral("The end time must be greater than the start time for the task."),
                    advancedPage_, startTime_);
    // The minutes count only with hour parts on; otherwise the disabled boxes may hold any values.
    // Equal minutes pass.
    if (hourParts && startMinute_->value() > endMinute_->value())
        return fail(QStringLiteral("The end minute must be greater than the start minute for the task."),
                    advancedPage_, startMinute_);
    return true;
}

// Leaving without the base call keeps the dialog open with the entries intact. Cancel arrives with
// another result and is not validated.
void TfrmTaskEditBase::done(int result) {
    if (result == QDialog::Accepted && !fValidateEntries())
        return;
    QDialog::done(result);
}

void TfrmTaskEditBase::switchPage() {
    showPage(pages_->currentWidget() == mainPage_ ? advancedPage_ : mainPage_);
}

// Page changes by the button and by a failed check both come through here, so the button caption
// stays in step with the page.
void TfrmTaskEditBase::showPage(QWidget* page) {
    pages_->setCurrentWidget(page);
    updateModeDaysCaption();
}

// The caption names the page the button leads to, not the one shown.
void TfrmTaskEditBase::updateModeDaysCaption() {
    modeDays_->setText(pages_->currentWidget() == mainPage_ ? QStringLiteral("&Mode / Days")
                                                            : QStringLiteral("&Main"));
}

// Makes each mode and day check box paint its own background instead of letting the group show
// through.
void TfrmTaskEditBase::makeBordersOpaque() {
    for (QGroupBox* group : {modesGroup_, daysGroup_})
        for (QCheckBox* box : group->findChildren<QCheckBox*>())
            box->setAutoFillBackground(true);
}

void TfrmTaskEditBase::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Runs once, at the first show. Clearing loading_ comes last, and from then on a change by the
    // user enables Apply.
    if (loading_) {
        makeBordersOpaque();
        if (parentWidget())
            ui::CenterOverForm(parentWidget(), this);
        loading_ = false;
    }
}

void TfrmTaskEditBase::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // Applies the backgrounds again after a style change. Before the first show this is skipped,
    // since showEvent does the same work then.
    if (event->type() == QEvent::StyleChange && !loading_)
        makeBordersOpaque();
}

} // namespace admintasks
