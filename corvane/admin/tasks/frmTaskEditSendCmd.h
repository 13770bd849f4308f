#pragma once
// TfrmTaskEditSendCmd: the editor of a task that sends a command text to an external device
// over the external-control port, with a preview of the bytes that go out and the picker of the
// control-code tokens.

#include "corvane/admin/tasks/frmTaskEditBase.h"

class QPlainTextEdit;
class QRadioButton;

namespace admintasks {

class TfrmTaskEditSendCmd : public TfrmTaskEditBase {
    Q_OBJECT
public:
    explicit TfrmTaskEditSendCmd(QWidget* owner = nullptr);
    void pLoadFromTask(const automation::TpvTaskObject& task, const QString& taskName) override;
    void pSaveToTask(automation::TpvTaskObject& task, QString& taskName) override;
    bool fValidateEntries() override;

    void pUpdatePreview();
    void pInsertCtrlCode();

    // The preview's two texts of a command: the hex line and the control line; false when the
    // tokens could not be turned into bytes.
    static bool previewTexts(const QString& command, bool asIs, bool addReturn, bool addLineFeed,
                             QString& hex, QString& ctrl);

    QLineEdit* commandEdit() const { return command_; }
    QCheckBox* asIsBox() const { return asIs_; }
    QCheckBox* appendReturnBox() const { return addReturn_; }
    QCheckBox* appendLineFeedBox() const { return addLineFeed_; }
    QPushButton* insertCodeButton() const { return insertCode_; }
    QRadioButton* hexButton() const { return hex_; }
    QRadioButton* ctrlButton() const { return ctrl_; }
    QPlainTextEdit* previewMemo() const { return memo_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* command_;
    QCheckBox* asIs_;
    QCheckBox* addReturn_;
    QCheckBox* addLineFeed_;
    QPushButton* insertCode_;
    QRadioButton* hex_;
    QRadioButton* ctrl_;
    QPlainTextEdit* memo_;
    bool shown_ = false;
};

} // namespace admintasks
