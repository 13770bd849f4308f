/*
 * Serves the 24 hourly totals to a list view, with the row number as the hour. Totals are replaced
 * as a whole, and texts, colours and fonts are derived from them at each request.
 */
#include "corvane/logedit/hourTotalsModel.h"

#include <QColor>
#include <QFont>

namespace logedit {

THourTotalsModel::THourTotalsModel(QObject* parent) : QAbstractListModel(parent) {}

void THourTotalsModel::pInitHourTotals() {
    setTotals(THourTotals());
}

void THourTotalsModel::setTotals(const THourTotals& totals) {
    totals_ = totals;
    // The number of rows is constant, so reporting all rows changed is enough and the view keeps
    // its selection.
    emit dataChanged(index(0), index(23));
}

QString THourTotalsModel::lineText(int hour) const {
    if (hour < 0 || hour >= 24)
        return QString();
    // Hour 7 with 3725 seconds gives " 07 - 01:02:05".
    return QString::asprintf(" %2.2d - %s", hour, qPrintable(secsToHms(totals_.seconds[size_t(hour)])));
}

int THourTotalsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 24;
}

QVariant THourTotalsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= 24)
        return {};
    const int secs = totals_.seconds[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return lineText(index.row());
    case Qt::UserRole:
        return secs;
    case Qt::ForegroundRole:
        // Exactly 3600 seconds, a full hour, still counts as normal.
        if (secs > 3600)
            return QColor(Qt::red);
        return {};
    case Qt::FontRole:
        if (secs > 3600) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return {};
    default:
        return {};
    }
}

} // namespace logedit
