#pragma once
// TfrmTaskEditSetAutoSegue: the editor of a task that turns the log's auto-segue on or off. It
// has no close check: Apply stores the entries as they stand.

#include "corvane/admin/tasks/frmTaskEditBase.h"

class QButtonGroup;
class QRadioButton;

namespace admintasks {

class TfrmTaskEditSetAutoSegue : public TfrmTaskEditBase {
    Q_OBJECT
public:
    explicit TfrmTaskEditSetAutoSegue(QWidget* owner = nullptr);
    void pLoadFromTask(const automation::TpvTaskObject& task, const QString& taskName) override;
    void pSaveToTask(automation::TpvTaskObject& task, QString& taskName) override;
    bool fValidateEntries() override { return true; }
    QRadioButton* stateButton(int index) const;

private:
    QButtonGroup* state_;
};

} // namespace admintasks
