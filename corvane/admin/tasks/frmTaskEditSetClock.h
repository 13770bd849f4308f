#pragma once
// TfrmTaskEditSetClock: the editor of a task that sets the clock to a minute and second of the
// hour within an allowed drift.

#include "corvane/admin/tasks/frmTaskEditBase.h"

namespace admintasks {

class TfrmTaskEditSetClock : public TfrmTaskEditBase {
    Q_OBJECT
public:
    explicit TfrmTaskEditSetClock(QWidget* owner = nullptr);
    void pLoadFromTask(const automation::TpvTaskObject& task, const QString& taskName) override;
    void pSaveToTask(automation::TpvTaskObject& task, QString& taskName) override;
    QSpinBox* minuteEdit() const { return minute_; }
    QSpinBox* secondEdit() const { return second_; }
    QSpinBox* driftEdit() const { return drift_; }
    QLabel* targetLabel() const { return target_; }
    QCheckBox* hostServerBox() const { return hostServer_; }

private:
    void updateTarget();
    QSpinBox* minute_;
    QSpinBox* second_;
    QSpinBox* drift_;
    QLabel* target_;
    QCheckBox* hostServer_;
};

} // namespace admintasks
