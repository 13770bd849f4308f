/*
 * Gives record-by-record access to one schema table: its rows are read into memory in index order,
 * a cursor walks them, and a single buffer holds the record being inserted or edited. load fills
 * rows_ and the map from record id to position. FindKey, FindNearest and Locate ask the database
 * for an id and then place the cursor on it. Moving or searching first posts a pending record, and
 * a post that may have broken the order sets stale_, which makes the next move reload. The table
 * has to be opened first, on the thread that owns the session.
 */
#include "common/database/dbTable.h"

#include "common/database/dbSchema.h"
#include "common/database/dbSession.h"
#include "common/database/sqlDialect.h"
#include "platform/textcodec.h"

#include <QDate>
#include <QDateTime>
#include <QSqlQuery>
#include <QTime>

#include <algorithm>

namespace database {

// A registered table takes its name as the schema spells it. An unregistered one leaves def_ null;
// construction still succeeds, and ready() then refuses to open it. The session stays the caller's
// and has to outlive its use here.
TDbTable::TDbTable(QString componentName, QString tableName, TDbSession* session)
    : name_(std::move(componentName)), tableName_(std::move(tableName)), session_(session) {
    def_ = registeredDefinition(tableName_);
    if (def_) {
        tableName_ = def_->name;
        idField_ = def_->fieldIndex(def_->rowIdField());
    }
}

TDbTable::~TDbTable() = default;

// The rows held came through the old session, so a change of session closes the table first.
// Passing the same session again leaves it open.
void TDbTable::SetSession(TDbSession* session) {
    if (session != session_)
        Close();
    session_ = session;
}

// Returns false so that a caller can record the error and leave in one statement.
bool TDbTable::fail(int code, const QString& text) const {
    error_.code = code;
    error_.text = text;
    return false;
}

bool TDbTable::failWith(const TDbError& e) const {
    error_ = e;
    return false;
}

bool TDbTable::requireOpen() const {
    return Active() || fail(DBERR_USAGE, QStringLiteral("%1: the table is not open.").arg(name_));
}

// Checked before the table's own SQL is built: the definition supplies the column names, and the
// connection may be used only on the thread that opened it.
bool TDbTable::ready() const {
    if (!def_)
        return fail(DBERR_USAGE, QStringLiteral("Table %1 is not part of the schema.").arg(tableName_));
    if (!session_ || !session_->Active())
        return fail(DBERR_USAGE, QStringLiteral("%1: the database session is not open.").arg(name_));
    TDbError e;
    if (!session_->checkThread(&e))
        return failWith(e);
    return true;
}

// An empty name selects the order by record id alone. An unknown name is refused and leaves the
// current order as it was.
bool TDbTable::SetIndexName(const QString& indexName) {
    if (!def_)
        return fail(DBERR_USAGE, QStringLiteral("Table %1 is not part of the schema.").arg(tableName_));
    if (!indexName.isEmpty() && !def_->index(indexName))
        return fail(DBERR_USAGE, QStringLiteral("%1: index %2 does not exist.").arg(name_, indexName));
    QString name = indexName.isEmpty() ? QString() : def_->index(indexName)->name;
    if (name == indexName_)
        return true;
    indexName_ = name;
    // While browsing, the rows are read again at once in the new order and the cursor stays on the
    // same record, found by its id rather than its position.
    if (Active() && state_ == TDataSetState::dsBrowse) {
        const Row* row = currentRow();
        return load(row ? rowId(*row) : -1);
    }
    return true;
}

// Positions of the fields that a row query reads. With blobsOnDemand_ set, blobs are left out here
// and valueOf fetches them one at a time.
QList<int> TDbTable::selectFields() const {
    QList<int> out;
    for (int i = 0; i < def_->fields.size(); ++i)
        if (!(blobsOnDemand_ && def_->fields[i].isBlob()))
            out << i;
    return out;
}

QStringList TDbTable::selectColumns() const {
    QStringList cols;
    for (int i : selectFields())
        cols << quoteName(def_->fields[i].name);
    return cols;
}

// The index fields come first and the record id last, unless the index already contains it. The id
// breaks ties, so rows with equal index values keep the same order from one load to the next.
QList<QString> TDbTable::orderFields() const {
    QList<QString> fields;
    if (const TIndexDef* idx = indexName_.isEmpty() ? nullptr : def_->index(indexName_))
        for (const auto& f : idx->fields)
            fields << f.name;
    QString id = def_->rowIdField();
    if (!id.isEmpty() && !fields.contains(id))
        fields << id;
    return fields;
}

QString TDbTable::orderSql() const {
    QStringList parts;
    for (const QString& f : orderFields())
        parts << quoteName(f);
    return parts.join(", ");
}

// Expects the columns exactly as selectColumns lists them. col advances only for fields that were
// selected: with fields id, photo (a blob on demand) and name, id is read from column 0 and name
// from column 1, while photo is marked as not loaded.
TDbTable::Row TDbTable::rowFromQuery(const QSqlQuery& q) const {
    Row row;
    row.values.resize(def_->fields.size());
    row.loaded.fill(true, def_->fields.size());
    int col = 0;
    for (int i = 0; i < def_->fields.size(); ++i) {
        if (blobsOnDemand_ && def_->fields[i].isBlob()) {
            row.loaded[i] = false;
            continue;
        }
        row.values[i] = fromDbValue(def_->fields[i], q.value(col++));
    }
    return row;
}

int TDbTable::rowId(const Row& row) const {
    return idField_ >= 0 && idField_ < row.values.size() ? row.values[idField_].toInt() : -1;
}

// Reads the whole table again and puts the cursor on keepId, or near its old position when that id
// is gone or -1 was passed. Only an empty result changes eof_ and bof_; otherwise the caller sets
// them.
bool TDbTable::load(int keepId) {
    if (!ready())
        return false;
    // The rows are collected aside and swapped in only after the query succeeds, so a failed
    // reload leaves the old rows, map and cursor in place.
    std::vector<Row> rows;
    TDbError e;
    QString sql = QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                      .arg(selectColumns().join(", "), quoteName(tableName_), orderSql());
    if (!session_->exec(sql, {}, &e, [&](const QSqlQuery& q) { rows.push_back(rowFromQuery(q)); }))
        return failWith(e);
    int oldPos = pos_;
    rows_ = std::move(rows);
    positionOfId_.clear();
    for (int i = 0; i < int(rows_.size()); ++i)
        positionOfId_.insert(rowId(rows_[i]), i);
    stale_ = false;
    if (rows_.empty()) {
        pos_ = -1;
        eof_ = bof_ = true;
    } else if (keepId >= 0 && positionOfId_.contains(keepId)) {
        pos_ = positionOfId_.value(keepId);
    } else {
        // The old position is kept within the new range: a cursor at 7 with 5 rows left goes to 4.
        pos_ = std::clamp(oldPos, 0, int(rows_.size()) - 1);
    }
    if (!rows_.empty() && pos_ < 0)
        pos_ = 0;
    return true;
}

bool TDbTable::ensureFresh() {
    if (!stale_)
        return true;
    const Row* row = currentRow();
    return load(row ? rowId(*row) : -1);
}

bool TDbTable::Open() {
    if (Active())
        return true;
    error_.clear();
    if (!ready())
        return false;
    TDbError e;
    // tableExists returns false both for a missing table and for a failed query; only the error it
    // sets tells the two apart.
    if (!session_->tableExists(tableName_, &e))
        return e.isSet()
                   ? failWith(e)
                   : fail(DBERR_NOSUCHTABLE, QStringLiteral("Table %1 does not exist.").arg(tableName_));
    pos_ = -1;
    if (!load(-1))
        return false;
    // The state changes only after a successful load, so a failed Open leaves the table inactive.
    state_ = TDataSetState::dsBrowse;
    pos_ = rows_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = rows_.empty();
    notify();
    return true;
}

// A record still being inserted or edited is dropped, not posted.
void TDbTable::Close() {
    if (!Active())
        return;
    state_ = TDataSetState::dsInactive;
    rows_.clear();
    positionOfId_.clear();
    pos_ = -1;
    eof_ = bof_ = true;
    stale_ = false;
    notify();
}

// A pending record is posted first, and the refresh is given up if that fails, so typed values are
// not lost to the reload.
bool TDbTable::Refresh() {
    if (!requireOpen() || !postPending())
        return false;
    const Row* row = currentRow();
    bool ok = load(row ? rowId(*row) : -1);
    if (ok) {
        eof_ = rows_.empty();
        bof_ = rows_.empty() || pos_ == 0;
    }
    notify();
    return ok;
}

// calcRow_, set for the length of a RowValue call, takes precedence over the cursor. That is how a
// calculated field reads the row it is computed for. Null means there is no current row.
const TDbTable::Row* TDbTable::currentRow() const {
    if (calcRow_ >= 0 && calcRow_ < int(rows_.size()))
        return &rows_[calcRow_];
    if (pos_ < 0 || pos_ >= int(rows_.size()))
        return nullptr;
    return &rows_[pos_];
}

// Called after opening, closing, refreshing, cancelling, posting and deleting. Cursor moves do not
// call it themselves.
void TDbTable::notify() {
    if (listener_)
        listener_();
}

// Leaving a record posts it. When the post fails, the caller must stay where it is, since the
// buffer still holds the unsaved values. Callers check first that the table is open.
bool TDbTable::postPending() {
    return state_ == TDataSetState::dsBrowse || Post();
}

bool TDbTable::readyToMove() {
    if (!Active() || !postPending())
        return false;
    // The reload keeps the cursor on its record, so Next and Prior then step to that record's true
    // neighbours in index order.
    ensureFresh();
    return true;
}

void TDbTable::First() {
    if (!readyToMove())
        return;
    pos_ = rows_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = rows_.empty();
}

void TDbTable::Last() {
    if (!readyToMove())
        return;
    pos_ = int(rows_.size()) - 1;
    eof_ = true;
    bof_ = rows_.empty();
}

// At the last row the cursor stays put and only eof_ is set. With three rows, Next from position 2
// leaves it at 2, so the end shows only after one step too many.
void TDbTable::Next() {
    if (!readyToMove())
        return;
    if (pos_ + 1 < int(rows_.size())) {
        ++pos_;
        eof_ = bof_ = false;
    } else {
        eof_ = true;
    }
}

void TDbTable::Prior() {
    if (!readyToMove())
        return;
    if (pos_ > 0) {
        --pos_;
        eof_ = bof_ = false;
    } else {
        bof_ = true;
    }
}

// An id that is not in the map may belong to a row added since the last load, so the table is read
// once more before the search gives up.
bool TDbTable::positionOnId(int id) {
    if (stale_ || !positionOfId_.contains(id)) {
        if (!load(id))
            return false;
    }
    if (!positionOfId_.contains(id))
        return false;
    pos_ = positionOfId_.value(id);
    eof_ = bof_ = false;
    return true;
}

// Finds the first matching record in index order. False means that the query failed; no match
// returns true with id at -1, so callers have to test both. The condition goes into the SQL as
// text, so it may hold only quoted names and ? marks, with the values passed separately.
bool TDbTable::findRow(const QString& where, const QVariantList& values, int& id) {
    id = -1;
    TDbError e;
    QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY %4 LIMIT 1")
                      .arg(quoteName(def_->rowIdField()), quoteName(tableName_), where, orderSql());
    if (!session_->exec(sql, values, &e, [&](const QSqlQuery& q) { id = q.value(0).toInt(); }))
        return failWith(e);
    return true;
}

// Matches the values against the order fields from the left, so fewer values than fields search by
// the leading part of the key. With an index on A and B, one value tests A alone and two test A
// and B; a third is compared with the record id. Values beyond the last field are ignored.
bool TDbTable::FindKey(const QVariantList& keyValues) {
    error_.clear();
    if (!requireOpen() || !postPending())
        return false;
    QList<QString> fields = orderFields();
    int n = std::min(int(keyValues.size()), int(fields.size()));
    if (n == 0)
        return false;
    QStringList terms;
    QVariantList binds;
    for (int i = 0; i < n; ++i) {
        const TFieldDef* f = def_->field(fields[i]);
        bool ok = true;
        QVariant v = normalizeValue(*f, keyValues[i], &ok);
        if (!ok)
            return fail(DBERR_USAGE,
                        QStringLiteral("%1: the key value for %2 cannot be read.").arg(name_, f->name));
        // In SQL a comparison with NULL by = is never true, so a null key value needs IS NULL and
        // binds nothing.
        if (v.isNull()) {
            terms << quoteName(f->name) + " IS NULL";
        } else {
            terms << quoteName(f->name) + " = ?";
            binds << toDbValue(session_->Dialect(), *f, v);
        }
    }
    int id = -1;
    if (!findRow(terms.join(" AND "), binds, id) || id < 0)
        return false;
    return positionOnId(id);
}

// Goes to the first record at or after the key. When every record lies before it, the cursor goes
// to the last one; without a usable key value it goes to the first. False means an error or an
// empty table.
bool TDbTable::FindNearest(const QVariantList& keyValues) {
    error_.clear();
    if (!requireOpen() || !postPending())
        return false;
    QList<QString> fields = orderFields();
    QStringList cols, marks;
    QVariantList binds;
    for (int i = 0; i < std::min(int(keyValues.size()), int(fields.size())); ++i) {
        const TFieldDef* f = def_->field(fields[i]);
        bool ok = true;
        QVariant v = normalizeValue(*f, keyValues[i], &ok);
        // A null or unreadable value ends the key here, and the search uses just the values before
        // it.
        if (!ok || v.isNull())
            break;
        cols << quoteName(f->name);
        marks << "?";
        binds << toDbValue(session_->Dialect(), *f, v);
    }
    int id = -1;
    if (!cols.isEmpty()) {
        // The columns are compared as one row value, from left to right: (A, B) >= (5, 3) accepts
        // 5,3 and 5,7 and 6,0 but not 5,2. Separate tests on A and B would wrongly reject 6,0.
        QString where = QStringLiteral("(%1) >= (%2)").arg(cols.join(", "), marks.join(", "));
        if (!findRow(where, binds, id))
            return false;
    }
    if (id >= 0)
        return positionOnId(id);
    // Here the position itself picks the record, so the rows have to be in index order first.
    if (!ensureFresh() || rows_.empty())
        return false;
    if (cols.isEmpty())
        pos_ = 0;
    else
        pos_ = int(rows_.size()) - 1;
    eof_ = bof_ = false;
    return true;
}

// Searches by any one stored field, indexed or not, and stops at the first match in the current
// order. When nothing matches, it returns false without setting an error.
bool TDbTable::Locate(const QString& fieldName, const QVariant& value) {
    error_.clear();
    if (!requireOpen())
        return false;
    const TFieldDef* f = def_->field(fieldName);
    if (!f)
        return fail(DBERR_USAGE, QStringLiteral("%1: field %2 does not exist.").arg(name_, fieldName));
    if (!postPending())
        return false;
    bool ok = true;
    QVariant v = normalizeValue(*f, value, &ok);
    if (!ok)
        return fail(DBERR_USAGE,
                    QStringLiteral("%1: the value for %2 cannot be read.").arg(name_, fieldName));
    int id = -1;
    bool found = v.isNull()
                     ? findRow(quoteName(f->name) + " IS NULL", {}, id)
                     : findRow(quoteName(f->name) + " = ?", {toDbValue(session_->Dialect(), *f, v)}, id);
    if (!found || id < 0)
        return false;
    return positionOnId(id);
}

// Searches the rows in memory without moving the cursor or posting an edit, so changes made by
// other sessions show only after a reload. A null key finds nothing.
QVariant TDbTable::Lookup(const QString& keyField, const QVariant& keyValue,
                          const QString& resultField) const {
    if (!Active() || !def_)
        return QVariant();
    int key = def_->fieldIndex(keyField);
    int result = def_->fieldIndex(resultField);
    if (key < 0 || result < 0)
        return QVariant();
    bool ok = true;
    QVariant v = normalizeValue(def_->fields[key], keyValue, &ok);
    if (!ok || v.isNull())
        return QVariant();
    // A lookup by record id goes through the map; any other key field walks the rows from the
    // start.
    if (key == idField_) {
        auto it = positionOfId_.find(v.toInt());
        if (it == positionOfId_.end())
            return QVariant();
        return valueOf(rows_[it.value()], result);
    }
    // Text keys match regardless of case, so "abc" finds "ABC"; other types have to be equal.
    bool text = def_->fields[key].isText();
    for (const Row& row : rows_) {
        const QVariant& have = row.values[key];
        bool equal = text ? have.toString().compare(v.toString(), Qt::CaseInsensitive) == 0 : have == v;
        if (!have.isNull() && equal)
            return valueOf(row, result);
    }
    return QVariant();
}

bool TDbTable::HasField(const QString& fieldName) const {
    if (def_ && def_->field(fieldName))
        return true;
    for (const auto& c : calcFields_)
        if (c.name == fieldName)
            return true;
    return false;
}

QStringList TDbTable::FieldNames() const {
    QStringList names = def_ ? def_->fieldNames() : QStringList();
    for (const auto& c : calcFields_)
        names << c.name;
    return names;
}

QVariant TDbTable::valueOf(const Row& row, int field) const {
    if (field < 0 || field >= row.values.size())
        return QVariant();
    if (!row.loaded[field]) {
        // A blob read on demand: fetched once and kept with the row.
        Row& r = const_cast<Row&>(row);
        // If the read fails, the caller gets a null value and error_ is set, but the field stays
        // marked as not loaded, so the next call tries again.
        QVariant v;
        TDbError e;
        if (session_ && session_->Active() &&
            session_->exec(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                               .arg(quoteName(def_->fields[field].name), quoteName(tableName_),
                                    quoteName(def_->rowIdField())),
                           {rowId(row)}, &e,
                           [&](const QSqlQuery& q) { v = fromDbValue(def_->fields[field], q.value(0)); })) {
            r.values[field] = v;
            r.loaded[field] = true;
        } else {
            error_ = e;
        }
        return v;
    }
    return row.values[field];
}

// Stored fields are looked up before calculated ones. A compute function gets this table, so the
// fields it reads come from the same record, including unsaved values during an edit.
QVariant TDbTable::FieldValue(const QString& fieldName) const {
    if (!def_)
        return QVariant();
    int i = def_->fieldIndex(fieldName);
    if (i < 0) {
        for (const auto& c : calcFields_)
            if (c.name == fieldName)
                return c.compute(*this);
        error_ = {DBERR_USAGE, QStringLiteral("%1: field %2 does not exist.").arg(name_, fieldName)};
        return QVariant();
    }
    // The buffer answers only for the current record; RowValue sets calcRow_ and so gets the
    // stored rows even during an edit.
    if (calcRow_ < 0 && (state_ == TDataSetState::dsInsert || state_ == TDataSetState::dsEdit)) {
        // A blob that was not loaded when the edit began is empty in the buffer, so it is read
        // through the stored row until a new value is set.
        if (!buffer_.loaded[i] && state_ == TDataSetState::dsEdit && !modified_[i]) {
            const Row* row = currentRow();
            return row ? valueOf(*row, i) : QVariant();
        }
        return buffer_.values[i];
    }
    const Row* row = currentRow();
    return row ? valueOf(*row, i) : QVariant();
}

QVariant TDbTable::RowValue(int row, const QString& fieldName) const {
    if (row < 0 || row >= int(rows_.size()))
        return QVariant();
    // The previous value is restored, not reset to -1, because calls can nest: a field computed
    // for row 4 may ask for row 2, and has to find itself on row 4 again afterwards.
    int saved = calcRow_;
    calcRow_ = row;
    QVariant v = FieldValue(fieldName);
    calcRow_ = saved;
    return v;
}

QString TDbTable::AsString(const QString& fieldName) const {
    QVariant v = FieldValue(fieldName);
    if (v.isNull())
        return QString();
    switch (v.metaType().id()) {
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDate:
        return platform::DateToStr(AsDateTime(fieldName));
    case QMetaType::QTime:
        return platform::TimeToStr(AsDateTime(fieldName));
    case QMetaType::QDateTime:
        return platform::DateTimeToStr(AsDateTime(fieldName));
    case QMetaType::QByteArray:
        // Raw bytes are decoded as station text, not shown as binary data.
        return platform::fromStationText(v.toByteArray());
    default:
        return v.toString();
    }
}

// Dates and times become the platform's numeric date-time. Null gives 0.0, and other types are
// converted to a number as they stand.
platform::TDateTime TDbTable::AsDateTime(const QString& fieldName) const {
    QVariant v = FieldValue(fieldName);
    switch (v.metaType().id()) {
    case QMetaType::QDate: {
        QDate d = v.toDate();
        return platform::EncodeDate(d.year(), d.month(), d.day());
    }
    case QMetaType::QTime: {
        QTime t = v.toTime();
        return platform::EncodeTime(t.hour(), t.minute(), t.second(), t.msec());
    }
    case QMetaType::QDateTime:
        return platform::fromQDateTime(v.toDateTime());
    default:
        return v.isNull() ? 0.0 : v.toDouble();
    }
}

// Changes only the buffer; the database sees the value at Post. The value is normalized first, so
// one that cannot be read leaves the buffer untouched.
bool TDbTable::SetFieldValue(const QString& fieldName, const QVariant& value) {
    if (state_ != TDataSetState::dsInsert && state_ != TDataSetState::dsEdit)
        return fail(DBERR_USAGE, QStringLiteral("%1: the table is not in edit or insert mode.").arg(name_));
    int i = def_->fieldIndex(fieldName);
    if (i < 0)
        return fail(
            DBERR_USAGE,
            QStringLiteral("%1: field %2 does not exist or cannot be modified.").arg(name_, fieldName));
    if (def_->fields[i].type == TFieldType::AutoInc)
        return fail(DBERR_USAGE, QStringLiteral("%1: field %2 is set by the engine.").arg(name_, fieldName));
    bool ok = true;
    QVariant v = normalizeValue(def_->fields[i], value, &ok);
    if (!ok)
        return fail(DBERR_USAGE,
                    QStringLiteral("%1: the value for %2 cannot be read.").arg(name_, fieldName));
    buffer_.values[i] = v;
    buffer_.loaded[i] = true;
    // Set even when the new value equals the old one, so the field will be part of the UPDATE.
    modified_[i] = true;
    return true;
}

// The flags last until the next Insert or Edit, so AfterPost can still ask which fields were
// written.
bool TDbTable::FieldModified(const QString& fieldName) const {
    int i = def_ ? def_->fieldIndex(fieldName) : -1;
    return i >= 0 && i < modified_.size() && modified_[i];
}

bool TDbTable::Insert() {
    error_.clear();
    if (!requireOpen() || !postPending())
        return false;
    buffer_.values.fill(QVariant(), def_->fields.size());
    // A new record has no stored blobs to fetch, so every field counts as loaded.
    buffer_.loaded.fill(true, def_->fields.size());
    // The defaults below do not count as modified. Post therefore leaves them out of the INSERT
    // unless they are set explicitly, and the stored values come back with the written row.
    modified_.fill(false, def_->fields.size());
    // Constant defaults show in the buffer at once; the engine fills the rest.
    for (int i = 0; i < def_->fields.size(); ++i)
        if (def_->fields[i].defaultKind == TDefaultKind::Const)
            buffer_.values[i] = normalizeValue(def_->fields[i], def_->fields[i].defaultValue);
    state_ = TDataSetState::dsInsert;
    return true;
}

bool TDbTable::Edit() {
    error_.clear();
    if (!requireOpen())
        return false;
    if (state_ == TDataSetState::dsEdit)
        return true;
    // A pending insert is posted first, which leaves the cursor on the new record; that record is
    // then the one edited.
    if (state_ == TDataSetState::dsInsert && !Post())
        return false;
    const Row* row = currentRow();
    if (!row)
        return fail(DBERR_USAGE, QStringLiteral("%1: there is no record to edit.").arg(name_));
    // The edit works on a copy, so Cancel has only to change the state and the stored row is still
    // intact.
    buffer_ = *row;
    modified_.fill(false, def_->fields.size());
    state_ = TDataSetState::dsEdit;
    return true;
}

void TDbTable::Cancel() {
    if (state_ == TDataSetState::dsInsert || state_ == TDataSetState::dsEdit) {
        state_ = TDataSetState::dsBrowse;
        notify();
    }
}

// Writes the modified fields and takes the stored row back from the engine. On failure the state
// and the buffer stay as they are, so the caller can correct a value and post again, or cancel.
bool TDbTable::Post() {
    error_.clear();
    if (state_ != TDataSetState::dsInsert && state_ != TDataSetState::dsEdit)
        return fail(DBERR_USAGE, QStringLiteral("%1: the table is not in edit or insert mode.").arg(name_));
    if (!ready())
        return false;
    // Runs before the columns are collected and while the table is still in edit or insert mode,
    // so the values it sets are written too.
    if (BeforePost)
        BeforePost(*this);
    const TDbDialect dialect = session_->Dialect();
    QStringList cols;
    QVariantList binds;
    for (int i = 0; i < def_->fields.size(); ++i) {
        if (!modified_[i] || def_->fields[i].type == TFieldType::AutoInc)
            continue;
        cols << quoteName(def_->fields[i].name);
        binds << toDbValue(dialect, def_->fields[i], buffer_.values[i]);
    }
    // The returned columns have to be the same list that rowFromQuery reads by position.
    QString returning = selectColumns().join(", ");
    bool inserting = state_ == TDataSetState::dsInsert;
    QString sql;
    if (inserting) {
        // SQL does not accept an empty column list, so a record with no field set needs this form.
        if (cols.isEmpty()) {
            sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES RETURNING %2")
                      .arg(quoteName(tableName_), returning);
        } else {
            QStringList marks;
            for (int k = 0; k < cols.size(); ++k)
                marks << "?";
            sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING %4")
                      .arg(quoteName(tableName_), cols.join(", "), marks.join(", "), returning);
        }
    } else {
        // An edit without changes sends no statement, but AfterPost and the listener still run as
        // after any other post.
        if (cols.isEmpty()) {
            state_ = TDataSetState::dsBrowse;
            if (AfterPost)
                AfterPost(*this);
            notify();
            return true;
        }
        QStringList sets;
        for (const QString& c : cols)
            sets << c + " = ?";
        sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ? RETURNING %4")
                  .arg(quoteName(tableName_), sets.join(", "), quoteName(def_->rowIdField()), returning);
        // Values are bound in the order of the ? marks, and the one in WHERE comes last: two
        // changed fields bind first value, second value, id.
        binds << rowId(buffer_);
    }
    bool got = false;
    Row written;
    TDbError e;
    if (!session_->exec(sql, binds, &e, [&](const QSqlQuery& q) {
            written = rowFromQuery(q);
            got = true;
        }))
        return failWith(e);
    // An UPDATE that matches no row is no error in SQL; the missing returned row is the only sign
    // of it.
    if (!got)
        return fail(DBERR_GENERAL,
                    QStringLiteral("%1: the record was deleted by another session.").arg(name_));
    // Blobs read on demand that this post wrote are known now.
    for (int i = 0; i < def_->fields.size(); ++i)
        if (!written.loaded[i] && modified_[i]) {
            written.values[i] = buffer_.values[i];
            written.loaded[i] = true;
        }
    int id = rowId(written);
    if (inserting) {
        // Appending shifts no other row, so the map needs just one new entry.
        rows_.push_back(written);
        pos_ = int(rows_.size()) - 1;
        positionOfId_.insert(id, pos_);
        // The new row sits at the end until the next move puts the rows in index order again.
        stale_ = stale_ || rows_.size() > 1;
    } else {
        // Blobs that were already read but not changed are missing from the returned columns. They
        // are carried over from the old row, which saves reading them again.
        for (int i = 0; i < def_->fields.size(); ++i)
            if (!written.loaded[i] && !modified_[i] && pos_ >= 0 && rows_[pos_].loaded[i]) {
                written.values[i] = rows_[pos_].values[i];
                written.loaded[i] = true;
            }
        if (pos_ >= 0 && pos_ < int(rows_.size()))
            rows_[pos_] = written;
        // A changed order field may put the record in the wrong place. The reload waits for the
        // next move, so the cursor stays on the record just written.
        for (const QString& f : orderFields())
            if (modified_[def_->fieldIndex(f)])
                stale_ = true;
    }
    eof_ = bof_ = false;
    state_ = TDataSetState::dsBrowse;
    // The state is already dsBrowse here, so AfterPost reads the row as the engine stored it, not
    // the buffer.
    if (AfterPost)
        AfterPost(*this);
    notify();
    return true;
}

// During an insert this only discards the new record and leaves the current row alone. During an
// edit the unsaved changes are dropped and the stored record is deleted.
bool TDbTable::Delete() {
    error_.clear();
    if (!requireOpen())
        return false;
    if (state_ == TDataSetState::dsInsert) {
        Cancel();
        return true;
    }
    state_ = TDataSetState::dsBrowse;
    if (!ready())
        return false;
    const Row* row = currentRow();
    if (!row)
        return fail(DBERR_USAGE, QStringLiteral("%1: there is no record to delete.").arg(name_));
    TDbError e;
    if (!session_->exec(QStringLiteral("DELETE FROM %1 WHERE %2 = ?")
                            .arg(quoteName(tableName_), quoteName(def_->rowIdField())),
                        {rowId(*row)}, &e))
        return failWith(e);
    // The rows after the deleted one move up, so the map is rebuilt. With ids 10, 20 and 30,
    // deleting 20 moves 30 from position 2 to 1, and the cursor, still at 1, now stands on it.
    rows_.erase(rows_.begin() + pos_);
    positionOfId_.clear();
    for (int i = 0; i < int(rows_.size()); ++i)
        positionOfId_.insert(rowId(rows_[i]), i);
    if (rows_.empty()) {
        pos_ = -1;
        eof_ = bof_ = true;
    } else if (pos_ >= int(rows_.size())) {
        pos_ = int(rows_.size()) - 1;
        // Deleting the last row steps back to the new last one and sets eof_, so a loop that
        // deletes until the end stops there.
        eof_ = true;
    }
    notify();
    return true;
}

// A calculated field that shares its name with a stored field is never computed, since FieldValue
// finds the stored one first. Of two calculated fields with the same name, the one added first is
// used.
void TDbTable::AddCalcField(const QString& fieldName, std::function<QVariant(const TDbTable&)> compute) {
    calcFields_.append({fieldName, std::move(compute)});
}

} // namespace database
