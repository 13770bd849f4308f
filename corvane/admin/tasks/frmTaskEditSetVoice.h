#pragma once
// TfrmTaskEditSetVoice: the editor of a task that sets the global voice, the two characters that
// replace "##" in cart numbers.

#include "corvane/admin/tasks/frmTaskEditBase.h"

namespace admintasks {

class TMaskEdit;

class TfrmTaskEditSetVoice : public TfrmTaskEditBase {
    Q_OBJECT
public:
    explicit TfrmTaskEditSetVoice(QWidget* owner = nullptr);
    void pLoadFromTask(const automation::TpvTaskObject& task, const QString& taskName) override;
    void pSaveToTask(automation::TpvTaskObject& task, QString& taskName) override;
    bool fValidateEntries() override;
    TMaskEdit* voiceEdit() const { return voice_; }

private:
    TMaskEdit* voice_;
};

} // namespace admintasks
