/*
 * Shows a lamp by switching between two pictures made beforehand. Setting a colour or the style
 * rebuilds both through ledStylePicture and floodFill; painting only picks one by showsLit_. The
 * timer runs only while blink_ and value_ are both set and the interval is above 0, which
 * updateTimer decides. setValue and setBlink first put showsLit_ back to the value, so a lamp that
 * stops blinking shows its true state.
 */
#include "common/ui/ALed.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <vector>

namespace ui {

namespace {
const QColor lime(0, 255, 0);
const QColor rim(64, 64, 64);
const QColor shine(255, 255, 255);
} // namespace

QSize ledStyleSize(TLEDStyle style) {
    switch (style) {
    case TLEDStyle::LEDSmall:
    case TLEDStyle::LEDSqSmall:
        return {16, 16};
    case TLEDStyle::LEDLarge:
    case TLEDStyle::LEDSqLarge:
        return {22, 22};
    case TLEDStyle::LEDVertical:
        return {14, 22};
    case TLEDStyle::LEDHorizontal:
        break;
    }
    return {22, 14};
}

QImage ledStylePicture(TLEDStyle style) {
    const QSize size = ledStyleSize(style);
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    // Hard edges: the face must be one pure colour for the fill.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(rim, 1));
    p.setBrush(lime);
    // The outline is drawn one pixel beyond the rectangle's width and height, so a 16 pixel
    // picture is covered from 1 to 14 and keeps a transparent edge all round.
    const QRect body(1, 1, size.width() - 3, size.height() - 3);
    const bool round = style == TLEDStyle::LEDSmall || style == TLEDStyle::LEDLarge;
    if (round)
        p.drawEllipse(body);
    else
        p.drawRect(body);
    // A small highlight in the upper left of the face, which the fill leaves white.
    p.setPen(Qt::NoPen);
    p.setBrush(shine);
    // 2 pixels for a 16 pixel picture, 3 for 22 x 22. The highlight must stay clear of the centre,
    // where buildPictures starts its fill: at 16 x 16 a round lamp has it on 5 to 6, the centre is
    // 8.
    const int d = qMax(2, qMin(size.width(), size.height()) / 6);
    const QPoint at = round ? QPoint(size.width() / 4 + 1, size.height() / 4 + 1) : QPoint(3, 3);
    p.drawRect(QRect(at, QSize(d, d)));
    p.end();
    return image;
}

void floodFill(QImage& image, QPoint start, QColor color) {
    if (!image.rect().contains(start))
        return;
    const QRgb from = image.pixel(start);
    const QRgb to = color.rgba();
    // Without this the loop would not end, since filled pixels would still match the colour being
    // replaced.
    if (from == to)
        return;
    std::vector<QPoint> stack{start};
    while (!stack.empty()) {
        const QPoint pt = stack.back();
        stack.pop_back();
        // A pixel can be on the stack several times; it is tested when taken off, so later copies
        // are dropped.
        if (!image.rect().contains(pt) || image.pixel(pt) != from)
            continue;
        image.setPixel(pt, to);
        stack.push_back({pt.x() + 1, pt.y()});
        stack.push_back({pt.x() - 1, pt.y()});
        stack.push_back({pt.x(), pt.y() + 1});
        stack.push_back({pt.x(), pt.y() - 1});
    }
}

// The timer is a child of the widget, which deletes it.
TALed::TALed(QWidget* parent) : QWidget(parent), timer_(new QTimer(this)) {
    timer_->setInterval(interval_);
    connect(timer_, &QTimer::timeout, this, &TALed::tick);
    buildPictures();
}

void TALed::buildPictures() {
    const QSize size = ledStyleSize(style_);
    resize(size);
    const QPoint centre(size.width() / 2, size.height() / 2);
    lit_ = ledStylePicture(style_);
    dark_ = lit_;
    floodFill(lit_, centre, trueColor_);
    floodFill(dark_, centre, falseColor_);
}

bool TALed::blinking() const {
    return timer_->isActive();
}

void TALed::updateTimer() {
    // Starting a timer that already runs begins its interval afresh.
    if (blink_ && value_ && interval_ > 0)
        timer_->start(interval_);
    else
        timer_->stop();
}

void TALed::colorChanged() {
    const bool blink = blink_;
    // Switching blink off and on again puts showsLit_ back to the value and starts a full interval
    // with the new colours.
    setBlink(false);
    buildPictures();
    setBlink(blink);
    update();
}

void TALed::setTrueColor(const QColor& color) {
    trueColor_ = color;
    colorChanged();
}

void TALed::setFalseColor(const QColor& color) {
    falseColor_ = color;
    colorChanged();
}

void TALed::setLEDStyle(TLEDStyle style) {
    style_ = style;
    buildPictures();
    update();
}

void TALed::setBlink(bool blink) {
    blink_ = blink;
    showsLit_ = value_;
    updateTimer();
    update();
}

void TALed::setValue(bool value) {
    if (value == value_)
        return;
    value_ = value;
    showsLit_ = value;
    updateTimer();
    update();
}

void TALed::setInterval(int ms) {
    interval_ = ms;
    // A running timer takes the new interval, or stops at 0 or less. A lamp that stood still
    // because its interval was 0 starts to blink once it is given a positive one.
    if (timer_->isActive() || (ms > 0 && blink_ && value_))
        updateTimer();
    else if (ms <= 0)
        timer_->stop();
}

void TALed::tick() {
    showsLit_ = !showsLit_;
    // Painted at once and not queued, so the lamp has changed before the receivers of OnTimer run.
    repaint();
    emit OnTimer();
}

void TALed::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(rect(), showsLit_ ? lit_ : dark_);
}

void TALed::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    emit OnMouseEnter();
}

void TALed::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    emit OnMouseLeave();
}

void TALed::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    // Dragging off the lamp before letting go gives no click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit OnClick();
}

bool TALed::event(QEvent* event) {
    // Reporting the event as handled keeps the tool tip from being shown.
    if (event->type() == QEvent::ToolTip && !showHint_)
        return true;
    return QWidget::event(event);
}

} // namespace ui
