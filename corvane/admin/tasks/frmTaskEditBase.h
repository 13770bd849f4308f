#pragma once
// TfrmTaskEditBase: the dialog every task editor derives from. It holds the fields all task kinds
// share (the name, the modes and days a task is valid on, its hours or hour parts) on two pages
// with hidden tabs, the close check run when Apply closes it, and the "modified" logic: Apply
// stays disabled until something changes after the dialog was first shown.

#include <QDialog>
#include <QString>
#include <QStringList>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QTimeEdit;

namespace automation {
class TpvTaskObject;
}

namespace admintasks {

class TfrmTaskEditBase : public QDialog {
    Q_OBJECT
public:
    explicit TfrmTaskEditBase(QWidget* owner = nullptr);

    // Shows the task's shared fields and the name; a derived editor loads its own fields after.
    virtual void pLoadFromTask(const automation::TpvTaskObject& task, const QString& taskName);
    // Writes the entries into the task and returns the name in taskName.
    virtual void pSaveToTask(automation::TpvTaskObject& task, QString& taskName);
    // The close check: true when the entries may be stored; else the first failure's warning was
    // shown and its control focused.
    virtual bool fValidateEntries();
    // Enables Apply unless the dialog is still loading.
    void pMarkModified();

    // The recording editors' lists: the record channels offered and the station nodes (a comma
    // text) of the distribution list. The base has neither.
    virtual void pSetRecordChannels(const QStringList& channels) { Q_UNUSED(channels); }
    virtual void pSetDistributionNodes(const QString& commaText) { Q_UNUSED(commaText); }

    bool Loading() const { return loading_; }

    // Controls, for the derived editors and the tests.
    QStackedWidget* pages() const { return pages_; }
    QWidget* mainPage() const { return mainPage_; }
    QWidget* advancedPage() const { return advancedPage_; }
    QLineEdit* taskNameEdit() const { return name_; }
    QGroupBox* modesGroup() const { return modesGroup_; }
    QGroupBox* daysGroup() const { return daysGroup_; }
    QCheckBox* modeItem(int i) const { return modes_[i]; }
    QCheckBox* dayItem(int i) const { return days_[i]; }
    QCheckBox* hourPartsBox() const { return hourParts_; }
    QTimeEdit* startTimeEdit() const { return startTime_; }
    QTimeEdit* endTimeEdit() const { return endTime_; }
    QSpinBox* startMinuteEdit() const { return startMinute_; }
    QSpinBox* endMinuteEdit() const { return endMinute_; }
    QLabel* startTimeLabel() const { return startTimeLabel_; }
    QLabel* endTimeLabel() const { return endTimeLabel_; }
    QLabel* helpText() const { return help_; }
    QPushButton* applyButton() const { return apply_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* modeDaysButton() const { return modeDays_; }
    QPushButton* helpButton() const { return helpBtn_; }
    QMenu* modesMenu() const { return modesMenu_; }
    QMenu* daysMenu() const { return daysMenu_; }

    // "Mode / Days": the other page.
    void switchPage();
    // The popup menus' commands on a group's items.
    void checkAll(QGroupBox* group, bool checked);

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    // Shows a page and brings the "Mode / Days" button's caption up to date.
    void showPage(QWidget* page);

private:
    void hourPartsChanged();
    void updateModeDaysCaption();
    void makeBordersOpaque();
    QMenu* groupMenu(QGroupBox* group);

    bool loading_ = true;
    QStackedWidget* pages_;
    QWidget* mainPage_;
    QWidget* advancedPage_;
    QLineEdit* name_;
    QGroupBox* modesGroup_;
    QGroupBox* daysGroup_;
    QCheckBox* modes_[4];
    QCheckBox* days_[7];
    QCheckBox* hourParts_;
    QTimeEdit* startTime_;
    QTimeEdit* endTime_;
    QSpinBox* startMinute_;
    QSpinBox* endMinute_;
    QLabel* startTimeLabel_;
    QLabel* endTimeLabel_;
    QLabel* help_;
    QPushButton* apply_;
    QPushButton* cancel_;
    QPushButton* modeDays_;
    QPushButton* helpBtn_;
    QMenu* modesMenu_;
    QMenu* daysMenu_;
};

} // namespace admintasks
