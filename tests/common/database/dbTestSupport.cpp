/*
 * Prepares an engine for one database dialect and opens the test's session on it, recording a
 * reason to skip or to fail when the PostgreSQL server cannot be used.
 */
#include "dbTestSupport.h"

namespace database::test {

DialectEnv::DialectEnv(TDbDialect dialect) : dialect_(dialect) {
    ensureApp();
    if (dialect == TDbDialect::SQLite) {
        engine = TDbEngine::embedded(dir_.path());
        return;
    }
    PgServer& pg = PgServer::instance();
    if (pg.missing()) {
        skipReason_ = pg.reason();
        return;
    }
    if (!pg.available()) {
        failReason_ =
            QStringLiteral("The PostgreSQL server of the test could not be started: ") + pg.reason();
        return;
    }
    if (!pg.recreateDatabase()) {
        failReason_ = QStringLiteral("The test database could not be made anew: ") + pg.reason();
        return;
    }
    engine = pg.engine();
}

QString DialectEnv::aliasPath() const {
    return dialect_ == TDbDialect::SQLite ? dir_.path() : QString();
}

std::unique_ptr<TDbSession> DialectEnv::openSession() const {
    auto s = std::make_unique<TDbSession>(engine, QStringLiteral("Corvane"), aliasPath());
    TDbError e;
    // ADD_FAILURE() records the failure and goes on, so the caller still receives the unopened
    // session and has to check Active().
    if (!s->Open(&e))
        ADD_FAILURE() << "session not opened: " << e.text.toStdString();
    return s;
}

void DialectTest::SetUp() {
    env = std::make_unique<DialectEnv>(GetParam());
    // The FAIL() in the macro returns from SetUp() itself, so no session is tried after a failed
    // server start.
    DB_REQUIRE(*env);
    session = env->openSession();
    ASSERT_TRUE(session->Active());
}

} // namespace database::test
