#pragma once
// TRiboLogDataSource serves a TRiboLogList to a grid as a table model of 15 columns: item id,
// log time, aired, time aired, line type, directive code, cart, description, length, type code,
// relay or customer number, production code, title, artist, record id. Editing a cell changes
// what the item shows, never its record, so a saved log keeps the records as they were loaded.

#include "common/formats/RiboLogList.h"

#include <QAbstractTableModel>

namespace formats {

class TRiboLogDataSource : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        colId = 0,
        colLogTime,
        colAiredOK,
        colTimeAired,
        colLineType,
        colDirType,
        colCartNo,
        colDescription,
        colLength,
        colTypeCode,
        colRelayCustNo,
        colProdCode,
        colTitle,
        colArtist,
        colRecordId,
        ColumnCount
    };

    // The list is the caller's and must outlive the source.
    explicit TRiboLogDataSource(TRiboLogList* list, QObject* parent = nullptr);

    TRiboLogList* List() const { return list_; }
    bool Modified() const { return modified_; }
    void SetModified(bool modified) { modified_ = modified; }

    // Append or insert a new empty item with the list's next id; delete the item at an index.
    void AppendRecord();
    void InsertRecord(int index);
    void DeleteRecord(int index);
    int GetRecordCount() const { return list_ ? list_->Count() : 0; }
    QVariant GetValue(int row, int column) const;
    bool SetValue(int row, int column, const QVariant& value);
    // Tells the views that the whole list changed (after a load, say).
    void DataChanged();

    // The length column's text: trimmed, left-padded with "0" to five characters and split with
    // ":" before the last two ("00330" shows "003:30"); empty stays empty.
    static QString FormatLength(const QString& length);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    TRiboLogList* list_;
    bool modified_ = false;
};

} // namespace formats
