#pragma once
// TfrmTaskEditFunction: the editor of a task that nests an existing action.

#include "corvane/admin/tasks/frmTaskEditBase.h"

namespace admintasks {

class TLookupCombo;

class TfrmTaskEditFunction : public TfrmTaskEditBase {
    Q_OBJECT
public:
    explicit TfrmTaskEditFunction(QWidget* owner = nullptr);
    void pLoadFromTask(const automation::TpvTaskObject& task, const QString& taskName) override;
    void pSaveToTask(automation::TpvTaskObject& task, QString& taskName) override;
    bool fValidateEntries() override;
    TLookupCombo* actionCombo() const { return action_; }

private:
    TLookupCombo* action_;
};

} // namespace admintasks
