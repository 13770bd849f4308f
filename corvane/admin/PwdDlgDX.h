#pragma once
// "Password Required": the prompt shown before the preferences open. The caller sets
// EntryRequired before showing it and reads password() after it closes with OK.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace admin {

class TfrmPwdDX : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPwdDX(QWidget* owner = nullptr);

    bool EntryRequired = false;
    QString password() const;

    QLabel* PromptLabel;
    QLineEdit* PasswordEdit;
    QPushButton* OKButton;
    QPushButton* CancelButton;

    // OK with an empty field while an entry is required tells so and keeps the dialog open.
    void accept() override;
};

} // namespace admin
