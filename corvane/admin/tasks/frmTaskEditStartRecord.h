#pragma once
// TfrmTaskEditStartRecord: the editor of a task that starts a recording: the record channel,
// the cart it records to (its texts, lengths and dates), the work stations that receive the
// file, and how the audio is stored.

#include "corvane/admin/tasks/frmTaskEditBase.h"

class QButtonGroup;
class QComboBox;
class QListWidget;
class QRadioButton;
class QTabWidget;

namespace admintasks {

class TMaskEdit;

class TfrmTaskEditStartRecord : public TfrmTaskEditBase {
    Q_OBJECT
public:
    explicit TfrmTaskEditStartRecord(QWidget* owner = nullptr);
    void pSetRecordChannels(const QStringList& channels) override;
    void pSetDistributionNodes(const QString& commaText) override;
    void pLoadFromTask(const automation::TpvTaskObject& task, const QString& taskName) override;
    void pSaveToTask(automation::TpvTaskObject& task, QString& taskName) override;
    bool fValidateEntries() override;

    // The storage and stereo rules (they do nothing while the task loads).
    void pStorageChanged();
    void pStereoChanged();
    void pShowMacroHelp();

    QComboBox* recordChannelCombo() const { return channel_; }
    QCheckBox* autoStartBox() const { return autoStart_; }
    QTabWidget* innerPages() const { return tabs_; }
    QWidget* cartPage() const { return cartPage_; }
    QWidget* distributionPage() const { return distPage_; }
    QWidget* recordingPage() const { return recPage_; }
    TMaskEdit* cartEdit() const { return cart_; }
    QLineEdit* descriptionEdit() const { return description_; }
    QLineEdit* agencyEdit() const { return agency_; }
    TMaskEdit* logLengthEdit() const { return logLength_; }
    TMaskEdit* maxLengthEdit() const { return maxLength_; }
    TMaskEdit* auxMarkEdit() const { return auxMark_; }
    TMaskEdit* startDateEdit() const { return startDate_; }
    TMaskEdit* endDateEdit() const { return endDate_; }
    QPushButton* macroHelpButton() const { return macroHelp_; }
    QListWidget* nodeList() const { return nodes_; }
    QPushButton* selectAllButton() const { return selectAll_; }
    QPushButton* clearAllButton() const { return clearAll_; }
    QSpinBox* ownerNodeEdit() const { return owner_; }
    QComboBox* storageCombo() const { return storage_; }
    QComboBox* sampleRateCombo() const { return sampleRate_; }
    QComboBox* bitRateCombo() const { return bitRate_; }
    QLabel* sampleRateLabel() const { return sampleRateLabel_; }
    QLabel* bitRateLabel() const { return bitRateLabel_; }
    QCheckBox* stereoBox() const { return stereo_; }
    QRadioButton* fileTypeButton(int index) const;
    QComboBox* cartExistsCombo() const { return cartExists_; }
    QComboBox* channelBusyCombo() const { return busy_; }

private:
    // Fills a rate combo with the lines of values (each text from its value), keeping the chosen
    // value when the new lines hold it.
    void fillSampleRates(int storageIndex);
    void fillBitRates(bool stereo);
    void showRates(bool sampleRate, bool bitRate);
    void setAllNodes(bool checked);
    bool refuseOn(QWidget* page, const QString& message, QWidget* focus);

    QComboBox* channel_;
    QCheckBox* autoStart_;
    QTabWidget* tabs_;
    QWidget* cartPage_;
    QWidget* distPage_;
    QWidget* recPage_;
    TMaskEdit* cart_;
    QLineEdit* description_;
    QLineEdit* agency_;
    TMaskEdit* logLength_;
    TMaskEdit* maxLength_;
    TMaskEdit* auxMark_;
    TMaskEdit* startDate_;
    TMaskEdit* endDate_;
    QPushButton* macroHelp_;
    QListWidget* nodes_;
    QPushButton* selectAll_;
    QPushButton* clearAll_;
    QSpinBox* owner_;
    QComboBox* storage_;
    QComboBox* sampleRate_;
    QComboBox* bitRate_;
    QLabel* sampleRateLabel_;
    QLabel* bitRateLabel_;
    QCheckBox* stereo_;
    QButtonGroup* fileType_;
    QComboBox* cartExists_;
    QComboBox* busy_;
};

} // namespace admintasks
