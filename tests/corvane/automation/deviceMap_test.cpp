// The port map of a device and its relay lock-outs: what the setup window writes reads back, the
// relay map lines come from the "Relay Inputs" group, and malformed maps read as empty.

#include "corvane/automation/deviceMap.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace automation;

namespace {

// Checks the device map's JSON form, the relay lines taken from it and the per-relay lock-out
// column. The sample built here has groups, their ports and what is assigned to a port; tests
// write it and read it back, or use it as old content that a failed read must clear. Lock-outs are
// checked in both directions, from stored bytes to spans and from seconds to bytes.
TDeviceMap sampleMap() {
    TDeviceMap m;
    // Each row holds label, id, state and child rows. Relay 01 has a child that names its
    // assignment, while Relay 02 and 03 have none and differ only in their ids, 0 and -1.
    m.Rows = {
        {"Outputs", 0, 0, {{"Bus 1", 0, 0, {}}}},
        {"Relay Inputs",
         0,
         0,
         {{"Relay 01", 12, 1, {{"Top of Hour", 0, 0, {}}}}, {"Relay 02", 0, 0, {}}, {"Relay 03", -1, 0, {}}}},
    };
    return m;
}

} // namespace

TEST(DeviceMap, WrittenMapsReadBackAndGiveTheRelayLines) {
    const TDeviceMap m = sampleMap();
    const QByteArray data = WriteDeviceMap(m);
    EXPECT_TRUE(data.startsWith("{\"DeviceMap\":1,"));
    TDeviceMap back;
    QString error;
    ASSERT_TRUE(ReadDeviceMap(data, 7, back, error));
    EXPECT_EQ(back, m);
    EXPECT_TRUE(error.isEmpty());

    QList<TRelayMapLine> lines;
    ASSERT_TRUE(RelayMapLines(back, lines));
    // The child's label and the port's id form the bracketed text. Without a child the line reads
    // Unassigned, but the id is kept as it was, even -1.
    EXPECT_EQ(lines, (QList<TRelayMapLine>{{"Relay 01 [Top of Hour : 12]", 12},
                                           {"Relay 02 [Unassigned]", 0},
                                           {"Relay 03 [Unassigned]", -1}}));
}

TEST(DeviceMap, RelayLinesNeedTheRelayGroupUnlessTheMapIsEmpty) {
    QList<TRelayMapLine> lines{{"stale", 1}};
    // A map with no rows counts as valid and gives no lines; one that has rows but lacks the relay
    // group fails. The old lines are cleared either way.
    EXPECT_TRUE(RelayMapLines(TDeviceMap{}, lines));
    EXPECT_TRUE(lines.isEmpty());
    TDeviceMap outputsOnly;
    outputsOnly.Rows = {{"Outputs", 0, 0, {}}};
    lines = {{"stale", 1}};
    EXPECT_FALSE(RelayMapLines(outputsOnly, lines));
    EXPECT_TRUE(lines.isEmpty());
}

TEST(DeviceMap, MalformedMapsReadAsEmptyWithTheirLine) {
    struct Case {
        const char* name;
        const char* json;
        bool ok;
    };
    // Three levels are the deepest accepted, and empty data is a valid empty map. Wrong types are
    // refused, not converted.
    const Case cases[] = {
        {"empty data", "", true},
        {"no rows", R"({"DeviceMap":1})", true},
        {"three levels",
         R"({"DeviceMap":1,"rows":[{"label":"a","rows":[{"label":"b","rows":[{"label":"c"}]}]}]})", true},
        {"four levels",
         R"({"DeviceMap":1,"rows":[{"label":"a","rows":[{"label":"b","rows":[{"label":"c","rows":[{"label":"d"}]}]}]}]})",
         false},
        {"not JSON", "Relay Inputs", false},
        {"cut short", R"({"DeviceMap":1,"rows":[{"label":"a")", false},
        {"other version", R"({"DeviceMap":2,"rows":[]})", false},
        {"no version", R"({"rows":[]})", false},
        {"rows not a list", R"({"DeviceMap":1,"rows":{}})", false},
        {"row not an object", R"({"DeviceMap":1,"rows":[3]})", false},
        {"label missing", R"({"DeviceMap":1,"rows":[{"id":1}]})", false},
        {"id not whole", R"({"DeviceMap":1,"rows":[{"label":"a","id":1.5}]})", false},
        {"id a text", R"({"DeviceMap":1,"rows":[{"label":"a","id":"1"}]})", false},
        {"state 2", R"({"DeviceMap":1,"rows":[{"label":"a","state":2}]})", false},
        {"a list at the top", R"([{"DeviceMap":1}])", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts filled, so an empty result shows that the failed read cleared it.
        TDeviceMap m = sampleMap();
        QString error;
        EXPECT_EQ(ReadDeviceMap(QByteArray(c.json), 42, m, error), c.ok);
        if (c.ok) {
            EXPECT_TRUE(error.isEmpty());
        } else {
            EXPECT_EQ(error, "Device map of device 42 could not be read.");
            EXPECT_TRUE(m.Rows.empty());
        }
    }
}

TEST(DeviceMap, LockOutsAreSecondsPerRelay) {
    struct Case {
        const char* name;
        QByteArray column;
        std::array<int, 3> first;
        int last;
    };
    QByteArray full(32, '\0');
    // The byte 200 is negative where char is signed, so it has to be read as unsigned to be capped
    // at 59 and not taken as below zero.
    full[0] = 5, full[1] = 59, full[2] = char(200), full[31] = 7;
    // Relays past the end of a short column get 0, and a 33rd byte is ignored.
    const Case cases[] = {
        {"full", full, {5, 59, 59}, 7},
        {"short", QByteArray("\x03\x04", 2), {3, 4, 0}, 0},
        {"empty", QByteArray(), {0, 0, 0}, 0},
        {"longer than 32", full + QByteArray("\x09"), {5, 59, 59}, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto spans = LockOutSpans(c.column);
        // Spans are fractions of a day, so 5 seconds is 5 / 86400; multiplying back and rounding
        // hides the floating-point error.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(std::lround(spans[i] * 86400), c.first[i]);
        EXPECT_EQ(std::lround(spans[31] * 86400), c.last);
    }
    std::array<int, 32> secs{};
    // Writing clamps to the range 0 to 59: 75 becomes 59 and -1 becomes 0.
    secs[0] = 5, secs[1] = 75, secs[2] = -1, secs[31] = 59;
    const QByteArray data = LockOutData(secs);
    ASSERT_EQ(data.size(), 32);
    EXPECT_EQ(data[0], 5);
    EXPECT_EQ(data[1], 59);
    EXPECT_EQ(data[2], 0);
    EXPECT_EQ(data[31], 59);
}
