#pragma once
// Shared pieces of the database tests: the application object the Qt SQL drivers need, a
// temporary station folder, a real PostgreSQL server started in a temporary folder for the
// process, and an engine of either dialect on a fresh database.

#include "common/database/dbEngine.h"
#include "common/database/dbSession.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace database::test {

// The process's QCoreApplication (the drivers are plugins, which need one).
void ensureApp();

// A PostgreSQL server of its own for this process: initdb in a temporary folder (as the
// "postgres" user when the tests run as root), listening on 127.0.0.1 at a free port and on a
// Unix socket inside the folder, with the login role cvuser (password cv-secret) owning the
// database "Corvane". Stopped when the process ends.
class PgServer {
public:
    static PgServer& instance();
    bool available() const { return available_; }
    // True when the server binaries are not installed (the only case in which tests skip).
    bool missing() const { return missing_; }
    const QString& reason() const { return reason_; }
    int port() const { return port_; }
    QString serverName() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }
    static const char* const User;
    static const char* const Password;
    // Runs SQL as the superuser over the socket, in the given database.
    bool psql(const QString& sql, const QString& database = QStringLiteral("postgres"),
              QString* output = nullptr);
    // A fresh, empty "Corvane" owned by cvuser.
    bool recreateDatabase();
    bool dropDatabase();
    std::shared_ptr<const TDbEngine> engine(std::shared_ptr<TDbEngineLog> log = {}) const;
    ~PgServer();

private:
    PgServer();
    bool run(const QStringList& command, QString* output = nullptr, int timeoutMs = 60000);
    QStringList asPostgres(const QStringList& command) const;
    std::unique_ptr<QTemporaryDir> dir_;
    QString bin_;
    QString data_;
    QString socket_;
    int port_ = 0;
    bool root_ = false;
    bool available_ = false;
    bool started_ = false;
    bool missing_ = false;
    QString reason_;
};

// A port on 127.0.0.1 that nothing listens on (taken and released).
int unusedPort();

// An engine of one dialect over a fresh database: a temporary SQLite folder, or the process's
// PostgreSQL server with "Corvane" made anew. Tests of PostgreSQL skip when its binaries are
// missing.
class DialectEnv {
public:
    explicit DialectEnv(TDbDialect dialect);
    bool skip() const { return !skipReason_.isEmpty(); }
    const QString& skipReason() const { return skipReason_; }
    // The server could not be started although it is installed: the test fails.
    bool failed() const { return !failReason_.isEmpty(); }
    const QString& failReason() const { return failReason_; }
    std::shared_ptr<const TDbEngine> engine;
    QString aliasPath() const; // the SQLite folder; empty for PostgreSQL
    std::unique_ptr<TDbSession> openSession() const;

private:
    TDbDialect dialect_;
    QTemporaryDir dir_;
    QString skipReason_;
    QString failReason_;
};

inline std::string dialectLabel(const ::testing::TestParamInfo<TDbDialect>& info) {
    return info.param == TDbDialect::SQLite ? "SQLite" : "PostgreSQL";
}

} // namespace database::test

// Skips a test of PostgreSQL whose server binaries are not installed; fails one whose server
// could not be started.
#define DB_REQUIRE(env)                                                                                      \
    do {                                                                                                     \
        if ((env).skip())                                                                                    \
            GTEST_SKIP() << (env).skipReason().toStdString();                                                \
        if ((env).failed())                                                                                  \
            FAIL() << (env).failReason().toStdString();                                                      \
    } while (0)
