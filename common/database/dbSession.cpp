/*
 * Wraps one Qt SQL connection for the thread that opened it. Open() takes a fresh connection name,
 * connects through the SQLite or PostgreSQL path and records the owner thread; later calls check
 * that the session is open and in that thread. Statements go through exec(), which caches prepared
 * queries by their text, hands result rows to a callback and turns driver errors into the shared
 * codes with the password masked. Cached queries hold on to the connection, so they are released
 * before it is closed or removed.
 */
#include "common/database/dbSession.h"

#include "common/database/sqlDialect.h"

#include <QDir>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimeZone>

#include <sqlite3.h>
#include <unicode/ucol.h>
#include <unicode/uloc.h>

#include <atomic>

namespace database {

namespace {

// Qt keeps connection names in one registry for the whole process, so sessions opening in
// different threads need distinct numbers.
std::atomic<int> connectionCounter{0};

// The text-key collation of the embedded engine: the same ICU collator (en-US, secondary
// strength) that the PostgreSQL server uses for the collation of the same name.
extern "C" int compareTextKeys(void* collator, int n1, const void* s1, int n2, const void* s2) {
    // The texts come as UTF-8 with byte lengths and need not end in a zero, so the lengths are
    // passed on.
    UErrorCode status = U_ZERO_ERROR;
    UCollationResult r = ucol_strcollUTF8(static_cast<UCollator*>(collator), static_cast<const char*>(s1), n1,
                                          static_cast<const char*>(s2), n2, &status);
    if (U_FAILURE(status))
        return 0;
    return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
}

// SQLite calls this when the connection closes or the collation is replaced, and from registration
// on it owns the collator.
extern "C" void closeCollator(void* collator) {
    ucol_close(static_cast<UCollator*>(collator));
}

// Returns a collator that the caller must close or hand on, or null on failure. The language tag
// is first converted to ICU's own locale form.
UCollator* openTextKeyCollator() {
    UErrorCode status = U_ZERO_ERROR;
    char locale[ULOC_FULLNAME_CAPACITY];
    uloc_forLanguageTag(TextKeyCollationLocale, locale, sizeof(locale), nullptr, &status);
    if (U_FAILURE(status))
        return nullptr;
    UCollator* c = ucol_open(locale, &status);
    if (U_FAILURE(status)) {
        if (c)
            ucol_close(c);
        return nullptr;
    }
    // At secondary strength accents count and case does not: "Müller" equals "MÜLLER" but differs
    // from "Muller".
    ucol_setStrength(c, UCOL_SECONDARY);
    return c;
}

// The test is case-sensitive and looks at the very first character, so "select ..." or a leading
// blank keeps a statement out of the cache.
bool isCacheable(const QString& sql) {
    return sql.startsWith(QLatin1String("SELECT")) || sql.startsWith(QLatin1String("INSERT")) ||
           sql.startsWith(QLatin1String("UPDATE")) || sql.startsWith(QLatin1String("DELETE"));
}

} // namespace

TDbSession::TDbSession() = default;

TDbSession::TDbSession(std::shared_ptr<const TDbEngine> engine, QString aliasName, QString aliasPath)
    : engine_(std::move(engine)), aliasName_(std::move(aliasName)), aliasPath_(std::move(aliasPath)) {}

TDbSession::~TDbSession() {
    Close();
}

void TDbSession::SetEngine(std::shared_ptr<const TDbEngine> engine) {
    // Closing comes first because the open connection was made from the old engine.
    Close();
    engine_ = std::move(engine);
}

void TDbSession::SetAliasName(const QString& name) {
    // The alias is used when connecting, so a new one takes effect at the next Open(); setting the
    // same name again leaves the session open.
    if (name != aliasName_)
        Close();
    aliasName_ = name;
}

void TDbSession::SetAliasPath(const QString& path) {
    if (path != aliasPath_)
        Close();
    aliasPath_ = path;
}

TDbDialect TDbSession::Dialect() const {
    // Without an engine the SQLite dialect is reported.
    return engine_ ? engine_->dialect() : TDbDialect::SQLite;
}

bool TDbSession::checkThread(TDbError* error) const {
    // A Qt SQL connection may only be used in the thread that created it.
    if (owner_ == std::this_thread::get_id())
        return true;
    setDbError(error, DBERR_USAGE, QStringLiteral("The database session belongs to another thread."));
    return false;
}

bool TDbSession::usable(TDbError* error) const {
    // Tested before the thread because the owner is only set by Open().
    if (!open_) {
        setDbError(error, DBERR_USAGE, QStringLiteral("The database session is not open."));
        return false;
    }
    return checkThread(error);
}

void TDbSession::engineLog(const QString& text) const {
    // Lines start with the connection name, as in "[cvdb-3] Session closed.", so sessions sharing
    // a log can be told apart. The text is written as given, so driver errors should come from
    // errorFrom(), which masks the password.
    if (engine_ && engine_->log())
        engine_->log()->write('[' + connectionName_ + "] " + text);
}

bool TDbSession::Open(TDbError* error) {
    // Opening an open session again succeeds in its own thread and changes nothing.
    if (open_)
        return checkThread(error);
    databaseMissing_ = false;
    if (!engine_) {
        setDbError(error, DBERR_USAGE, QStringLiteral("No database engine is assigned to the session."));
        return false;
    }
    // Name and owner are set before connecting, because the open functions register the connection
    // under this name and write it to the log.
    connectionName_ = QStringLiteral("cvdb-%1").arg(++connectionCounter);
    owner_ = std::this_thread::get_id();
    bool ok = engine_->dialect() == TDbDialect::SQLite ? openSqlite(error) : openPostgres(error);
    if (!ok) {
        statements_.clear();
        {
            // The inner block ends this handle before removeDatabase(), which requires that no
            // handle or query still uses the connection.
            QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
            if (db.isValid())
                db.close();
        }
        QSqlDatabase::removeDatabase(connectionName_);
        return false;
    }
    open_ = true;
    engineLog(QStringLiteral("Session opened: ") + engine_->describe() +
              (engine_->dialect() == TDbDialect::SQLite
                   ? QStringLiteral(", database ") + engine_->databaseFile(aliasName_, aliasPath_)
                   : QStringLiteral(", database ") + aliasName_));
    return true;
}

bool TDbSession::openSqlite(TDbError* error) {
    if (!QSqlDatabase::isDriverAvailable("QSQLITE")) {
        setDbError(error, DBERR_GENERAL, QStringLiteral("The SQLite driver of Qt SQL is not installed."));
        return false;
    }
    QString file = engine_->databaseFile(aliasName_, aliasPath_);
    // SQLite creates a missing file but not a missing folder.
    QDir().mkpath(QFileInfo(file).absolutePath());
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", connectionName_);
    db.setDatabaseName(file);
    // A session that finds the file locked by another one waits up to 10000 ms before the
    // statement fails.
    db.setConnectOptions("QSQLITE_BUSY_TIMEOUT=10000");
    if (!db.open()) {
        if (error)
            *error = errorFrom(db.lastError());
        return false;
    }
    // The driver gives its native handle as a variant, and the type name is checked before the
    // cast so that another kind of handle ends in the error below.
    QVariant handle = db.driver()->handle();
    sqlite3* h = nullptr;
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
        h = *static_cast<sqlite3* const*>(handle.constData());
    // The collation belongs to the connection, not to the file, so each session must register it
    // before it uses tables or indexes that name it. When registration fails SQLite does not call
    // closeCollator, so the collator is closed here.
    UCollator* collator = h ? openTextKeyCollator() : nullptr;
    if (!collator || sqlite3_create_collation_v2(h, TextKeyCollation, SQLITE_UTF8, collator, compareTextKeys,
                                                 closeCollator) != SQLITE_OK) {
        if (collator)
            ucol_close(collator);
        setDbError(error, DBERR_GENERAL, QStringLiteral("The text-key collation could not be installed."));
        return false;
    }
    // Write-ahead logging lets readers go on while one session writes. The journal mode stays with
    // the file, but the synchronous setting holds for this connection only and has to be set at
    // each open.
    QSqlQuery q(db);
    // Several sessions (the main window's and the worker threads') share the file.
    if (!q.exec("PRAGMA journal_mode=WAL") || !q.exec("PRAGMA synchronous=NORMAL")) {
        if (error)
            *error = errorFrom(q.lastError());
        return false;
    }
    return true;
}

bool TDbSession::openPostgres(TDbError* error) {
    if (!QSqlDatabase::isDriverAvailable("QPSQL")) {
        setDbError(error, DBERR_GENERAL, QStringLiteral("The PostgreSQL driver of Qt SQL is not installed."));
        return false;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", connectionName_);
    db.setHostName(engine_->address().host);
    db.setPort(engine_->address().port);
    db.setDatabaseName(aliasName_.isEmpty() ? QStringLiteral("Corvane") : aliasName_);
    // Left unset, the user name is chosen by the PostgreSQL client library, which takes the
    // operating system's user.
    if (!engine_->userName().isEmpty())
        db.setUserName(engine_->userName());
    if (!engine_->password_.isEmpty())
        db.setPassword(engine_->password_);
    db.setConnectOptions(QStringLiteral("connect_timeout=%1").arg(engine_->connectTimeoutSecs()));
    if (!db.open()) {
        QSqlError e = db.lastError();
        QString text = e.databaseText() + ' ' + e.driverText();
        // A message such as: database "Corvane" does not exist, sets a flag that tells a reachable
        // server without this database from other failures.
        if (text.contains(QLatin1String("database \"")) && text.contains(QLatin1String("does not exist")))
            databaseMissing_ = true;
        if (error)
            *error = errorFrom(e);
        engineLog(QStringLiteral("Session could not be opened: ") + engine_->describe() + ": " +
                  errorFrom(e).text);
        return false;
    }
    QSqlQuery q(db);
    // Keeps the server from sending notices, such as those of CREATE ... IF NOT EXISTS for an
    // object that is already there.
    if (!q.exec("SET client_min_messages TO warning")) {
        if (error)
            *error = errorFrom(q.lastError());
        return false;
    }
    // "Now" defaults of the server follow this station's local time.
    q.prepare("SELECT set_config('TimeZone', ?, false)");
    // set_config() is used because SET takes no bound values; its false argument makes the zone
    // last for the session and not just one transaction. A failure is only logged and the session
    // still opens.
    q.addBindValue(QString::fromUtf8(QTimeZone::systemTimeZoneId()));
    if (!q.exec())
        engineLog(QStringLiteral("The session's time zone could not be set: ") +
                  errorFrom(q.lastError()).text);
    return true;
}

void TDbSession::Close() {
    // After a failed Open() the connection name is still set, so Close() goes on and clears it.
    if (!open_ && connectionName_.isEmpty())
        return;
    bool owner = owner_ == std::this_thread::get_id();
    // The rollback must come before open_ is reset, since rollback() does nothing on a closed
    // session.
    if (open_ && owner && inTransaction_)
        rollback();
    statements_.clear();
    if (open_ && owner) {
        QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
        if (db.isValid())
            db.close();
        // Logged while the connection name is still set, because the name is part of the line.
        engineLog(QStringLiteral("Session closed."));
    }
    open_ = false;
    inTransaction_ = false;
    QSqlDatabase::removeDatabase(connectionName_);
    connectionName_.clear();
}

// The returned query belongs to the cache and is valid until the cache is cleared. A statement
// that cannot be prepared is not stored, so the next call tries again.
QSqlQuery* TDbSession::statement(const QString& sql, TDbError* error) {
    auto it = statements_.find(sql);
    if (it != statements_.end())
        return it->second.get();
    auto q = std::make_unique<QSqlQuery>(QSqlDatabase::database(connectionName_, false));
    if (!q->prepare(sql)) {
        if (error)
            *error = errorFrom(q->lastError());
        engineLog(QStringLiteral("Statement could not be prepared: ") + sql + " (" +
                  errorFrom(q->lastError()).text + ")");
        return nullptr;
    }
    QSqlQuery* raw = q.get();
    statements_.emplace(sql, std::move(q));
    return raw;
}

void TDbSession::clearStatementCache() {
    statements_.clear();
}

bool TDbSession::exec(const QString& sql, const QVariantList& values, TDbError* error,
                      const std::function<void(const QSqlQuery&)>& rows) {
    // Three ways follow: cacheable statements reuse a prepared query, others without values run
    // directly, and others with values are prepared for this one call. The rows callback runs
    // while the query is being read, so it must not execute the same text or clear the cache
    // through this session.
    if (!usable(error))
        return false;
    std::unique_ptr<QSqlQuery> once;
    QSqlQuery* q = nullptr;
    if (isCacheable(sql)) {
        q = statement(sql, error);
        if (!q)
            return false;
    } else if (values.isEmpty()) {
        // Statements of structure (which the server cannot prepare) run as they are.
        QSqlQuery direct(QSqlDatabase::database(connectionName_, false));
        if (!direct.exec(sql)) {
            TDbError e = errorFrom(direct.lastError());
            if (error)
                *error = e;
            engineLog(QStringLiteral("Statement failed: ") + sql + " (" + QString::number(e.code) + ": " +
                      e.text + ")");
            return false;
        }
        if (rows && direct.isSelect())
            while (direct.next())
                rows(direct);
        return true;
    } else {
        once = std::make_unique<QSqlQuery>(QSqlDatabase::database(connectionName_, false));
        if (!once->prepare(sql)) {
            if (error)
                *error = errorFrom(once->lastError());
            engineLog(QStringLiteral("Statement failed: ") + sql + " (" + errorFrom(once->lastError()).text +
                      ")");
            return false;
        }
        q = once.get();
    }
    // Values are bound by position, the first "?" being 0. A cached query keeps its earlier
    // bindings, so each call has to give a value for each placeholder.
    for (int i = 0; i < values.size(); ++i)
        q->bindValue(i, values[i]);
    if (!q->exec()) {
        TDbError e = errorFrom(q->lastError());
        if (error)
            *error = e;
        engineLog(QStringLiteral("Statement failed: ") + sql + " (" + QString::number(e.code) + ": " +
                  e.text + ")");
        q->finish();
        return false;
    }
    if (rows && q->isSelect())
        while (q->next())
            rows(*q);
    // Resets the query but keeps it prepared. A cached SELECT left active would hold its read lock
    // in SQLite and could block a later DROP TABLE.
    q->finish();
    return true;
}

bool TDbSession::beginTransaction(TDbError* error) {
    return transactionStep(true, error);
}

bool TDbSession::commit(TDbError* error) {
    return transactionStep(false, error);
}

bool TDbSession::transactionStep(bool begin, TDbError* error) {
    if (!usable(error))
        return false;
    QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
    // The flag changes only on success, so after a failed commit the session still counts as being
    // in a transaction and rollback() can end it.
    if (!(begin ? db.transaction() : db.commit())) {
        if (error)
            *error = errorFrom(db.lastError());
        return false;
    }
    inTransaction_ = begin;
    return true;
}

void TDbSession::rollback() {
    // Does nothing without an open transaction, so callers can use it after a failed step without
    // checking first.
    if (!open_ || !inTransaction_ || owner_ != std::this_thread::get_id())
        return;
    QSqlDatabase::database(connectionName_, false).rollback();
    inTransaction_ = false;
    // The rollback may have undone tables that the cached statements were prepared for.
    statements_.clear();
}

QStringList TDbSession::tableNames(TDbError* error) {
    QStringList names;
    QString sql =
        Dialect() == TDbDialect::SQLite
            ? QStringLiteral(
                  "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE ? ESCAPE ?")
            : QStringLiteral("SELECT tablename FROM pg_catalog.pg_tables WHERE schemaname = current_schema() "
                             "AND tablename NOT LIKE ? ESCAPE ?");
    // In LIKE a bare "_" matches any character, so it is escaped: "sqlite_sequence" is left out
    // while a table named "sqliteX" would stay.
    exec(sql, {QStringLiteral("sqlite\\_%"), QStringLiteral("\\")}, error,
         [&](const QSqlQuery& q) { names << q.value(0).toString(); });
    // The bookkeeping table is hidden from callers, which also makes tableExists() false for it.
    names.removeAll(QString::fromLatin1(SchemaInfoTable));
    names.sort(Qt::CaseInsensitive);
    return names;
}

bool TDbSession::tableExists(const QString& tableName, TDbError* error) {
    // The comparison is case-sensitive. A failed query gives an empty list and so false, and only
    // the error tells that from an absent table.
    return tableNames(error).contains(tableName);
}

QStringList TDbSession::columnNames(const QString& tableName, TDbError* error) {
    QStringList names;
    QString sql =
        Dialect() == TDbDialect::SQLite
            ? QStringLiteral("SELECT name FROM pragma_table_info(?) ORDER BY cid")
            : QStringLiteral("SELECT column_name FROM information_schema.columns WHERE table_schema = "
                             "current_schema() AND table_name = ? ORDER BY ordinal_position");
    exec(sql, {tableName}, error, [&](const QSqlQuery& q) { names << q.value(0).toString(); });
    return names;
}

TDbError TDbSession::errorFrom(const QSqlError& e) const {
    TDbError out;
    QString text = e.databaseText().trimmed();
    if (text.isEmpty())
        text = e.text().trimmed();
    // Masking is done before the text is stored, so what callers show or log from it does not
    // carry the password.
    if (engine_)
        text = engine_->scrub(text);
    out.text = text;
    out.code = DBERR_GENERAL;
    QString native = e.nativeErrorCode();
    // PostgreSQL errors are told apart by their SQLSTATE code, SQLite ones by the wording of the
    // message: "UNIQUE constraint failed: Tasks.Name" becomes DBERR_KEYVIOL. What matches nothing
    // stays DBERR_GENERAL.
    if (Dialect() == TDbDialect::PostgreSQL) {
        if (native == QLatin1String("23505"))
            out.code = DBERR_KEYVIOL;
        else if (native == QLatin1String("23502"))
            out.code = DBERR_REQUIRED;
        else if (native == QLatin1String("42P01"))
            out.code = DBERR_NOSUCHTABLE;
    } else {
        if (text.contains(QLatin1String("UNIQUE constraint failed")) ||
            text.contains(QLatin1String("PRIMARY KEY constraint failed")))
            out.code = DBERR_KEYVIOL;
        else if (text.contains(QLatin1String("NOT NULL constraint failed")))
            out.code = DBERR_REQUIRED;
        else if (text.contains(QLatin1String("no such table")))
            out.code = DBERR_NOSUCHTABLE;
    }
    return out;
}

} // namespace database
