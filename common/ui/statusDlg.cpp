/*
 * Shows the state of a long operation in a small window of fixed size. The constructor places the
 * widgets at pixel positions for the full layout, and Setup then shows or hides the bar and the
 * button and shares out the space. The Cancel button only sets a flag and leaves the window open:
 * the working caller must let events be processed and poll Cancelled to notice a click.
 */
#include "common/ui/statusDlg.h"

#include "common/ui/monitors.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace ui {

namespace {
constexpr int clientWidth = 292;
constexpr int clientHeight = 141;
constexpr int panelHeight = 41;
constexpr int messageTop = 32;
constexpr int barTop = 74;
constexpr int barHeight = 18;
} // namespace

TfrmStatusDlg::TfrmStatusDlg(QWidget* owner)
    : QDialog(owner ? owner : QApplication::activeWindow(),
              Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("frmStatusDlg"));
    setWindowTitle(QStringLiteral("Status"));
    setFixedSize(clientWidth, clientHeight);

    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("lblTitle"));
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    title_->setAlignment(Qt::AlignCenter);
    title_->setGeometry(8, 8, clientWidth - 16, 20);

    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("lblMessage"));
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    message_->setGeometry(8, messageTop, clientWidth - 16, barTop - messageTop - 1);

    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("ProgressBar"));
    progress_->setGeometry(8, barTop, clientWidth - 16, barHeight);
    progress_->setRange(0, 100);
    progress_->setValue(0);

    panel_ = new QWidget(this);
    panel_->setObjectName(QStringLiteral("pnlButton"));
    panel_->setGeometry(0, clientHeight - panelHeight, clientWidth, panelHeight);
    cancel_ = new QPushButton(QStringLiteral("&Cancel"), panel_);
    cancel_->setObjectName(QStringLiteral("btnCancel"));
    cancel_->setGeometry((clientWidth - 75) / 2, 8, 75, 25);
    // Nothing in this class clears the flag again, so it stays set for the dialog's life.
    connect(cancel_, &QPushButton::clicked, this, [this] { cancelled_ = true; });
}

// Can be called again with other choices, because sizes come from the constants and the bar's
// fixed place, not from the previous layout. The client height is 141 with the button and 141 - 41
// = 100 without it.
void TfrmStatusDlg::Setup(bool showProgress, bool showButton, const QString& message, const QString& title) {
    panel_->setVisible(showButton);
    setFixedSize(clientWidth, showButton ? clientHeight : clientHeight - panelHeight);
    panel_->move(0, height() - panelHeight);
    progress_->setVisible(showProgress);
    // The message starts at 32 and the bar at 74, so the message is 74 - 32 - 1 = 41 high with the
    // bar and 41 + 18 = 59 without it.
    const int top = message_->y();
    if (showProgress)
        message_->setGeometry(message_->x(), top, message_->width(), progress_->y() - top - 1);
    else
        message_->setGeometry(message_->x(), top, message_->width(),
                              progress_->y() - top - 1 + progress_->height());
    if (!title.isEmpty())
        title_->setText(title);
    if (!message.isEmpty())
        message_->setText(message);
}

void TfrmStatusDlg::showEvent(QShowEvent* event) {
    centreOverParentWindow(this);
    QDialog::showEvent(event);
}

} // namespace ui
