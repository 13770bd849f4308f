/*
 * Finds a bitmap by name and turns it into a QImage. Bytes come from the Qt resource system or
 * from a picture drawn here, which imageToDib strips of its file header so that both sources have
 * the same form. fLoadBitmapResource then puts a blank file header in front, and readBitmapFile
 * decodes the result, working out the header's zero fields if the first attempt fails.
 */
#include "common/ui/bitmapResource.h"

#include <QBuffer>
#include <QFile>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QtEndian>

#include <cmath>

namespace ui {

namespace {
constexpr int fileHeaderSize = 14;

// Fills in the size and the offset of a file header that leaves them 0.
QByteArray completeFileHeader(const QByteArray& file) {
    // 18 bytes is the least that holds the file header and the information header's own size
    // field, which is read below.
    if (file.size() < fileHeaderSize + 4 || file[0] != 'B' || file[1] != 'M')
        return file;
    // data() detaches this copy, so the caller's bytes stay as they were.
    QByteArray f = file;
    auto* p = reinterpret_cast<uchar*>(f.data());
    if (qFromLittleEndian<quint32>(p + 2) == 0)
        qToLittleEndian<quint32>(quint32(f.size()), p + 2);
    if (qFromLittleEndian<quint32>(p + 10) != 0)
        return f;
    // The pixels start after both headers and the colour table. With a 40-byte header, 8 bits and
    // no count of used colours, that is 14 + 40 + 256 * 4 = 1078; with 24 bits there is no table
    // and it is 54.
    const quint32 infoSize = qFromLittleEndian<quint32>(p + 14);
    quint32 offset = fileHeaderSize + infoSize;
    if (infoSize >= 40 && f.size() >= fileHeaderSize + 40) {
        const quint16 bits = qFromLittleEndian<quint16>(p + 14 + 14);
        const quint32 compression = qFromLittleEndian<quint32>(p + 14 + 16);
        quint32 used = qFromLittleEndian<quint32>(p + 14 + 32);
        if (used == 0 && bits <= 8)
            used = 1u << bits;
        offset += used * 4;
        // Bit-field masks follow a 40-byte header.
        if (infoSize == 40 && (compression == 3 || compression == 6))
            offset += compression == 3 ? 12 : 16;
    } else if (infoSize == 12 && f.size() >= fileHeaderSize + 12) {
        // The 12-byte header has three-byte colour entries: 8 bits give 14 + 12 + 768 = 794.
        const quint16 bits = qFromLittleEndian<quint16>(p + 14 + 10);
        if (bits <= 8)
            offset += (1u << bits) * 3;
    }
    qToLittleEndian<quint32>(offset, p + 10);
    return f;
}

// A few bars of a level meter, the program's mark.
void drawMeter(QPainter& p, const QRect& area, int bars) {
    // The bar width is rounded down: 28 bars in 420 pixels get (420 - 81) / 28 = 12 each, leaving
    // 3 pixels free on the right. bars must not be 0.
    const int gap = 3;
    const int w = (area.width() - (bars - 1) * gap) / bars;
    for (int i = 0; i < bars; ++i) {
        const double level = 0.25 + 0.75 * std::fabs(std::sin(i * 0.55 + 0.6)) * (1.0 - i * 0.02);
        const int h = int(area.height() * level);
        QRect bar(area.left() + i * (w + gap), area.bottom() - h + 1, w, h);
        // The gradient spans the bar's own height, so a short bar runs through to red as well.
        QLinearGradient g(bar.bottomLeft(), bar.topLeft());
        g.setColorAt(0.0, QColor(40, 200, 90));
        g.setColorAt(0.7, QColor(230, 210, 60));
        g.setColorAt(1.0, QColor(230, 70, 50));
        p.fillRect(bar, g);
    }
}
} // namespace

QByteArray imageToDib(const QImage& image) {
    QByteArray file;
    QBuffer buffer(&file);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "BMP"))
        return {};
    return file.mid(fileHeaderSize);
}

QImage drawSplashPicture() {
    QImage img(480, 280, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient bg(0, 0, 0, img.height());
    bg.setColorAt(0.0, QColor(18, 34, 74));
    bg.setColorAt(1.0, QColor(6, 12, 30));
    p.fillRect(img.rect(), bg);
    drawMeter(p, QRect(30, 150, 420, 80), 28);
    p.fillRect(QRect(30, 236, 420, 2), QColor(200, 200, 210));
    QFont title(QStringLiteral("DejaVu Sans"));
    title.setPixelSize(54);
    title.setBold(true);
    p.setFont(title);
    p.setPen(QColor(245, 245, 250));
    p.drawText(QRect(0, 50, img.width(), 70), Qt::AlignCenter, QStringLiteral("Corvane 2"));
    QFont sub(QStringLiteral("DejaVu Sans"));
    sub.setPixelSize(15);
    p.setFont(sub);
    p.setPen(QColor(180, 190, 215));
    p.drawText(QRect(0, 112, img.width(), 24), Qt::AlignCenter, QStringLiteral("On-air system"));
    p.setPen(QColor(120, 130, 160));
    p.drawRect(img.rect().adjusted(0, 0, -1, -1));
    p.end();
    return img;
}

QImage drawBusyBackground(int width, int height) {
    // A QImage with a zero side is null and cannot be painted on, hence at least 1 by 1.
    QImage img(std::max(1, width), std::max(1, height), QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient bg(0, 0, 0, img.height());
    bg.setColorAt(0.0, QColor(44, 62, 110));
    bg.setColorAt(1.0, QColor(16, 24, 52));
    p.fillRect(img.rect(), bg);
    p.setPen(QColor(150, 160, 190));
    p.drawRect(img.rect().adjusted(0, 0, -1, -1));
    p.end();
    return img;
}

QByteArray bitmapResourceBytes(const QString& name) {
    if (name.isEmpty())
        return {};
    // The resource system comes first, so a bitmap stored there replaces a drawn picture of the
    // same name. Its paths are case-sensitive, while the two built-in names below match in either
    // case.
    QFile f(QStringLiteral(":/bitmaps/") + name);
    if (f.open(QIODevice::ReadOnly))
        return f.readAll();
    if (name.compare(QLatin1String("SPLASH01"), Qt::CaseInsensitive) == 0)
        return imageToDib(drawSplashPicture());
    if (name.compare(QLatin1String("BUSYBACK"), Qt::CaseInsensitive) == 0)
        return imageToDib(drawBusyBackground(300, 51));
    return {};
}

bool readBitmapFile(const QByteArray& file, QImage& bitmap) {
    QImage img;
    if (!img.loadFromData(file, "BMP") && !img.loadFromData(completeFileHeader(file), "BMP"))
        return false;
    bitmap = img;
    return true;
}

bool fLoadBitmapResource(const QString& name, QImage& bitmap) {
    const QByteArray dib = bitmapResourceBytes(name);
    if (dib.isEmpty())
        return false;
    QByteArray file("BM");
    // Appended as a byte array because a C string would end at its first zero byte.
    file.append(QByteArray(12, '\0'));
    file.append(dib);
    return readBitmapFile(file, bitmap);
}

} // namespace ui
