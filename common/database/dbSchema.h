#pragma once
// The station database's schema: the seven registered table definitions (version "6") and the
// operations that create, compare and restructure the stored tables. Each stored table keeps its
// definition's canonical text beside it; a table whose text differs from the built one is
// restructured by copying its rows into the new form, all inside one transaction, so that a
// failure leaves the old table whole.

#include "common/database/dbError.h"
#include "common/database/tableDefs.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace database {

class TDbSession;

QString GetSchemaVersion();
// "Actions", "Events", "ExtDevices", "LogData", "Music", "Tasks", "WorkStns".
const QStringList& registeredTables();
// A new definition from the table's builder (the caller owns it); null for a name that is not
// registered.
std::unique_ptr<TTableDef> GetTableDictionary(const QString& tableName);
// The built definition kept for the process; null for a name that is not registered.
const TTableDef* registeredDefinition(const QString& tableName);

enum TCheckResult { ctEqual = 0, ctMissing = 1, ctDifferent = 2 };

// Restructure modes: fields keep their data by name, or by position.
enum TRestructureMode { rmByName = 0, rmByPosition = 1 };

// (table name, old field name) -> the new field that takes the old field's data, or empty.
using FieldNameCallback = std::function<QString(const QString& table, const QString& oldField)>;
// (table name, progress 0-100).
using ProgressCallback = std::function<void(const QString& table, int progress)>;
// (table name, position from 1, check result).
using TableCheckCallback = std::function<void(const QString& table, int position, int checkResult)>;
// (table name, position from 1).
using TableCallback = std::function<void(const QString& table, int position)>;
using DifferenceCallback = std::function<void(const QString& table)>;

// Creates the table with the built definition; an existing table is replaced when overwrite is
// set and is an error otherwise.
bool CreateTableFromSchema(TDbSession& session, const QString& tableName, bool overwrite,
                           TDbError* error = nullptr);
// The same for a definition given by the caller (an older form of a table, in tests and tools).
bool createTableFromDefinition(TDbSession& session, const TTableDef& def, bool overwrite,
                               TDbError* error = nullptr);
// 0 when the stored definition equals the built one, 1 when the table does not exist, 2 when it
// exists with another definition; -1 on an engine error.
int CheckTable(TDbSession& session, const QString& tableName, TDbError* error = nullptr);
// Changes the stored table to the built definition, keeping its rows. New fields without a source
// take their defaults; the row counters keep their high-water marks.
bool RestructureTable(TDbSession& session, const QString& tableName, int mode,
                      const FieldNameCallback& fieldName, const ProgressCallback& progress,
                      TDbError* error = nullptr);
bool CreateAllTables(TDbSession& session, bool overwrite, const ProgressCallback& progress,
                     TDbError* error = nullptr);
bool EvolveAllTables(TDbSession& session, int mode, const TableCheckCallback& table,
                     const FieldNameCallback& fieldName, const ProgressCallback& progress,
                     TDbError* error = nullptr);
// Checks every table, even after a difference; true when all are equal.
bool VerifyAllTables(TDbSession& session, const TableCallback& table, const DifferenceCallback& difference);

// The stored definition text of a table, empty when none is stored.
QString storedDefinitionText(TDbSession& session, const QString& tableName, TDbError* error = nullptr);

} // namespace database
