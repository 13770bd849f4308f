#pragma once
// TfrmCtrlCodes: the picker of the 32 control-code tokens a command text may hold.

#include <QDialog>

class QPushButton;
class QTreeWidget;

namespace admintasks {

class TfrmCtrlCodes : public QDialog {
    Q_OBJECT
public:
    explicit TfrmCtrlCodes(QWidget* owner = nullptr);
    // The "Code" text of the selected row; empty without a selection.
    QString selectedCode() const;
    QTreeWidget* codeList() const { return list_; }
    QPushButton* insertButton() const { return insert_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QTreeWidget* list_;
    QPushButton* insert_;
};

} // namespace admintasks
