#pragma once
// The frame of a GoogleTest case of both programs on a demo station: the test's application, the
// station and a client of its engine; both programs are ended when the case ends.

#include "endToEnd.h"
#include "onAirApp.h"

#include <gtest/gtest.h>

namespace e2e {

class ProgramsTest : public ::testing::Test {
protected:
    void SetUp() override { onairtest::onAirApp(); }
    void TearDown() override {
        station.corvane.terminate(30000);
        station.corvane.kill();
        station.engine.kill();
    }

    DemoStation station;
    EngineClient engine;
};

} // namespace e2e
