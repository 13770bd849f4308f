#pragma once
// THourTotalsModel: the hour list beside the log grids, 24 lines " hh - hh:mm:ss", one per hour,
// each with the hour's total in seconds as its attached number (Qt::UserRole). An hour above 3600
// seconds is drawn red and bold. Main thread only.

#include "corvane/logedit/logTotals.h"

#include <QAbstractListModel>

namespace logedit {

class THourTotalsModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit THourTotalsModel(QObject* parent = nullptr);

    // Every line "00:00:00".
    void pInitHourTotals();
    void setTotals(const THourTotals& totals);
    const THourTotals& totals() const { return totals_; }
    // " %2.2d - %s" of the hour and its total.
    QString lineText(int hour) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    THourTotals totals_;
};

} // namespace logedit
