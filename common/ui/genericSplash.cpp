/*
 * Paints a frameless start window that stays on top: the picture stretched over the whole window,
 * or plain black while there is none, with a child label drawing the notice over it. A new notice
 * resizes the label to its text; a new picture fixes the window to the picture's size and centres
 * it again on the primary monitor. A mouse press hides the window but does not destroy it, so its
 * owner can show it again.
 */
#include "common/ui/genericSplash.h"

#include "common/ui/monitors.h"

#include <QMouseEvent>
#include <QPainter>

namespace ui {

TRaisedLabel::TRaisedLabel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("lblNotice"));
    setAttribute(Qt::WA_TranslucentBackground);
    // Presses on the notice pass through to the splash, whose mousePressEvent then hides it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont f = font();
    f.setBold(true);
    setFont(f);
}

void TRaisedLabel::setText(const QString& text) {
    text_ = text;
    resize(sizeHint());
    update();
}

QSize TRaisedLabel::sizeHint() const {
    QFontMetrics fm(font());
    // paintEvent takes these two pixels off again before it places the text.
    return QSize(fm.horizontalAdvance(text_) + 2, fm.height() + 2);
}

void TRaisedLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = rect().adjusted(0, 0, -2, -2);
    p.setPen(QColor(192, 192, 192));
    p.drawText(r.translated(-1, -1), Qt::AlignLeft | Qt::AlignTop, text_);
    p.setPen(QColor(64, 64, 64));
    p.drawText(r.translated(1, 1), Qt::AlignLeft | Qt::AlignTop, text_);
    // White goes last so that it covers both offset copies, leaving just their edges in sight.
    p.setPen(Qt::white);
    p.drawText(r, Qt::AlignLeft | Qt::AlignTop, text_);
}

TfrmGenericSplash::TfrmGenericSplash(QWidget* owner)
    : QDialog(owner, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("frmGenericSplash"));
    setWindowTitle(QStringLiteral("Program Starting"));
    notice_ = new TRaisedLabel(this);
    notice_->move(15, 15);
    resize(320, 200);
    centreOnScreen();
}

void TfrmGenericSplash::SetNotice(const QString& text) {
    notice_->setText(text);
}

void TfrmGenericSplash::SetImage(const QImage& bitmap) {
    image_ = bitmap;
    if (!image_.isNull())
        setFixedSize(image_.size());
    centreOnScreen();
    update();
}

void TfrmGenericSplash::centreOnScreen() {
    const QRect screen = monitorRect(primaryMonitorIndex());
    if (screen.isValid())
        move(centredIn(screen, size()));
}

void TfrmGenericSplash::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (image_.isNull())
        p.fillRect(rect(), Qt::black);
    else
        p.drawImage(rect(), image_);
}

void TfrmGenericSplash::mousePressEvent(QMouseEvent* event) {
    event->accept();
    hide();
}

} // namespace ui
