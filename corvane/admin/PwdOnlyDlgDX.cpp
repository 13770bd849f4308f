/*
 * Takes a new password in two masked fields and closes as accepted only once both agree. The check
 * runs when the dialog is accepted; a refusal leaves both entries in place to be corrected.
 */
#include "corvane/admin/PwdOnlyDlgDX.h"

#include "corvane/admin/dialogButtons.h"
#include "platform/dialogservice.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace admin {

TfrmPwdOnly::TfrmPwdOnly(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("frmPwdOnly"));
    setWindowTitle(QStringLiteral("Enter/Confirm Password"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    PasswordEdit = new QLineEdit(this);
    PasswordEdit->setEchoMode(QLineEdit::Password);
    ConfirmEdit = new QLineEdit(this);
    ConfirmEdit->setEchoMode(QLineEdit::Password);
    form->addRow(new QLabel(QStringLiteral("Password"), this), PasswordEdit);
    form->addRow(new QLabel(QStringLiteral("Confirm Password"), this), ConfirmEdit);
    layout->addLayout(form);
    const TDialogButtons buttons = addDialogButtons(this, layout, QStringLiteral("&Ok"));
    OKButton = buttons.ok;
    CancelButton = buttons.cancel;
}

// Reads the first field alone, which is known to equal the second only after an accepted close;
// following a cancel it may hold an unconfirmed entry.
QString TfrmPwdOnly::password() const {
    return PasswordEdit->text();
}

void TfrmPwdOnly::accept() {
    const QString first = PasswordEdit->text();
    // The comparison is exact, so "abc" and "Abc" do not match. An empty first field is refused as
    // blank even when the second is filled, and so are two empty ones.
    if (!first.isEmpty() && first == ConfirmEdit->text()) {
        QDialog::accept();
        return;
    }
    platform::ShowWarning(first.isEmpty() ? QStringLiteral("The password cannot be blank.")
                                          : QStringLiteral("Passwords do not match. Try again."),
                          this);
}

} // namespace admin
