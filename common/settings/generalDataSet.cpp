/*
 * Stores records of variant columns in a vector of owned pointers, searches and sorts them by
 * their text, and shows one such list to Qt views as an editable table. Edits made through
 * TUserDataSource translate the grid column to a record column, tell the views and set the
 * modified flag. Changes made on the list itself, sorting included, reach the views only after
 * Reset(). As the vector holds pointers, a record keeps its address when others are added, removed
 * or sorted, while its index may change.
 */
#include "common/settings/generalDataSet.h"

#include <QCollator>

#include <algorithm>

namespace settings {

namespace {
// The small letters lie 32 above the capitals, so a (97) becomes A (65); letters outside ASCII
// stay as they are.
QChar asciiUpper(QChar c) {
    const ushort u = c.unicode();
    return (u >= 'a' && u <= 'z') ? QChar(u - 32) : c;
}

QString asciiUpper(const QString& s) {
    QString r = s;
    for (QChar& c : r)
        c = asciiUpper(c);
    return r;
}
} // namespace

// The first differing character decides; when one text begins with the other, the shorter comes
// first, so Ab precedes abC. Letters are compared as capitals, which puts an underscore (95) after
// all of them.
int compareTextAscii(const QString& a, const QString& b) {
    const int n = std::min(a.size(), b.size());
    for (int i = 0; i < n; ++i) {
        const ushort x = asciiUpper(a[i]).unicode(), y = asciiUpper(b[i]).unicode();
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Each record gets its own empty child list at once, so Children() can always return a reference.
// The owner is a plain pointer to the list that made the record.
TGeneralDataRecord::TGeneralDataRecord(TGeneralDataSet* owner)
    : owner_(owner), children_(std::make_unique<TGeneralDataSet>()) {}

// Defined here because the header only declares TGeneralDataSet before this class, and destroying
// the child list needs the full type.
TGeneralDataRecord::~TGeneralDataRecord() = default;

// The range check also covers the -1 that dataColumn() returns for an unknown grid column.
QVariant TGeneralDataRecord::value(int column) const {
    if (column < 0 || column >= ColumnCount)
        return {};
    return values_[std::size_t(column)];
}

void TGeneralDataRecord::setValue(int column, const QVariant& value) {
    if (column >= 0 && column < ColumnCount)
        values_[std::size_t(column)] = value;
}

TGeneralDataSet::TGeneralDataSet() = default;
// Clear() fixes the order of destruction, last record first, which the vector alone would not
// promise.
TGeneralDataSet::~TGeneralDataSet() {
    Clear();
}

// Four values fill columns 0 to 3 and leave 4 to 15 invalid.
std::unique_ptr<TGeneralDataRecord> TGeneralDataSet::makeRecord(const QVariantList& values) {
    auto r = std::make_unique<TGeneralDataRecord>(this);
    for (int i = 0; i < values.size() && i < TGeneralDataRecord::ColumnCount; ++i)
        r->setValue(i, values[i]);
    return r;
}

int TGeneralDataSet::Add(const QVariantList& values) {
    records_.push_back(makeRecord(values));
    sorted_ = false;
    return Count() - 1;
}

void TGeneralDataSet::Insert(int index, const QVariantList& values) {
    index = std::clamp(index, 0, Count());
    records_.insert(records_.begin() + index, makeRecord(values));
    sorted_ = false;
}

// The sorted flag stays, since removing a record does not disturb the order of the rest.
void TGeneralDataSet::Delete(int index) {
    if (index < 0 || index >= Count())
        return;
    records_.erase(records_.begin() + index);
}

void TGeneralDataSet::Clear() {
    while (!records_.empty())
        records_.pop_back();
    sorted_ = false;
}

TGeneralDataRecord* TGeneralDataSet::GetRecord(int index) const {
    if (index < 0 || index >= Count())
        return nullptr;
    return records_[std::size_t(index)].get();
}

// The start record itself is tested, so a search for the next hit starts one further on. Backwards
// from 9 in a list of five begins at 4; forwards from 9 finds nothing. An empty text matches the
// first record tried.
int TGeneralDataSet::FindText(const QString& text, bool anywhere, int column, int start,
                              bool backwards) const {
    if (Count() == 0)
        return -1;
    const QString key = asciiUpper(text);
    auto matches = [&](int i) {
        // Both sides are folded first, so the case-sensitive Qt search ignores case for ASCII
        // letters only.
        const QString v = asciiUpper(records_[std::size_t(i)]->text(column));
        return anywhere ? v.contains(key) : v.startsWith(key);
    };
    if (backwards) {
        for (int i = std::min(start, Count() - 1); i >= 0; --i)
            if (matches(i))
                return i;
    } else {
        for (int i = std::max(start, 0); i < Count(); ++i)
            if (matches(i))
                return i;
    }
    return -1;
}

bool TGeneralDataSet::SortBy(int column, int kind) {
    using Rec = std::unique_ptr<TGeneralDataRecord>;
    if ((kind == sortAsciiNoCase || kind == sortLocaleNoCase) && (column == 0 || column == 1)) {
        if (kind == sortAsciiNoCase) {
            std::sort(records_.begin(), records_.end(), [column](const Rec& a, const Rec& b) {
                return compareTextAscii(a->text(column), b->text(column)) < 0;
            });
        } else {
            QCollator collator;
            collator.setCaseSensitivity(Qt::CaseInsensitive);
            std::sort(records_.begin(), records_.end(), [&](const Rec& a, const Rec& b) {
                return collator.compare(a->text(column), b->text(column)) < 0;
            });
        }
    } else if (kind == sortIntegerDescending && column == 0) {
        std::sort(records_.begin(), records_.end(), [](const Rec& a, const Rec& b) {
            // Text that is no integer counts as 0 and so lands between the positive and the
            // negative numbers.
            return a->text(0).trimmed().toLongLong() > b->text(0).trimmed().toLongLong();
        });
    } else {
        return false;
    }
    sorted_ = true;
    sortColumn_ = column;
    return true;
}

TUserDataSource::TUserDataSource(TGeneralDataSet* list, QList<int> columns, QObject* parent)
    : QAbstractTableModel(parent), list_(list), columns_(std::move(columns)) {
    if (columns_.isEmpty())
        for (int i = 0; i < TGeneralDataRecord::ColumnCount; ++i)
            columns_.append(i);
}

// Unlike in the constructor, an empty column list is taken literally and leaves the grid without
// columns.
void TUserDataSource::setColumns(const QList<int>& columns, const QStringList& headers) {
    beginResetModel();
    columns_ = columns;
    headers_ = headers;
    endResetModel();
}

// With the columns 0 and 3, grid column 1 gives 3 and grid column 2 gives -1.
int TUserDataSource::dataColumn(int gridColumn) const {
    return gridColumn >= 0 && gridColumn < columns_.size() ? columns_[gridColumn] : -1;
}

int TUserDataSource::AppendRecord() {
    if (!list_)
        return -1;
    const int row = list_->Count();
    // Qt requires the new row to be announced before the list changes, so its index is worked out
    // from the count instead of taken from Add().
    beginInsertRows(QModelIndex(), row, row);
    list_->Add({QVariant()});
    endInsertRows();
    SetModified();
    return row;
}

int TUserDataSource::InsertRecord(int index) {
    if (!list_)
        return -1;
    // The same clamping as in Insert(), done early so that the announced row is the one really
    // inserted.
    index = std::clamp(index, 0, list_->Count());
    beginInsertRows(QModelIndex(), index, index);
    list_->Insert(index, {QVariant()});
    endInsertRows();
    SetModified();
    return index;
}

void TUserDataSource::DeleteRecord(int index) {
    // An index that Delete() would ignore must be refused before a removal is announced, or the
    // views would lose a row that still exists.
    if (!list_ || index < 0 || index >= list_->Count())
        return;
    beginRemoveRows(QModelIndex(), index, index);
    list_->Delete(index);
    endRemoveRows();
    SetModified();
}

QVariant TUserDataSource::GetValue(int record, int gridColumn) const {
    const TGeneralDataRecord* r = list_ ? list_->GetRecord(record) : nullptr;
    return r ? r->value(dataColumn(gridColumn)) : QVariant();
}

bool TUserDataSource::SetValue(int record, int gridColumn, const QVariant& value) {
    TGeneralDataRecord* r = list_ ? list_->GetRecord(record) : nullptr;
    const int column = dataColumn(gridColumn);
    // The upper bound matters because columns_ may hold any number: setValue() would drop the
    // value silently while the views were told of a change.
    if (!r || column < 0 || column >= TGeneralDataRecord::ColumnCount)
        return false;
    r->setValue(column, value);
    const QModelIndex i = index(record, gridColumn);
    emit dataChanged(i, i);
    SetModified();
    return true;
}

void TUserDataSource::Reset() {
    beginResetModel();
    endResetModel();
}

// The table is flat, so a valid parent, which is a cell, has no rows below it.
int TUserDataSource::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : RecordCount();
}

int TUserDataSource::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant TUserDataSource::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return GetValue(index.row(), index.column());
}

bool TUserDataSource::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    return SetValue(index.row(), index.column(), value);
}

Qt::ItemFlags TUserDataSource::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
}

QVariant TUserDataSource::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal && section >= 0 && section < headers_.size())
        return headers_[section];
    // Rows, and columns without a header text, get Qt's own numbering from 1.
    return QAbstractTableModel::headerData(section, orientation, role);
}

} // namespace settings
