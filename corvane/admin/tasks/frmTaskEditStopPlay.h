#pragma once
// TfrmTaskEditStopPlay: the editor of a task that stops a play channel or a specific cart.

#include "corvane/admin/tasks/frmTaskEditBase.h"

namespace admintasks {

class TfrmTaskEditStopPlay : public TfrmTaskEditBase {
    Q_OBJECT
public:
    explicit TfrmTaskEditStopPlay(QWidget* owner = nullptr);
    void pLoadFromTask(const automation::TpvTaskObject& task, const QString& taskName) override;
    void pSaveToTask(automation::TpvTaskObject& task, QString& taskName) override;
    bool fValidateEntries() override;
    QSpinBox* channelEdit() const { return channel_; }
    QCheckBox* specificCartBox() const { return specific_; }
    QLineEdit* cartEdit() const { return cart_; }

private:
    void updateControls();
    QSpinBox* channel_;
    QCheckBox* specific_;
    QLineEdit* cart_;
};

} // namespace admintasks
