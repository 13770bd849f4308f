/*
 * Draws the toolbar and row pictures with QPainter and hands them out as icons. The constructor
 * runs draw() through list() for each size and colour, giving six lists that use the TcvImage
 * value as index, and icon() then joins the normal, disabled and highlighted picture of one image
 * into a QIcon. QPixmap needs a QGuiApplication, so the first call of instance() has to come after
 * that object exists.
 */
#include "corvane/admin/cvDM_Graphics.h"

#include <QIcon>
#include <QPainter>
#include <QPainterPath>

namespace admin {

namespace {

// One image drawn on a square of the size in the colour.
QPixmap draw(TcvImage image, int size, const QColor& ink) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The shapes below are given on a 16 x 16 grid and the scale fits them to the size: at 24
    // pixels the factor is 1.5, so the pen of 1.2 becomes 1.8 pixels wide.
    p.scale(size / 16.0, size / 16.0);
    p.setPen(QPen(ink, 1.2));
    switch (image) {
    case ciOpen: // a folder
        p.setBrush(ink.lighter(160));
        p.drawRect(QRectF(1.5, 4.5, 13, 9));
        p.drawRect(QRectF(1.5, 2.5, 5, 2));
        break;
    case ciRecent: // a clock face
        p.drawEllipse(QRectF(2, 2, 12, 12));
        p.drawLine(QPointF(8, 8), QPointF(8, 4));
        p.drawLine(QPointF(8, 8), QPointF(11, 9));
        break;
    case ciSaveAs: // a disk
        p.setBrush(ink.lighter(160));
        p.drawRect(QRectF(2, 2, 12, 12));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4.5, 2, 7, 4.5));
        break;
    case ciNew: { // a page with a folded corner
        QPainterPath page;
        page.moveTo(3, 1.5);
        page.lineTo(10, 1.5);
        page.lineTo(13, 4.5);
        page.lineTo(13, 14.5);
        page.lineTo(3, 14.5);
        page.closeSubpath();
        p.setBrush(Qt::white);
        p.drawPath(page);
        break;
    }
    case ciButtons: // a grid of buttons
        // The squares start at 2 and 8.5 in both directions and are 5 wide, so they end at 13.5
        // with a gap of 1.5 between them.
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 2; ++c)
                p.drawRect(QRectF(2 + c * 6.5, 2 + r * 6.5, 5, 5));
        break;
    case ciTabs: // page tabs
        p.drawRect(QRectF(1.5, 6.5, 13, 8));
        p.drawRect(QRectF(1.5, 3.5, 5, 3));
        p.drawRect(QRectF(6.5, 3.5, 5, 3));
        break;
    case ciBold: { // a bold B
        QFont f;
        f.setBold(true);
        f.setPixelSize(13);
        p.setFont(f);
        p.drawText(QRectF(0, 0, 16, 16), Qt::AlignCenter, QStringLiteral("B"));
        break;
    }
    case ciRename: // a pencil
        p.drawLine(QPointF(3, 13), QPointF(12, 4));
        p.drawLine(QPointF(5, 14), QPointF(14, 5));
        p.drawLine(QPointF(2, 14), QPointF(3, 13));
        break;
    // An image without a case comes back fully transparent.
    default:
        break;
    }
    return pm;
}

QList<QPixmap> list(int size, const QColor& ink) {
    QList<QPixmap> out;
    // The order must follow the enum, since icon() indexes with it; a new image needs a value
    // before ciImageCount and a case in draw().
    for (int i = 0; i < ciImageCount; ++i)
        out << draw(TcvImage(i), size, ink);
    return out;
}

} // namespace

Tdm_cvGaphics::Tdm_cvGaphics() {
    const QColor normal(0x20, 0x40, 0x80), disabled(0x9a, 0x9a, 0x9a), hot(0x20, 0x80, 0xe0);
    Images16 = list(16, normal);
    Images16Disabled = list(16, disabled);
    Images16Hot = list(16, hot);
    Images24 = list(24, normal);
    Images24Disabled = list(24, disabled);
    Images24Hot = list(24, hot);
    // The active item: a right-pointing arrow on 26 x 16.
    ActiveItem = QPixmap(26, 16);
    ActiveItem.fill(Qt::transparent);
    QPainter p(&ActiveItem);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x00, 0xa0, 0x00));
    // The shaft runs from y = 5 to 11 and the head from 1 to 15, both centred on y = 8, where the
    // tip lies.
    QPainterPath arrow;
    arrow.moveTo(2, 5);
    arrow.lineTo(14, 5);
    arrow.lineTo(14, 1);
    arrow.lineTo(24, 8);
    arrow.lineTo(14, 15);
    arrow.lineTo(14, 11);
    arrow.lineTo(2, 11);
    arrow.closeSubpath();
    p.drawPath(arrow);
}

const Tdm_cvGaphics& Tdm_cvGaphics::instance() {
    static const Tdm_cvGaphics module;
    return module;
}

QIcon Tdm_cvGaphics::icon(TcvImage image, int size) const {
    // Two sizes exist: a request for 20 gets the 16-pixel images and one for 32 the 24-pixel ones.
    const bool large = size >= 24;
    QIcon icon((large ? Images24 : Images16)[image]);
    icon.addPixmap((large ? Images24Disabled : Images16Disabled)[image], QIcon::Disabled);
    icon.addPixmap((large ? Images24Hot : Images16Hot)[image], QIcon::Active);
    return icon;
}

} // namespace admin
