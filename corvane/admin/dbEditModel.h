#pragma once
// TDbEditModel: a grid's view of a table's data source: the columns it shows with their captions
// (the others are hidden by the grid), a column's text shown through a function of its value (a
// kind's name for its number), and chosen columns edited in place. An edit is written through
// the table component (edit, set the field, post); a post the database refuses is cancelled and
// shown with the database's text, and the row keeps its value.

#include <QHash>
#include <QIdentityProxyModel>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>

#include <functional>

class QTreeView;

namespace database {
class TDbDataSource;
}

namespace admin {

class TDbEditModel : public QIdentityProxyModel {
public:
    // keyField identifies a row; editable lists the fields edited in place.
    TDbEditModel(database::TDbDataSource* source, QString keyField, const QStringList& editable = {},
                 QObject* parent = nullptr);

    // The shown fields in their order, each with its caption.
    void SetColumns(const QList<QPair<QString, QString>>& fieldsAndCaptions);
    const QList<QPair<QString, QString>>& Columns() const { return columns_; }
    // The text a field shows for its value.
    void SetDisplay(const QString& field, std::function<QVariant(const QVariant&)> display);
    // The column of a field, -1 when there is none.
    int columnOf(const QString& field) const;
    // The shown field of a column; empty for a hidden column or none.
    QString ShownField(int column) const;

    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // Told of a refused post with the database's text (the window shows and logs it).
    std::function<void(const QString& text)> OnPostError;

private:
    database::TDbDataSource* source_;
    QString keyField_;
    QSet<int> editable_;
    QList<QPair<QString, QString>> columns_;
    QHash<int, std::function<QVariant(const QVariant&)>> display_;
};

// Shows only the model's columns in the grid, in the model's order.
void ShowColumns(QTreeView* grid, const TDbEditModel& model);

} // namespace admin
