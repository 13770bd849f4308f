#pragma once
// TfrmTaskFadeSwitcher: the editor of a task that fades one switcher input up or down by a step.

#include "corvane/admin/tasks/frmTaskEditSwitcherBase.h"

class QComboBox;

namespace admintasks {

class TfrmTaskFadeSwitcher : public TfrmTaskEditSwitcherBase {
    Q_OBJECT
public:
    explicit TfrmTaskFadeSwitcher(QWidget* owner = nullptr);
    void pLoadFromTask(const automation::TpvTaskObject& task, const QString& taskName) override;
    void pSaveToTask(automation::TpvTaskObject& task, QString& taskName) override;
    bool fValidateEntries() override;

    QSpinBox* channelEdit() const { return channel_; }
    QComboBox* fadeStepCombo() const { return step_; }
    QCheckBox* fadeUpBox() const { return up_; }

protected:
    void deviceChanged() override;

private:
    QSpinBox* channel_;
    QComboBox* step_;
    QCheckBox* up_;
};

} // namespace admintasks
