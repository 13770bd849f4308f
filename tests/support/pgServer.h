#pragma once
// A real PostgreSQL server for any test or benchmark that needs one, started in a temporary folder
// for the process (the library cv_test_pgserver). A test reaches it through
// CV_REQUIRE_PG_SERVER() of "tests/support/pgServerTest.h", which skips it where PostgreSQL is not
// installed (or fails it under CV_TEST_NO_SKIP=1) and fails it where the server does not start.

#include "common/database/dbEngine.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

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

} // namespace database::test
