/*
 * Asks for one password in a modal-style prompt with a masked field. The entry is checked only
 * when the dialog is accepted, and the text stays in the field for the caller to read afterwards.
 */
#include "corvane/admin/PwdDlgDX.h"

#include "corvane/admin/dialogButtons.h"
#include "platform/dialogservice.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace admin {

// Customized hints with only a title leave out the close button of the title bar.
TfrmPwdDX::TfrmPwdDX(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("frmPwdDX"));
    setWindowTitle(QStringLiteral("Password Required"));
    auto* layout = new QVBoxLayout(this);
    PromptLabel = new QLabel(QStringLiteral("Please enter a password"), this);
    PromptLabel->setAlignment(Qt::AlignCenter);
    layout->addWidget(PromptLabel);
    PasswordEdit = new QLineEdit(this);
    PasswordEdit->setEchoMode(QLineEdit::Password);
    QFont bold = PasswordEdit->font();
    bold.setBold(true);
    PasswordEdit->setFont(bold);
    layout->addWidget(PasswordEdit);
    const TDialogButtons buttons = addDialogButtons(this, layout, QStringLiteral("&OK"));
    OKButton = buttons.ok;
    CancelButton = buttons.cancel;
}

QString TfrmPwdDX::password() const {
    return PasswordEdit->text();
}

void TfrmPwdDX::accept() {
    // Nothing is trimmed, so a single space counts as an entry. With EntryRequired false, an empty
    // password is accepted and the caller must handle it.
    if (EntryRequired && PasswordEdit->text().isEmpty()) {
        platform::ShowInformation(QStringLiteral("You must enter a password!"), this);
        return;
    }
    QDialog::accept();
}

} // namespace admin
