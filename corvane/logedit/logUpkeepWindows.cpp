/*
 * Builds two plain dialogs in code. Each constructor creates its widgets as children of the
 * dialog, which owns and deletes them, and leaves them in public members for callers to reach. The
 * status window has no handlers and shows only what is set from outside; the append question ends
 * with one of three results.
 */
#include "corvane/logedit/logUpkeepWindows.h"

#include "platform/dialogservice.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace logedit {

TfrmRestructureStatus::TfrmRestructureStatus(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmRestructureStatus"));
    setWindowTitle(QStringLiteral("frmRestructureStatus"));
    auto* layout = new QVBoxLayout(this);
    lblHeader = new QLabel(this);
    lblCaption = new QLabel(this);
    lblUnit = new QLabel(this);
    progress = new QProgressBar(this);
    progress->setRange(0, 100);
    // The casts give the list a single element type; with mixed label and bar pointers the loop
    // would not compile.
    for (QWidget* w : {static_cast<QWidget*>(lblHeader), static_cast<QWidget*>(lblCaption),
                       static_cast<QWidget*>(lblUnit), static_cast<QWidget*>(progress)})
        layout->addWidget(w);
}

TfrmAppendDlg::TfrmAppendDlg(bool cartsOnly, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmAppendDlg"));
    setWindowTitle(QStringLiteral("Insert or Append Item?"));
    auto* layout = new QVBoxLayout(this);
    lblHeading = new QLabel(QStringLiteral("You are at the end of the log."), this);
    QString info =
        QStringLiteral("Choose whether to INSERT an item BEFORE the last item or APPEND a new item "
                       "AFTER the last item on the log.");
    // The flag changes the wording only. The buttons and their results stay the same, so the limit
    // itself has to be kept by the caller.
    if (cartsOnly)
        info +=
            QStringLiteral("\r\n\r\nNOTE: If you choose APPEND, you will be limited to adding carts or open "
                           "avails.");
    lblInfo = new QLabel(info, this);
    lblInfo->setWordWrap(true);
    lblSignature = new QLabel(this);
    lblSignature->clear();
    layout->addWidget(lblHeading);
    layout->addWidget(lblInfo);
    layout->addWidget(lblSignature);
    auto* buttons = new QHBoxLayout;
    btnInsert = new QPushButton(QStringLiteral("&Insert"), this);
    btnAppend = new QPushButton(QStringLiteral("&Append"), this);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnAppend->setDefault(true);
    buttons->addStretch();
    for (QPushButton* b : {btnInsert, btnAppend, btnCancel})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    // done() hides the dialog and hands its value to exec() as the result; nothing is inserted or
    // appended here.
    connect(btnInsert, &QPushButton::clicked, this, [this] { done(platform::mrYes); });
    connect(btnAppend, &QPushButton::clicked, this, [this] { done(platform::mrOk); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(platform::mrCancel); });
}

} // namespace logedit
