/*
 * Presents a table component to Qt views as a model whose columns are the table's fields. It keeps
 * no rows of its own: each request reads the table, and a change there resets the whole model. The
 * table is not owned and must outlive the data source, whose destructor still calls it.
 */
#include "common/database/dbDataSource.h"

#include "common/database/dbTable.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace database {

TDbDataSource::TDbDataSource(QString name, TDbTable* table) : name_(std::move(name)), table_(table) {
    table_->SetChangeListener([this] { tableChanged(); });
}

TDbDataSource::~TDbDataSource() {
    // The listener captures this object, so it must be gone before the object is.
    table_->SetChangeListener({});
}

void TDbDataSource::tableChanged() {
    beginResetModel();
    endResetModel();
}

void TDbDataSource::SetEnabled(bool enabled) {
    if (enabled == enabled_)
        return;
    beginResetModel();
    enabled_ = enabled;
    endResetModel();
}

// Disabling hides the rows while the columns and headers stay.
int TDbDataSource::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || !enabled_ || !table_->Active())
        return 0;
    return table_->RecordCount();
}

int TDbDataSource::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(table_->FieldNames().size());
}

QVariant TDbDataSource::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    QStringList names = table_->FieldNames();
    if (index.column() < 0 || index.column() >= names.size())
        return QVariant();
    QVariant v = table_->RowValue(index.row(), names[index.column()]);
    // Views show a placeholder for binary fields; the edit role still gets the bytes.
    if (role == Qt::DisplayRole && v.metaType().id() == QMetaType::QByteArray)
        return QStringLiteral("(BLOB)");
    return v;
}

QVariant TDbDataSource::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    QStringList names = table_->FieldNames();
    return section >= 0 && section < names.size() ? QVariant(names[section]) : QVariant();
}

int TDbDataSource::columnOf(const QString& fieldName) const {
    return int(table_->FieldNames().indexOf(fieldName));
}

} // namespace database
