#pragma once
// The start of every engine benchmark: the real engine in its folder and one client connected to
// its command server, with the reason on stderr when either fails.

#include "engineHarness.h"

#include <cstdio>

namespace benchengine {

inline bool startAndConnect(enginetest::Engine& engine, enginetest::LineClient& client) {
    if (!engine.start()) {
        std::fprintf(stderr, "durnell did not start: %s\n", engine.stderrText().c_str());
        return false;
    }
    if (!client.connect(engine.port)) {
        std::fprintf(stderr, "cannot connect to durnell\n");
        return false;
    }
    return true;
}

} // namespace benchengine
