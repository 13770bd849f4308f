/*
 * Packs a log grid row or an inventory record into drag data and unpacks it on the receiving side.
 * Each writer has a reader with the same MIME type, and a reader sets its output arguments only
 * after its checks have passed.
 */
#include "corvane/logedit/dragItem.h"

#include <QMimeData>

namespace logedit {

std::unique_ptr<QMimeData> fLogRowMimeData(TLogDay day, int row) {
    auto data = std::make_unique<QMimeData>();
    // Row 12 of tomorrow's grid travels as "1:12".
    data->setData(QLatin1String(kLogRowMimeType),
                  QByteArray::number(int(day)) + ':' + QByteArray::number(row));
    return data;
}

std::unique_ptr<QMimeData> fInventoryCartMimeData(const formats::TRiboInvRec& rec) {
    auto data = std::make_unique<QMimeData>();
    data->setData(QLatin1String(kInventoryCartMimeType), rec.toBytes());
    return data;
}

bool fReadLogRowMimeData(const QMimeData* data, TLogDay& day, int& row) {
    if (!data || !data->hasFormat(QLatin1String(kLogRowMimeType)))
        return false;
    const QList<QByteArray> parts = data->data(QLatin1String(kLogRowMimeType)).split(':');
    if (parts.size() != 2)
        return false;
    bool okDay = false, okRow = false;
    const int d = parts[0].toInt(&okDay);
    const int r = parts[1].toInt(&okRow);
    // Both parts must be numbers, the day 0 or 1 and the row not negative; whether the row exists
    // in the log is left to the caller.
    if (!okDay || !okRow || (d != 0 && d != 1) || r < 0)
        return false;
    day = d == 0 ? TLogDay::Today : TLogDay::Tomorrow;
    row = r;
    return true;
}

bool fReadInventoryCartMimeData(const QMimeData* data, formats::TRiboInvRec& rec) {
    if (!data || !data->hasFormat(QLatin1String(kInventoryCartMimeType)))
        return false;
    const QByteArray bytes = data->data(QLatin1String(kInventoryCartMimeType));
    // readFrom gets a bare pointer without a length, so the size must match exactly first.
    if (bytes.size() != formats::TRiboInvRec::Size)
        return false;
    rec.readFrom(bytes.constData());
    return true;
}

} // namespace logedit
