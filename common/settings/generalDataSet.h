#pragma once
// TGeneralDataSet: the general sortable record list that holds the cart categories and the
// stations. Each record has 16 variant columns and a child list of its own; the list owns its
// records. TUserDataSource is the table model over one list, for the grids that show and edit
// it. Main thread only.

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <memory>
#include <vector>

namespace settings {

class TGeneralDataSet;

class TGeneralDataRecord {
public:
    static constexpr int ColumnCount = 16;

    explicit TGeneralDataRecord(TGeneralDataSet* owner);
    ~TGeneralDataRecord();
    TGeneralDataRecord(const TGeneralDataRecord&) = delete;
    TGeneralDataRecord& operator=(const TGeneralDataRecord&) = delete;

    // An invalid QVariant for a column out of range or never set.
    QVariant value(int column) const;
    void setValue(int column, const QVariant& value);
    // The column as text ("" when empty).
    QString text(int column) const { return value(column).toString(); }

    TGeneralDataSet* Owner() const { return owner_; }
    TGeneralDataSet& Children() { return *children_; }

private:
    std::array<QVariant, ColumnCount> values_;
    TGeneralDataSet* owner_;
    std::unique_ptr<TGeneralDataSet> children_;
};

// Sort kinds of SortBy.
enum : int { sortAsciiNoCase = 0, sortLocaleNoCase = 1, sortIntegerDescending = 2 };

class TGeneralDataSet {
public:
    TGeneralDataSet();
    ~TGeneralDataSet();
    TGeneralDataSet(const TGeneralDataSet&) = delete;
    TGeneralDataSet& operator=(const TGeneralDataSet&) = delete;

    // A new record whose first columns take the values in order (further values are dropped);
    // appended, its index returned. Clears the sorted flag.
    int Add(const QVariantList& values);
    // The same, inserted at the index (clamped to the list).
    void Insert(int index, const QVariantList& values);
    // Frees the record (and its child list); an index out of range does nothing.
    void Delete(int index);
    // Deletes every record, last first, and clears the sorted flag.
    void Clear();
    int Count() const { return int(records_.size()); }
    // Null for an index out of range.
    TGeneralDataRecord* GetRecord(int index) const;

    // The first record, from start up to the last (or, backwards, down to the first), whose
    // column as text begins with (anywhere: contains) the text, ASCII letters compared without
    // regard to case; -1 when none.
    int FindText(const QString& text, bool anywhere, int column, int start, bool backwards) const;
    // Kind 0 sorts by column 0 or 1 comparing ASCII letters without case; kind 1 by column 0 or
    // 1 by the locale without case; kind 2 by column 0 read as integers, largest first. Any other
    // sort returns false and changes nothing. Not stable.
    bool SortBy(int column, int kind);
    bool Sorted() const { return sorted_; }
    int SortColumn() const { return sortColumn_; }

private:
    std::unique_ptr<TGeneralDataRecord> makeRecord(const QVariantList& values);
    std::vector<std::unique_ptr<TGeneralDataRecord>> records_;
    bool sorted_ = false;
    int sortColumn_ = -1;
};

// Compares two texts, ASCII letters without regard to case, otherwise by character code.
int compareTextAscii(const QString& a, const QString& b);

// The grid's view of one list (which it does not own). Grid column c shows the record's column
// columns()[c]; every change tells the views and sets the modified flag.
class TUserDataSource : public QAbstractTableModel {
    Q_OBJECT
public:
    // Without columns the grid shows record columns 0 to 15.
    explicit TUserDataSource(TGeneralDataSet* list, QList<int> columns = {}, QObject* parent = nullptr);

    TGeneralDataSet* list() const { return list_; }
    const QList<int>& columns() const { return columns_; }
    void setColumns(const QList<int>& columns, const QStringList& headers = {});

    // A record with one empty column, appended; its index.
    int AppendRecord();
    // A record with one empty column at the index; the index.
    int InsertRecord(int index);
    void DeleteRecord(int index);
    int RecordCount() const { return list_ ? list_->Count() : 0; }
    QVariant GetValue(int record, int gridColumn) const;
    bool SetValue(int record, int gridColumn, const QVariant& value);
    // Tells the views that the whole list changed (after a load or a sort).
    void Reset();

    bool Modified() const { return modified_; }
    void SetModified() { modified_ = true; }
    void ClearModified() { modified_ = false; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    int dataColumn(int gridColumn) const;
    TGeneralDataSet* list_;
    QList<int> columns_;
    QStringList headers_;
    bool modified_ = false;
};

} // namespace settings
