#pragma once
// A test that needs a peer this machine may lack (a PostgreSQL server, the twolame and mpg123
// programs, a private mount) skips without it on a hand run. Under CV_TEST_NO_SKIP=1, which
// scripts/test sets, the same case fails instead, so that a run of the whole suite can never pass
// by skipping.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace testsupport {

inline bool skipsForbidden() {
    const char* value = std::getenv("CV_TEST_NO_SKIP");
    return value && *value && std::strcmp(value, "0") != 0;
}

} // namespace testsupport

// Skips the running test for a missing peer, or fails it under CV_TEST_NO_SKIP. Usable in a test
// body and in SetUp (a failure there keeps the body from running).
#define CV_SKIP_MISSING_PEER(reason)                                                                         \
    do {                                                                                                     \
        const std::string cvSkipReason_ = (reason);                                                          \
        if (::testsupport::skipsForbidden())                                                                 \
            FAIL() << cvSkipReason_ << " (the run forbids skipping: CV_TEST_NO_SKIP is set)";                \
        GTEST_SKIP() << cvSkipReason_;                                                                       \
    } while (0)
