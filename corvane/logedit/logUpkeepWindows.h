#pragma once
// Two small windows of the log editing: the status window that log opening shows while the
// play-log component checks the log's times (TfrmRestructureStatus, no behaviour of its own), and
// the question that item insertion asks at the end of the log (TfrmAppendDlg).

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace logedit {

class TfrmRestructureStatus : public QDialog {
    Q_OBJECT
public:
    explicit TfrmRestructureStatus(QWidget* parent = nullptr);
    QLabel* lblHeader = nullptr;
    QLabel* lblCaption = nullptr;
    QLabel* lblUnit = nullptr;
    QProgressBar* progress = nullptr;
};

// "Insert or Append Item?": "&Insert" closes with Yes, "&Append" (the default) with OK, "&Cancel"
// with Cancel (modal results of the dialog service).
class TfrmAppendDlg : public QDialog {
    Q_OBJECT
public:
    // With cartsOnly the note that an append is limited to carts and open avails is added.
    explicit TfrmAppendDlg(bool cartsOnly, QWidget* parent = nullptr);
    QLabel* lblHeading = nullptr;
    QLabel* lblInfo = nullptr;
    QLabel* lblSignature = nullptr;
    QPushButton* btnInsert = nullptr;
    QPushButton* btnAppend = nullptr;
    QPushButton* btnCancel = nullptr;
};

} // namespace logedit
