#pragma once
// TfrmTaskEditTimer: the editor of a task that makes a running action wait a duration.

#include "corvane/admin/tasks/frmTaskEditBase.h"

namespace admintasks {

class TMaskEdit;

class TfrmTaskEditTimer : public TfrmTaskEditBase {
    Q_OBJECT
public:
    explicit TfrmTaskEditTimer(QWidget* owner = nullptr);
    void pLoadFromTask(const automation::TpvTaskObject& task, const QString& taskName) override;
    void pSaveToTask(automation::TpvTaskObject& task, QString& taskName) override;
    bool fValidateEntries() override;
    TMaskEdit* durationEdit() const { return duration_; }

private:
    TMaskEdit* duration_;
};

} // namespace admintasks
