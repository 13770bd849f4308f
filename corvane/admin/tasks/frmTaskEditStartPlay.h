#pragma once
// TfrmTaskEditStartPlay: the editor of a task that starts playback, of the log's next item or of
// a list of carts on a chosen channel.

#include "corvane/admin/tasks/frmTaskEditBase.h"

class QListWidget;

namespace admintasks {

class TfrmTaskEditStartPlay : public TfrmTaskEditBase {
    Q_OBJECT
public:
    explicit TfrmTaskEditStartPlay(QWidget* owner = nullptr);
    void pLoadFromTask(const automation::TpvTaskObject& task, const QString& taskName) override;
    void pSaveToTask(automation::TpvTaskObject& task, QString& taskName) override;
    bool fValidateEntries() override;

    // The enabling rule of the channel, the list and its buttons.
    void pUpdateControls();
    void pAddCart();
    void pDeleteCart();

    QCheckBox* playFromLogBox() const { return fromLog_; }
    QSpinBox* channelEdit() const { return channel_; }
    QListWidget* cartList() const { return carts_; }
    QPushButton* addButton() const { return add_; }
    QPushButton* deleteButton() const { return delete_; }
    QCheckBox* entireListBox() const { return entire_; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCheckBox* fromLog_;
    QSpinBox* channel_;
    QListWidget* carts_;
    QPushButton* add_;
    QPushButton* delete_;
    QCheckBox* entire_;
    bool shown_ = false;
};

} // namespace admintasks
