#pragma once
// The PostgreSQL test server for a GoogleTest case of any folder (link cv_test_pgserver).

#include "tests/support/peerSkip.h"
#include "tests/support/pgServer.h"

// Makes the test's server ready with a fresh, empty "Corvane": skips the test where PostgreSQL is
// not installed (fails it under CV_TEST_NO_SKIP=1) and fails it where the server could not be
// started or the database made anew.
#define CV_REQUIRE_PG_SERVER()                                                                               \
    do {                                                                                                     \
        ::database::test::PgServer& cvPg_ = ::database::test::PgServer::instance();                          \
        if (cvPg_.missing())                                                                                 \
            CV_SKIP_MISSING_PEER(cvPg_.reason().toStdString());                                              \
        ASSERT_TRUE(cvPg_.available())                                                                       \
            << "The PostgreSQL server of the test could not be started: " << cvPg_.reason().toStdString();   \
        ASSERT_TRUE(cvPg_.recreateDatabase())                                                                \
            << "The test database could not be made anew: " << cvPg_.reason().toStdString();                 \
    } while (0)
