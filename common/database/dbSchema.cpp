/*
 * Creates, compares and restructures the stored tables through a session, using the registered
 * definitions as the target form. A definition's canonical text is stored in a bookkeeping table
 * in the same transaction that builds the table, and CheckTable later compares that text and the
 * real columns with the built definition. EvolveAllTables acts on the result: a missing table is
 * created, a different one is rebuilt under a temporary name, filled from the old one and renamed.
 * Row counters are read before the old table is dropped and restored afterwards, so used row ids
 * are not handed out again.
 */
#include "common/database/dbSchema.h"

#include "common/database/dbSession.h"
#include "common/database/sqlDialect.h"

#include <QSqlQuery>

namespace database {

namespace {

// Put before the table name for the rebuilt copy, so "Tasks" is filled as "cvNew_Tasks" before it
// takes the old name.
const char* const RestructurePrefix = "cvNew_";

// Names become part of the SQL text because identifiers cannot be bound as values, so they are
// checked before a statement is built. A definition needs at least one field, and an index may
// only use fields that the definition has.
bool validDefinition(const TTableDef& def, TDbError* error) {
    bool ok = isPlainIdentifier(def.name) && !def.fields.isEmpty();
    for (const auto& f : def.fields)
        ok = ok && isPlainIdentifier(f.name);
    for (const auto& idx : def.indexes) {
        ok = ok && isPlainIdentifier(idx.name) && !idx.fields.isEmpty();
        for (const auto& f : idx.fields)
            ok = ok && def.field(f.name) != nullptr;
    }
    if (!ok)
        setDbError(error, DBERR_USAGE,
                   QStringLiteral("The definition of table %1 is not valid.").arg(def.name));
    return ok;
}

const TTableDef* registered(const QString& tableName, TDbError* error) {
    const TTableDef* def = registeredDefinition(tableName);
    if (!def)
        setDbError(error, DBERR_USAGE, QStringLiteral("Table %1 is not part of the schema.").arg(tableName));
    return def;
}

// Can be repeated, since both statements do nothing when the object exists. It has to run before
// tables are built, so that the collation is there for SQL that names it. SQLite needs no such
// statement because each session registers the collation on its own connection when it opens.
bool ensureBookkeeping(TDbSession& s, TDbError* error) {
    if (s.Dialect() == TDbDialect::PostgreSQL &&
        !s.exec(
            QStringLiteral(
                "CREATE COLLATION IF NOT EXISTS %1 (provider = icu, locale = '%2', deterministic = false)")
                .arg(quoteName(QString::fromLatin1(TextKeyCollation)),
                     QString::fromLatin1(TextKeyCollationLocale)),
            {}, error))
        return false;
    return s.exec(
        QStringLiteral(
            "CREATE TABLE IF NOT EXISTS %1 (\"TableName\" TEXT PRIMARY KEY, \"Definition\" TEXT NOT "
            "NULL, \"SchemaVersion\" TEXT NOT NULL)")
            .arg(quoteName(QString::fromLatin1(SchemaInfoTable))),
        {}, error);
}

// Keeps one row per table: the first store inserts it, and a later one overwrites the text and
// version through the conflict on the primary key.
bool storeDefinition(TDbSession& s, const TTableDef& def, TDbError* error) {
    return s.exec(
        QStringLiteral("INSERT INTO %1 (\"TableName\", \"Definition\", \"SchemaVersion\") VALUES (?, ?, ?) "
                       "ON CONFLICT (\"TableName\") DO UPDATE SET \"Definition\" = excluded.\"Definition\", "
                       "\"SchemaVersion\" = excluded.\"SchemaVersion\"")
            .arg(quoteName(QString::fromLatin1(SchemaInfoTable))),
        {def.name, def.definitionText(), GetSchemaVersion()}, error);
}

bool createIndexes(TDbSession& s, const TTableDef& def, TDbError* error) {
    for (const QString& sql : createIndexSql(s.Dialect(), def, def.name))
        if (!s.exec(sql, {}, error))
            return false;
    return true;
}

// Runs body inside a transaction of its own unless one is open already; a failure rolls back.
bool inTransaction(TDbSession& s, TDbError* error, const std::function<bool()>& body) {
    // When the caller already has a transaction open, commit and rollback are left to the caller,
    // and a failure here is only passed back through the result.
    bool own = !s.inTransaction();
    if (own && !s.beginTransaction(error))
        return false;
    bool ok = body();
    if (own) {
        if (ok)
            ok = s.commit(error);
        // Also reached when the commit itself failed; the session still counts the transaction as
        // open then, so the rollback takes effect.
        if (!ok)
            s.rollback();
    }
    // Cached statements were prepared against the tables as they were before body changed them, so
    // they are dropped after success and failure alike.
    s.clearStatementCache();
    return ok;
}

// The high-water mark of a table's row counter (0 when none).
bool counterMark(TDbSession& s, const QString& table, const QString& field, qlonglong& mark,
                 TDbError* error) {
    mark = 0;
    if (s.Dialect() == TDbDialect::SQLite) {
        // SQLite makes sqlite_sequence only when the first AUTOINCREMENT table is created, and
        // selecting from it earlier would be an error. No such table simply means a mark of 0.
        bool hasSequence = false;
        if (!s.exec("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'sqlite_sequence'",
                    {}, error, [&](const QSqlQuery& q) { hasSequence = q.value(0).toInt() > 0; }))
            return false;
        if (!hasSequence)
            return true;
        return s.exec("SELECT seq FROM sqlite_sequence WHERE name = ?", {table}, error,
                      [&](const QSqlQuery& q) { mark = q.value(0).toLongLong(); });
    }
    // PostgreSQL finds the sequence through its column, so without an old row id field there is no
    // mark to read.
    if (field.isEmpty())
        return true;
    // The first argument is parsed as an identifier and must be quoted to keep its capitals, while
    // the second is taken literally as the column name. The result is null for a sequence that has
    // not been used yet, which leaves the mark at 0.
    return s.exec("SELECT pg_sequence_last_value(CAST(pg_get_serial_sequence(?, ?) AS regclass))",
                  {quoteName(table), field}, error, [&](const QSqlQuery& q) {
                      if (!q.value(0).isNull())
                          mark = q.value(0).toLongLong();
                  });
}

// Sets the counter to the higher of the old mark and the largest copied id. With an old mark of
// 120 and a largest id of 95, because later rows were deleted, the mark is 120 and the next row
// gets 121. Must run after the rename, since it looks the table up by its final name.
bool raiseCounter(TDbSession& s, const TTableDef& def, qlonglong oldMark, TDbError* error) {
    QString idField = def.rowIdField();
    if (idField.isEmpty())
        return true;
    qlonglong maxId = 0;
    if (!s.exec(QStringLiteral("SELECT max(%1) FROM %2").arg(quoteName(idField), quoteName(def.name)), {},
                error, [&](const QSqlQuery& q) { maxId = q.value(0).toLongLong(); }))
        return false;
    qlonglong mark = std::max(oldMark, maxId);
    // An empty table whose counter was never used keeps the fresh counter it was created with.
    if (mark <= 0)
        return true;
    if (s.Dialect() == TDbDialect::SQLite) {
        // Stays -1 when the table has no row in sqlite_sequence, which tells "insert one" apart
        // from a stored value of 0.
        qlonglong current = -1;
        if (!s.exec("SELECT seq FROM sqlite_sequence WHERE name = ?", {def.name}, error,
                    [&](const QSqlQuery& q) { current = q.value(0).toLongLong(); }))
            return false;
        if (current < 0)
            return s.exec("INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)", {def.name, mark}, error);
        // The counter is only moved up, so a value that is already higher stays.
        if (current < mark)
            return s.exec("UPDATE sqlite_sequence SET seq = ? WHERE name = ?", {mark, def.name}, error);
        return true;
    }
    // The last argument marks the value as used, so the next id is mark + 1.
    return s.exec("SELECT setval(CAST(pg_get_serial_sequence(?, ?) AS regclass), ?, true)",
                  {quoteName(def.name), idField, mark}, error);
}

} // namespace

QString storedDefinitionText(TDbSession& s, const QString& tableName, TDbError* error) {
    QString text;
    bool hasInfo = false;
    // The catalog is asked directly because tableExists() leaves the bookkeeping table out of its
    // names. Asking first also avoids a failing SELECT, which in PostgreSQL would abort a
    // transaction the caller has open. A database without the bookkeeping table gives an empty
    // text and no error.
    QString probe =
        s.Dialect() == TDbDialect::SQLite
            ? QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?")
            : QStringLiteral("SELECT count(*) FROM pg_catalog.pg_tables WHERE schemaname = "
                             "current_schema() AND tablename = ?");
    if (!s.exec(probe, {QString::fromLatin1(SchemaInfoTable)}, error,
                [&](const QSqlQuery& q) { hasInfo = q.value(0).toInt() > 0; }) ||
        !hasInfo)
        return text;
    s.exec(QStringLiteral("SELECT \"Definition\" FROM %1 WHERE \"TableName\" = ?")
               .arg(quoteName(QString::fromLatin1(SchemaInfoTable))),
           {tableName}, error, [&](const QSqlQuery& q) { text = q.value(0).toString(); });
    return text;
}

// Drop, create, indexes and stored definition succeed or fail together, so a failed overwrite
// keeps the old table and its rows when the transaction is this function's own.
bool createTableFromDefinition(TDbSession& s, const TTableDef& def, bool overwrite, TDbError* error) {
    if (!validDefinition(def, error))
        return false;
    return inTransaction(s, error, [&] {
        if (!ensureBookkeeping(s, error))
            return false;
        // A local error is needed because tableExists() returns false both for an absent table and
        // for a failed query, and the caller may have passed no error to tell them apart.
        TDbError e;
        bool exists = s.tableExists(def.name, &e);
        if (e.isSet()) {
            if (error)
                *error = e;
            return false;
        }
        if (exists) {
            if (!overwrite) {
                setDbError(error, DBERR_GENERAL, QStringLiteral("Table %1 already exists.").arg(def.name));
                return false;
            }
            if (!s.exec(QStringLiteral("DROP TABLE %1").arg(quoteName(def.name)), {}, error))
                return false;
        }
        if (!s.exec(createTableSql(s.Dialect(), def, def.name), {}, error) || !createIndexes(s, def, error) ||
            !storeDefinition(s, def, error))
            return false;
        s.engineLog(QStringLiteral("Table %1 created.").arg(def.name));
        return true;
    });
}

bool CreateTableFromSchema(TDbSession& s, const QString& tableName, bool overwrite, TDbError* error) {
    const TTableDef* def = registered(tableName, error);
    return def && createTableFromDefinition(s, *def, overwrite, error);
}

int CheckTable(TDbSession& s, const QString& tableName, TDbError* error) {
    const TTableDef* def = registered(tableName, error);
    if (!def)
        return -1;
    // Each query runs only while no error is set, so a failure ends in -1 and is not mistaken for
    // a missing or different table.
    TDbError e;
    bool exists = s.tableExists(def->name, &e);
    if (!e.isSet() && !exists)
        return ctMissing;
    QStringList columns;
    QString stored;
    if (!e.isSet())
        columns = s.columnNames(def->name, &e);
    if (!e.isSet())
        stored = storedDefinitionText(s, def->name, &e);
    if (e.isSet()) {
        if (error)
            *error = e;
        return -1;
    }
    // The real columns are compared too, which catches a table altered without its stored text.
    // Order counts: columns A, B against fields B, A give ctDifferent.
    return stored == def->definitionText() && columns == def->fieldNames() ? ctEqual : ctDifferent;
}

bool RestructureTable(TDbSession& s, const QString& tableName, int mode, const FieldNameCallback& fieldName,
                      const ProgressCallback& progress, TDbError* error) {
    const TTableDef* def = registered(tableName, error);
    if (!def)
        return false;
    const QString table = def->name;
    TDbError e;
    QStringList oldFields = s.columnNames(table, &e);
    // Asking for the columns of an unknown table gives an empty list without an error, so an empty
    // list is reported as a missing table.
    if (e.isSet() || oldFields.isEmpty()) {
        if (error)
            *error = e.isSet()
                         ? e
                         : TDbError{DBERR_NOSUCHTABLE, QStringLiteral("Table %1 does not exist.").arg(table)};
        return false;
    }

    // The field map: new field = old field.
    QList<std::pair<QString, QString>> map;
    // Keeps a new field from getting two sources, since an INSERT may not name a column twice. The
    // first old field in column order wins.
    auto mapped = [&](const QString& newField) {
        for (const auto& m : map)
            if (m.first == newField)
                return true;
        return false;
    };
    // Pairs fields up to the shorter of the two lists: three old and five new fields give three
    // pairs, and the last two new fields take their defaults. Surplus old fields are dropped with
    // their data.
    if (mode == rmByPosition) {
        for (int i = 0; i < oldFields.size() && i < def->fields.size(); ++i)
            if (isPlainIdentifier(oldFields[i]))
                map.append({def->fields[i].name, oldFields[i]});
    } else {
        for (const QString& old : oldFields) {
            if (def->field(old)) {
                if (!mapped(old))
                    map.append({old, old});
                continue;
            }
            // Only old fields without a namesake are offered to the callback. With no callback, an
            // empty answer, an unknown target or a target already taken, the old field's data is
            // not carried over.
            QString target = fieldName ? fieldName(table, old) : QString();
            if (!target.isEmpty() && def->field(target) && !mapped(target) && isPlainIdentifier(old))
                map.append({target, old});
        }
    }

    const QString temp = QString::fromLatin1(RestructurePrefix) + table;
    // Found under its old name because the counter is read from the old table. It stays empty when
    // the row id field has no source.
    QString oldIdField;
    for (const auto& m : map)
        if (m.first == def->rowIdField())
            oldIdField = m.second;

    bool ok = inTransaction(s, error, [&] {
        // The mark must be read before the old table is dropped, because dropping it also removes
        // its counter.
        qlonglong mark = 0;
        if (!ensureBookkeeping(s, error) || !counterMark(s, table, oldIdField, mark, error))
            return false;
        if (s.tableExists(temp) && !s.exec(QStringLiteral("DROP TABLE %1").arg(quoteName(temp)), {}, error))
            return false;
        if (!s.exec(createTableSql(s.Dialect(), *def, temp), {}, error))
            return false;
        if (progress)
            progress(table, 10);
        if (!map.isEmpty()) {
            QStringList targets, sources;
            for (const auto& [to, from] : map) {
                const TFieldDef* f = def->field(to);
                targets << quoteName(to);
                QString src = quoteName(from);
                // PostgreSQL does not convert between types such as text and number by itself on
                // insert, so each source is cast to the new field's type. SQLite does not enforce
                // text lengths, so a string is cut to the field's size by hand.
                if (s.Dialect() == TDbDialect::PostgreSQL)
                    src = QStringLiteral("CAST(%1 AS %2)").arg(src, castTypeSql(s.Dialect(), *f));
                else if (f->type == TFieldType::ShortString && f->size > 0)
                    src = QStringLiteral("substr(%1, 1, %2)").arg(src).arg(f->size);
                sources << src;
            }
            if (!s.exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4")
                            .arg(quoteName(temp), targets.join(", "), sources.join(", "), quoteName(table)),
                        {}, error))
                return false;
        }
        if (progress)
            progress(table, 60);
        // The order matters: the name is free only after the drop, and the old table's indexes go
        // with it, so indexes of the same names can be created afterwards.
        if (!s.exec(QStringLiteral("DROP TABLE %1").arg(quoteName(table)), {}, error) ||
            !s.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(quoteName(temp), quoteName(table)), {},
                    error) ||
            !raiseCounter(s, *def, mark, error) || !createIndexes(s, *def, error))
            return false;
        // Progress callbacks run inside the open transaction, and the last value reported is 90.
        if (progress)
            progress(table, 90);
        return storeDefinition(s, *def, error);
    });
    if (ok) {
        QStringList lines;
        for (const auto& [to, from] : map)
            lines << to + '=' + from;
        s.engineLog(QStringLiteral("Table %1 restructured. Field map: %2").arg(table, lines.join(", ")));
    }
    return ok;
}

// Stops at the first failure. Unless the caller has a transaction open, each table commits on its
// own, so those created before the failure stay.
bool CreateAllTables(TDbSession& s, bool overwrite, const ProgressCallback& progress, TDbError* error) {
    for (const QString& name : registeredTables()) {
        if (progress)
            progress(name, 1);
        if (!CreateTableFromSchema(s, name, overwrite, error))
            return false;
    }
    return true;
}

bool EvolveAllTables(TDbSession& s, int mode, const TableCheckCallback& table,
                     const FieldNameCallback& fieldName, const ProgressCallback& progress, TDbError* error) {
    int position = 0;
    for (const QString& name : registeredTables()) {
        ++position;
        int check = CheckTable(s, name, error);
        if (check < 0)
            return false;
        // The callback hears of each checked table, equal ones included, before anything is
        // changed in it.
        if (table)
            table(name, position, check);
        if (check == ctMissing && !CreateTableFromSchema(s, name, false, error))
            return false;
        if (check == ctDifferent && !RestructureTable(s, name, mode, fieldName, progress, error))
            return false;
    }
    return true;
}

bool VerifyAllTables(TDbSession& s, const TableCallback& table, const DifferenceCallback& difference) {
    bool all = true;
    int position = 0;
    for (const QString& name : registeredTables()) {
        ++position;
        if (table)
            table(name, position);
        // A failed check returns -1 and so counts as a difference as well.
        if (CheckTable(s, name) != ctEqual) {
            all = false;
            if (difference)
                difference(name);
        }
    }
    return all;
}

} // namespace database
