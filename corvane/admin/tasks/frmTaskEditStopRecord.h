#pragma once
// TfrmTaskEditStopRecord: the editor of a task that stops the background recording, or every
// recording, on a record channel.

#include "corvane/admin/tasks/frmTaskEditBase.h"

class QButtonGroup;
class QComboBox;
class QRadioButton;

namespace admintasks {

class TfrmTaskEditStopRecord : public TfrmTaskEditBase {
    Q_OBJECT
public:
    explicit TfrmTaskEditStopRecord(QWidget* owner = nullptr);
    void pSetRecordChannels(const QStringList& channels) override;
    void pLoadFromTask(const automation::TpvTaskObject& task, const QString& taskName) override;
    void pSaveToTask(automation::TpvTaskObject& task, QString& taskName) override;
    bool fValidateEntries() override;
    QComboBox* channelCombo() const { return channel_; }
    QRadioButton* optionButton(int index) const;

private:
    QComboBox* channel_;
    QButtonGroup* option_;
};

} // namespace admintasks
