#pragma once
// TfrmTaskEditDOut: the editor of a task that pulses one digital output (relay) of a switcher.

#include "corvane/admin/tasks/frmTaskEditSwitcherBase.h"

namespace admintasks {

class TfrmTaskEditDOut : public TfrmTaskEditSwitcherBase {
    Q_OBJECT
public:
    explicit TfrmTaskEditDOut(QWidget* owner = nullptr);
    void pLoadFromTask(const automation::TpvTaskObject& task, const QString& taskName) override;
    void pSaveToTask(automation::TpvTaskObject& task, QString& taskName) override;
    bool fValidateEntries() override;

    QSpinBox* doutEdit() const { return dout_; }
    QLabel* nameLabel() const { return name_; }

protected:
    void deviceChanged() override;
    void showEvent(QShowEvent* event) override;

private:
    void doutChanged();
    QSpinBox* dout_;
    QLabel* name_;
    bool shown_ = false;
};

} // namespace admintasks
