/*
 * Adapts the log list to Qt's model interface. A view's read goes from data() to GetValue(), which
 * picks the item's decoded text; an edit goes from setData() to SetValue(), which changes that
 * text, marks the source modified and signals the cell. Rows added or deleted here are announced
 * to the views around the change itself, so code that alters the list directly has to call
 * DataChanged() afterwards. A null list behaves as an empty table.
 */
#include "common/formats/RiboLogDataSource.h"

#include "platform/datetime.h"

#include <algorithm>

namespace formats {

namespace {
// Indexed by the Column values, so a column added or moved there needs its caption at the same
// position here.
const char* const kCaptions[TRiboLogDataSource::ColumnCount] = {
    "ID",     "Log Time",  "Aired OK",      "Time Aired", "Line Type", "Dir Type", "Cart No",  "Description",
    "Length", "Type Code", "Relay / Cust#", "Prod Code",  "Title",     "Artist",   "Record ID"};
} // namespace

TRiboLogDataSource::TRiboLogDataSource(TRiboLogList* list, QObject* parent)
    : QAbstractTableModel(parent), list_(list) {}

// Works on the text alone, with no check for digits: "330" is padded to "00330" and shows
// "003:30", while "123456" is long enough already and shows "1234:56". Text of blanks alone comes
// back empty.
QString TRiboLogDataSource::FormatLength(const QString& length) {
    QString s = length.trimmed();
    if (s.isEmpty())
        return s;
    if (s.size() < 5)
        s = QString(5 - s.size(), '0') + s;
    return s.left(s.size() - 2) + ':' + s.right(2);
}

void TRiboLogDataSource::AppendRecord() {
    if (!list_)
        return;
    // Qt wants the row numbers as they will be after the insertion, and before the list changes;
    // the count before Add() is the new item's row.
    beginInsertRows(QModelIndex(), list_->Count(), list_->Count());
    list_->Add(std::make_unique<TRiboLogItem>());
    endInsertRows();
    modified_ = true;
}

void TRiboLogDataSource::InsertRecord(int index) {
    if (!list_)
        return;
    // The list would clamp the index too, but the views must be told the row that is really used:
    // 9 in a list of 3 items becomes 3, an append.
    index = std::clamp(index, 0, list_->Count());
    beginInsertRows(QModelIndex(), index, index);
    list_->Insert(index, std::make_unique<TRiboLogItem>());
    endInsertRows();
    modified_ = true;
}

void TRiboLogDataSource::DeleteRecord(int index) {
    // An index outside the list has to stop here, since beginRemoveRows() must not announce a row
    // that does not exist.
    if (!list_ || index < 0 || index >= list_->Count())
        return;
    beginRemoveRows(QModelIndex(), index, index);
    list_->Delete(index);
    endRemoveRows();
    modified_ = true;
}

// A full reset makes attached views fetch everything again, at the price of their selection and
// current cell. The modified flag is left as it is.
void TRiboLogDataSource::DataChanged() {
    beginResetModel();
    endResetModel();
}

QVariant TRiboLogDataSource::GetValue(int row, int column) const {
    if (!list_ || row < 0 || row >= list_->Count())
        return {};
    const TRiboLogItem& item = list_->Item(row);
    switch (column) {
    case colId:
        return item.ItemId;
    case colLogTime: {
        // Tests the item's shown line type, not its record, so an edit of that column also decides
        // whether the time column mode applies. Lines other than carts show their time text in
        // every mode.
        const bool cart = item.LineType == "C" || item.LineType == "c";
        if (!cart)
            return item.LogTimeText;
        switch (list_->TimeColumnMode) {
        case 1:
            return item.LogTimeText;
        case 2:
            return platform::FormatDateTime(QStringLiteral("hh:mm:ss"), item.Rec.SchedTime);
        default:
            return QString();
        }
    }
    case colAiredOK:
        return item.AiredOK;
    case colTimeAired:
        return item.TimeAiredText;
    case colLineType:
        return item.LineType;
    case colDirType:
        return item.DirCode;
    case colCartNo:
        return item.CartNo;
    case colDescription:
        return item.Description;
    case colLength:
        return FormatLength(item.Length);
    case colTypeCode:
        return item.TypeCode;
    case colRelayCustNo:
        return item.RelayCustNo;
    case colProdCode:
        return item.ProdCode;
    case colTitle:
        return item.Title;
    case colArtist:
        return item.Artist;
    case colRecordId:
        return item.RecordId;
    default:
        return {};
    }
}

bool TRiboLogDataSource::SetValue(int row, int column, const QVariant& value) {
    if (!list_ || row < 0 || row >= list_->Count())
        return false;
    TRiboLogItem& item = list_->Item(row);
    const QString text = value.toString();
    switch (column) {
    case colId:
        // Text that is not a number also ends as 0, because toInt() returns 0 when it fails.
        item.ItemId = text.isEmpty() ? 0 : value.toInt();
        break;
    case colLogTime:
        item.LogTimeText = text;
        break;
    case colAiredOK:
        item.AiredOK = value.toBool();
        break;
    case colTimeAired:
        item.TimeAiredText = text;
        break;
    case colLineType:
        item.LineType = text;
        break;
    case colCartNo:
        item.CartNo = text;
        break;
    case colDescription:
        item.Description = text;
        break;
    case colLength:
        item.Length = text;
        break;
    case colTypeCode:
        item.TypeCode = text;
        break;
    case colRelayCustNo:
        item.RelayCustNo = text;
        break;
    case colProdCode:
        item.ProdCode = text;
        break;
    case colTitle:
        item.Title = text;
        break;
    case colArtist:
        item.Artist = text;
        break;
    case colRecordId:
        item.RecordId = value.toInt();
        break;
    default: // the directive code is not set
        return false;
    }
    // Reached only when a field was assigned; the flag is set even if the new value equals the old
    // one.
    modified_ = true;
    const QModelIndex cell = index(row, column);
    emit dataChanged(cell, cell);
    return true;
}

int TRiboLogDataSource::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells of a table have no children; a count other than 0 would
    // make it look like a tree.
    return parent.isValid() ? 0 : GetRecordCount();
}

int TRiboLogDataSource::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TRiboLogDataSource::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return GetValue(index.row(), index.column());
}

bool TRiboLogDataSource::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Only the index and role are checked here; SetValue() checks the row and column and its
    // result tells the view whether the edit was taken.
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    return SetValue(index.row(), index.column(), value);
}

QVariant TRiboLogDataSource::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < ColumnCount)
        return QString::fromLatin1(kCaptions[section]);
    // Row headers come from the base class, which numbers them from 1.
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags TRiboLogDataSource::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    // Must agree with SetValue(), which refuses this column; otherwise a view would open an editor
    // whose result is dropped.
    if (index.column() != colDirType)
        f |= Qt::ItemIsEditable;
    return f;
}

} // namespace formats
