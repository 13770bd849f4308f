#pragma once
// The data source of a table component: a read-only item model of the component's rows in its
// index order, one column per field (calculated fields last), for the views of the setup windows.
// It follows the component's changes (open, refresh, post, delete) and belongs to its thread.

#include <QAbstractTableModel>
#include <QString>

namespace database {

class TDbTable;

class TDbDataSource : public QAbstractTableModel {
public:
    TDbDataSource(QString name, TDbTable* table);
    ~TDbDataSource() override;

    const QString& Name() const { return name_; }
    TDbTable* DataSet() const { return table_; }
    // A disabled source shows no rows (a view detached while its table changes).
    void SetEnabled(bool enabled);
    bool Enabled() const { return enabled_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // The column of a field, -1 when the table has none of that name.
    int columnOf(const QString& fieldName) const;

private:
    void tableChanged();
    QString name_;
    TDbTable* table_;
    bool enabled_ = true;
};

} // namespace database
