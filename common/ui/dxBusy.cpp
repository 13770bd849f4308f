/*
 * Shows a small frameless window with two labels over a background picture. The constructor loads
 * or draws the picture once, and paintEvent stretches it over the window beneath the labels.
 */
#include "common/ui/dxBusy.h"

#include "common/ui/bitmapResource.h"
#include "common/ui/monitors.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>

namespace ui {

namespace {
QLabel* makeLabel(QWidget* parent, const char* name, int pixelHeight, bool bold, QRect geometry) {
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    QFont f(QStringLiteral("Arial"));
    // Pixel sizes, not points, keep the text within the fixed label heights whatever the screen's
    // resolution.
    f.setPixelSize(pixelHeight);
    f.setBold(bold);
    l->setFont(f);
    l->setAlignment(Qt::AlignCenter);
    l->setAttribute(Qt::WA_TranslucentBackground);
    l->setAutoFillBackground(false);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, QColor(255, 255, 241));
    l->setPalette(pal);
    l->setGeometry(geometry);
    return l;
}
} // namespace

TfrmdxBusy::TfrmdxBusy(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("frmdxBusy"));
    setWindowTitle(QStringLiteral("Please Wait"));
    setFixedSize(300, 51);
    // A failed load leaves background_ untouched, so it is drawn instead. The fixed size must be
    // set before this, as width() and height() supply the 300 by 51.
    if (!fLoadBitmapResource(QStringLiteral("BUSYBACK"), background_))
        background_ = drawBusyBackground(width(), height());
    title_ = makeLabel(this, "lblTitle", 13, true, QRect(4, 8, 292, 17));
    message_ = makeLabel(this, "lblMessage", 11, false, QRect(4, 27, 292, 16));
}

void TfrmdxBusy::SetMessage(const QString& title, const QString& message) {
    // setText only schedules a repaint; a caller that keeps the thread busy must let events run
    // for the text to appear.
    title_->setText(title);
    message_->setText(message);
}

void TfrmdxBusy::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(rect(), background_);
}

void TfrmdxBusy::showEvent(QShowEvent* event) {
    centreOverParentWindow(this);
    QDialog::showEvent(event);
}

} // namespace ui
