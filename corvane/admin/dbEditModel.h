#pragma once
// TDbEditModel: a grid's view of a table's data source in which chosen columns are edited in
// place. An edit is written through the table component (edit, set the field, post); a post the
// database refuses is cancelled and shown with the database's text, and the row keeps its value.

#include <QIdentityProxyModel>
#include <QSet>
#include <QString>

#include <functional>

namespace database {
class TDbDataSource;
}

namespace admin {

class TDbEditModel : public QIdentityProxyModel {
public:
    // keyField identifies a row; editable lists the fields edited in place.
    TDbEditModel(database::TDbDataSource* source, QString keyField, const QStringList& editable,
                 QObject* parent = nullptr);

    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // Told of a refused post with the database's text (the window shows and logs it).
    std::function<void(const QString& text)> OnPostError;

private:
    database::TDbDataSource* source_;
    QString keyField_;
    QSet<int> editable_;
};

} // namespace admin
