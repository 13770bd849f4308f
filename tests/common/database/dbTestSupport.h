#pragma once
// Shared pieces of the database tests: the application object the Qt SQL drivers need, a
// temporary station folder, a real PostgreSQL server started in a temporary folder for the
// process, and an engine of either dialect on a fresh database.

#include "common/database/dbEngine.h"
#include "common/database/dbSession.h"
#include "tests/support/peerSkip.h"
#include "tests/support/pgServer.h"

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

// A test run on both dialects with an open session on a fresh database.
class DialectTest : public ::testing::TestWithParam<TDbDialect> {
protected:
    void SetUp() override;
    std::unique_ptr<DialectEnv> env;
    std::unique_ptr<TDbSession> session;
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
            CV_SKIP_MISSING_PEER((env).skipReason().toStdString());                                          \
        if ((env).failed())                                                                                  \
            FAIL() << (env).failReason().toStdString();                                                      \
    } while (0)
