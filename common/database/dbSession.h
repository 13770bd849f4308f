#pragma once
// One connection to an engine, owned by the thread that opened it. Each thread that needs the
// database opens its own session on the engine and the alias it was handed; a connection name
// unique in the process keeps the sessions apart. Statements are prepared once per session and
// every value is bound.

#include "common/database/dbEngine.h"
#include "common/database/dbError.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <map>
#include <memory>
#include <thread>

class QSqlQuery;
class QSqlError;

namespace database {

class TDbSession {
public:
    TDbSession();
    explicit TDbSession(std::shared_ptr<const TDbEngine> engine,
                        QString aliasName = QStringLiteral("Corvane"), QString aliasPath = {});
    ~TDbSession();
    TDbSession(const TDbSession&) = delete;
    TDbSession& operator=(const TDbSession&) = delete;

    // Changing the engine or the alias closes an open session.
    void SetEngine(std::shared_ptr<const TDbEngine> engine);
    void SetAliasName(const QString& name);
    void SetAliasPath(const QString& path);
    const std::shared_ptr<const TDbEngine>& Engine() const { return engine_; }
    const QString& AliasName() const { return aliasName_; }
    const QString& AliasPath() const { return aliasPath_; }

    // Opens the connection on the calling thread, which then owns it.
    bool Open(TDbError* error = nullptr);
    // Closes on the owning thread (a close from another thread only forgets the connection).
    void Close();
    bool Active() const { return open_; }
    // The last Open failed because the remote server has no database of the alias's name.
    bool DatabaseMissing() const { return databaseMissing_; }
    TDbDialect Dialect() const;
    const QString& ConnectionName() const { return connectionName_; }

    // Runs a statement with its values bound in order; rows (when given) is called for each row
    // of the result. On failure the error is set and the engine log gets the statement's text.
    bool exec(const QString& sql, const QVariantList& values, TDbError* error,
              const std::function<void(const QSqlQuery&)>& rows = {});
    // Forgets the prepared statements (after a table's structure changed).
    void clearStatementCache();
    bool beginTransaction(TDbError* error);
    bool commit(TDbError* error);
    void rollback();
    bool inTransaction() const { return inTransaction_; }

    // The station's tables in the database (no bookkeeping or engine tables), sorted by name.
    QStringList tableNames(TDbError* error = nullptr);
    bool tableExists(const QString& tableName, TDbError* error = nullptr);
    // The table's columns in their stored order.
    QStringList columnNames(const QString& tableName, TDbError* error = nullptr);

    // An error of this session's engine as the callers see it (the same codes for both engines),
    // its text free of the password.
    TDbError errorFrom(const QSqlError& error) const;
    void engineLog(const QString& text) const;
    // False (with the error set) when called on a thread other than the owner's.
    bool checkThread(TDbError* error) const;

private:
    bool openSqlite(TDbError* error);
    bool openPostgres(TDbError* error);
    bool usable(TDbError* error) const;
    // Begins the connection's transaction (true) or commits it (false).
    bool transactionStep(bool begin, TDbError* error);
    QSqlQuery* statement(const QString& sql, TDbError* error);

    std::shared_ptr<const TDbEngine> engine_;
    QString aliasName_ = QStringLiteral("Corvane");
    QString aliasPath_;
    QString connectionName_;
    std::thread::id owner_;
    bool open_ = false;
    bool databaseMissing_ = false;
    bool inTransaction_ = false;
    std::map<QString, std::unique_ptr<QSqlQuery>> statements_;
};

} // namespace database
