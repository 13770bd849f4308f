#pragma once
// "Enter/Confirm Password": a new password typed twice. The caller reads password() after the
// dialog closes with OK.

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace admin {

class TfrmPwdOnly : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPwdOnly(QWidget* owner = nullptr);

    QString password() const;

    QLineEdit* PasswordEdit;
    QLineEdit* ConfirmEdit;
    QPushButton* OKButton;
    QPushButton* CancelButton;

    // OK closes only with two equal, non-empty entries; otherwise the dialog says why and stays.
    void accept() override;
};

} // namespace admin
