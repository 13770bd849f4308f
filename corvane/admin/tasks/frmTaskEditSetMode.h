#pragma once
// TfrmTaskEditSetMode: the editor of a task that sets the operating mode.

#include "corvane/admin/tasks/frmTaskEditBase.h"

class QComboBox;

namespace admintasks {

class TfrmTaskEditSetMode : public TfrmTaskEditBase {
    Q_OBJECT
public:
    explicit TfrmTaskEditSetMode(QWidget* owner = nullptr);
    void pLoadFromTask(const automation::TpvTaskObject& task, const QString& taskName) override;
    void pSaveToTask(automation::TpvTaskObject& task, QString& taskName) override;
    bool fValidateEntries() override;
    QComboBox* modeCombo() const { return mode_; }

private:
    QComboBox* mode_;
};

} // namespace admintasks
