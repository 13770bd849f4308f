#pragma once
// The SQL of the two engines for the schema's definitions: column types, defaults, the
// case-insensitive collation of text keys, and the values as each engine stores them. Table and
// field names come only from definitions; every value is bound.

#include "common/database/dbEngine.h"
#include "common/database/tableDefs.h"

#include <QStringList>
#include <QVariant>

namespace database {

// The collation of text keys in both engines: ICU, locale en-US, secondary strength (case is
// ignored, accents are not), so that keys, searches and order agree between the engines.
extern const char* const TextKeyCollation;       // "cv_nocase"
extern const char* const TextKeyCollationLocale; // "en-US-u-ks-level2"
// The table that keeps each table's stored definition.
extern const char* const SchemaInfoTable; // "cvSchemaInfo"

// "\"name\"" for a plain schema name; an empty text for anything else (never reaches SQL).
QString quoteName(const QString& name);

QString columnSql(TDbDialect dialect, const TTableDef& def, const TFieldDef& field);
QString createTableSql(TDbDialect dialect, const TTableDef& def, const QString& tableName);
// Index names are made unique in the database by the table name: "Actions_NameIdx".
QString physicalIndexName(const QString& tableName, const QString& indexName);
QStringList createIndexSql(TDbDialect dialect, const TTableDef& def, const QString& tableName);
// The type a value of the field is cast to when a restructure copies it from another type.
QString castTypeSql(TDbDialect dialect, const TFieldDef& field);

// A value for the field as the engine binds it (text dates, 0/1 booleans for SQLite); a null
// variant for null.
QVariant toDbValue(TDbDialect dialect, const TFieldDef& field, const QVariant& value);
// A value read from the engine, as every caller sees it whichever the engine: int for the
// integer types, bool, QDate, QTime, QDateTime (local), QByteArray, QString; a null variant for
// null.
QVariant fromDbValue(const TFieldDef& field, const QVariant& value);
// A value given by a caller, converted to the field's type as fromDbValue gives it: texts cut to
// the field's size, byte arrays padded or cut to theirs, day counts (doubles) taken as dates and
// times. A null variant for null or a value that cannot be converted (ok false then).
QVariant normalizeValue(const TFieldDef& field, const QVariant& value, bool* ok = nullptr);

} // namespace database
