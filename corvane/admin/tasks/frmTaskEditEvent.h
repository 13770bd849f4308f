#pragma once
// TfrmTaskEditEvent: the editor of a scheduled event: the action it performs, whether it is
// enabled, its time of day and the dates it runs between. The date fields take the short date;
// leaving one with a text that is no date puts back the date it held before.

#include "corvane/admin/tasks/frmTaskEditBase.h"

#include "platform/datetime.h"

namespace admintasks {

class TLookupCombo;

class TfrmTaskEditEvent : public TfrmTaskEditBase {
    Q_OBJECT
public:
    explicit TfrmTaskEditEvent(QWidget* owner = nullptr);
    void pLoadFromTask(const automation::TpvTaskObject& task, const QString& taskName) override;
    void pSaveToTask(automation::TpvTaskObject& task, QString& taskName) override;
    bool fValidateEntries() override;

    // The check of a date field when it is left (both fields share it).
    void pDateExit(QLineEdit* field);

    TLookupCombo* actionCombo() const { return action_; }
    QCheckBox* enabledBox() const { return enabled_; }
    QTimeEdit* eventTimeEdit() const { return time_; }
    QLineEdit* startDateEdit() const { return begin_; }
    QLineEdit* endDateEdit() const { return end_; }
    QPushButton* startTodayButton() const { return beginToday_; }
    QPushButton* endTodayButton() const { return endToday_; }

    // A short date text and back; false for a text that is no date.
    static bool dateOfText(const QString& text, platform::TDateTime& date);
    static QString textOfDate(platform::TDateTime date);

private:
    void setDate(QLineEdit* field, platform::TDateTime date);
    platform::TDateTime& heldDate(QLineEdit* field);

    TLookupCombo* action_;
    QCheckBox* enabled_;
    QTimeEdit* time_;
    QLineEdit* begin_;
    QLineEdit* end_;
    QPushButton* beginToday_;
    QPushButton* endToday_;
    platform::TDateTime beginDate_ = 0;
    platform::TDateTime endDate_ = 0;
    platform::TDateTime eventDay_ = 0;
};

} // namespace admintasks
