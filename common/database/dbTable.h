#pragma once
// A table component: a cursor over one table of the schema in the order of a chosen index, with
// the record buffer that inserts and edits fill and Post() writes. The rows are read when the
// table opens and when it is refreshed; searches by key run in the engine (so text keys compare
// without regard to case, as the engine's index does) and then place the cursor on the row found.
// Posting calls BeforePost (the record stamps) and AfterPost; a refused post keeps the buffer and
// reports the engine's error code (9729 for a duplicate key). The component belongs to the thread
// of its session.

#include "common/database/dbError.h"
#include "common/database/tableDefs.h"
#include "platform/datetime.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <vector>

class QSqlQuery;

namespace database {

class TDbSession;

enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

class TDbTable {
public:
    // componentName names the component in reports ("nxTblActions"); tableName must be registered.
    TDbTable(QString componentName, QString tableName, TDbSession* session = nullptr);
    ~TDbTable();
    TDbTable(const TDbTable&) = delete;
    TDbTable& operator=(const TDbTable&) = delete;

    const QString& Name() const { return name_; }
    const QString& TableName() const { return tableName_; }
    const TTableDef* Definition() const { return def_; }
    void SetSession(TDbSession* session);
    TDbSession* Session() const { return session_; }

    // An index of the definition ("IDIdx"); empty for the order of the row counter. Reorders an
    // open table, keeping its current row.
    bool SetIndexName(const QString& indexName);
    const QString& IndexName() const { return indexName_; }
    // Blob fields read only when a row's field is asked for (tables of large blobs).
    void SetBlobsOnDemand(bool onDemand) { blobsOnDemand_ = onDemand; }

    bool Open();
    void Close();
    bool Active() const { return state_ != TDataSetState::dsInactive; }
    // Reads the rows again (changes of other sessions appear), keeping the current row.
    bool Refresh();
    TDataSetState State() const { return state_; }

    int RecordCount() const { return int(rows_.size()); }
    bool IsEmpty() const { return rows_.empty(); }
    bool Eof() const { return eof_; }
    bool Bof() const { return bof_; }
    // The current row's position from 1; 0 when there is none.
    int RecNo() const { return pos_ + 1; }

    void First();
    void Last();
    void Next();
    void Prior();
    // The first row (in index order) whose leading index fields equal the values; false (the
    // cursor stays) when none does.
    bool FindKey(const QVariantList& keyValues);
    // The first row whose leading index fields are at or after the values; the last row when all
    // are before them. False only for an empty table or an error.
    bool FindNearest(const QVariantList& keyValues);
    // The first row in index order whose field equals the value.
    bool Locate(const QString& fieldName, const QVariant& value);
    // The result field of the row whose key field equals the value, without moving the cursor;
    // a null variant when there is none.
    QVariant Lookup(const QString& keyField, const QVariant& keyValue, const QString& resultField) const;

    // Fields of the definition and the calculated fields.
    bool HasField(const QString& fieldName) const;
    QStringList FieldNames() const;
    QVariant FieldValue(const QString& fieldName) const;
    bool IsNull(const QString& fieldName) const { return FieldValue(fieldName).isNull(); }
    int AsInteger(const QString& fieldName) const { return FieldValue(fieldName).toInt(); }
    bool AsBoolean(const QString& fieldName) const { return FieldValue(fieldName).toBool(); }
    QString AsString(const QString& fieldName) const;
    QByteArray AsBytes(const QString& fieldName) const { return FieldValue(fieldName).toByteArray(); }
    // Dates, times and date-times as day counts (0 for null).
    platform::TDateTime AsDateTime(const QString& fieldName) const;

    // In dsInsert or dsEdit: sets a field of the buffer (converted to the field's type; texts cut to
    // the field's size). False for an unknown, calculated or counter field or a value that cannot
    // be converted.
    bool SetFieldValue(const QString& fieldName, const QVariant& value);
    bool SetNull(const QString& fieldName) { return SetFieldValue(fieldName, QVariant()); }
    bool SetDateTime(const QString& fieldName, platform::TDateTime value) {
        return SetFieldValue(fieldName, QVariant(value));
    }
    bool FieldModified(const QString& fieldName) const;

    // A pending edit or insert is posted first.
    bool Insert();
    bool Append() { return Insert(); }
    bool Edit();
    bool Post();
    void Cancel();
    bool Delete();

    const TDbError& LastError() const { return error_; }

    // Called inside Post() before the row is written, and after it was written.
    std::function<void(TDbTable&)> BeforePost;
    std::function<void(TDbTable&)> AfterPost;
    // A read-only field computed from the current row.
    void AddCalcField(const QString& fieldName, std::function<QVariant(const TDbTable&)> compute);
    // Told after the rows changed (open, close, refresh, post, cancel, delete).
    void SetChangeListener(std::function<void()> listener) { listener_ = std::move(listener); }

    // The values of row n (from 0) of the cursor's order, for views; calculated fields included.
    QVariant RowValue(int row, const QString& fieldName) const;

private:
    struct Row {
        QVector<QVariant> values;
        QVector<bool> loaded; // blob fields read on demand
    };
    bool fail(int code, const QString& text) const;
    bool failWith(const TDbError& e) const;
    bool ready() const;
    // The table is open; else the usage error "<name>: the table is not open.".
    bool requireOpen() const;
    QStringList selectColumns() const;
    QList<int> selectFields() const;
    QString orderSql() const;
    QList<QString> orderFields() const;
    bool load(int keepId);
    bool ensureFresh();
    // Posts a pending insert or edit; true when the table is browsing afterwards.
    bool postPending();
    // Before a move: the table is open, nothing is pending and the rows are fresh.
    bool readyToMove();
    Row rowFromQuery(const QSqlQuery& q) const;
    int rowId(const Row& row) const;
    bool positionOnId(int id);
    QVariant valueOf(const Row& row, int field) const;
    const Row* currentRow() const;
    void notify();
    bool findRow(const QString& where, const QVariantList& values, int& id);

    QString name_;
    QString tableName_;
    const TTableDef* def_ = nullptr;
    TDbSession* session_ = nullptr;
    QString indexName_;
    bool blobsOnDemand_ = false;
    TDataSetState state_ = TDataSetState::dsInactive;
    mutable std::vector<Row> rows_;
    QHash<int, int> positionOfId_;
    int idField_ = -1;
    int pos_ = -1;
    bool eof_ = true;
    bool bof_ = true;
    bool stale_ = false;
    Row buffer_;
    QVector<bool> modified_;
    mutable TDbError error_;
    struct CalcField {
        QString name;
        std::function<QVariant(const TDbTable&)> compute;
    };
    QList<CalcField> calcFields_;
    std::function<void()> listener_;
    mutable int calcRow_ = -1; // the row a calculated field is computed for (RowValue)
};

} // namespace database
