/*
 * Stands between a TDbDataSource and a grid: display text and captions are replaced on the way
 * out, and edits go back through the source's table instead of through the source model. Fields
 * are given by name and turned into source columns, which stay valid here because an identity
 * proxy keeps rows and columns as they are. ShowColumns then hides and orders the grid's header to
 * match the list given to SetColumns, so SetColumns has to be called first.
 */
#include "corvane/admin/dbEditModel.h"

#include "common/database/dbDataSource.h"
#include "common/database/dbTable.h"

#include <QHeaderView>
#include <QTreeView>

namespace admin {

TDbEditModel::TDbEditModel(database::TDbDataSource* source, QString keyField, const QStringList& editable,
                           QObject* parent)
    : QIdentityProxyModel(parent), source_(source), keyField_(std::move(keyField)) {
    setSourceModel(source);
    // A field the source doesn't have is skipped; otherwise -1 would enter the set as a column.
    for (const QString& field : editable)
        if (source->columnOf(field) >= 0)
            editable_.insert(source->columnOf(field));
}

void TDbEditModel::SetColumns(const QList<QPair<QString, QString>>& fieldsAndCaptions) {
    columns_ = fieldsAndCaptions;
}

void TDbEditModel::SetDisplay(const QString& field, std::function<QVariant(const QVariant&)> display) {
    const int column = source_->columnOf(field);
    if (column >= 0)
        display_.insert(column, std::move(display));
}

int TDbEditModel::columnOf(const QString& field) const {
    return source_->columnOf(field);
}

QString TDbEditModel::ShownField(int column) const {
    for (const auto& shown : columns_)
        if (column >= 0 && columnOf(shown.first) == column)
            return shown.first;
    return QString();
}

QVariant TDbEditModel::data(const QModelIndex& index, int role) const {
    const QVariant value = QIdentityProxyModel::data(index, role);
    if (role == Qt::DisplayRole && index.isValid()) {
        const auto it = display_.constFind(index.column());
        if (it != display_.constEnd())
            return (*it)(value);
    }
    return value;
}

QVariant TDbEditModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        // The source's own header text is taken as the field name, so a caption is found by name
        // and not by position.
        const QString field = source_->headerData(section, orientation, role).toString();
        for (const auto& [name, caption] : columns_)
            if (name == field)
                return caption;
    }
    return QIdentityProxyModel::headerData(section, orientation, role);
}

Qt::ItemFlags TDbEditModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QIdentityProxyModel::flags(index);
    if (index.isValid() && editable_.contains(index.column()))
        f |= Qt::ItemIsEditable;
    return f;
}

bool TDbEditModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() || !editable_.contains(index.column()))
        return false;
    database::TDbTable* table = source_->DataSet();
    // The table has its own current record, so the row's key is read from the source and the table
    // is moved there before anything is edited.
    const QVariant key = source_->data(source_->index(index.row(), source_->columnOf(keyField_)));
    const QString field = table->FieldNames().value(index.column());
    if (key.isNull() || !table->Locate(keyField_, key))
        return false;
    if (!(table->State() == database::TDataSetState::dsEdit || table->Edit()))
        return false;
    if (table->SetFieldValue(field, value) && table->Post())
        return true;
    // The text is copied before Cancel, so the message doesn't depend on what Cancel does to the
    // last error.
    const QString text = table->LastError().text;
    table->Cancel();
    if (OnPostError)
        OnPostError(text);
    return false;
}

void ShowColumns(QTreeView* grid, const TDbEditModel& model) {
    // The grid must already have its model, as the header has no sections to hide or move before
    // that.
    for (int c = 0; c < model.columnCount(); ++c)
        grid->setColumnHidden(c, true);
    int visual = 0;
    for (const auto& column : model.Columns()) {
        const int c = model.columnOf(column.first);
        if (c < 0)
            continue;
        grid->setColumnHidden(c, false);
        // visualIndex is asked anew for each column because earlier moves shift the rest: for
        // columns 3 and 0, moving 3 to place 0 pushes column 0 to place 1.
        grid->header()->moveSection(grid->header()->visualIndex(c), visual++);
    }
}

} // namespace admin
