/*
 * The tests check how sound devices are listed, numbered and opened by name. The fixture replaces
 * the system's device list with fixed ones, so the results don't depend on the machine. Number -1
 * is "default", 0 is "null" and the enumerated devices follow from 1. Listed names are cut to 31
 * characters, so a stored name goes through its number to get back to the whole name needed for
 * opening.
 */
#include "common/settings/settingsFiles.h"

#include <gtest/gtest.h>

using namespace settings;

namespace {

// It is longer than the 31 characters a listed name may have, so listing has to cut it.
const QString longName = "plughw:CARD=USB_Broadcast_Console,DEV=0"; // 39 characters

class WaveDevices : public ::testing::Test {
protected:
    void SetUp() override {
        // Input and output get different devices, so a function that mixes up the two directions
        // fails.
        setWaveDeviceEnumerator([](bool input) {
            if (input)
                return QList<WaveDevice>{{"hw:CARD=PCH,DEV=0", "HDA Intel PCH, Direct hardware device"}};
            return QList<WaveDevice>{{"dmix:CARD=PCH,DEV=0", "HDA Intel PCH, Direct sample mixing device"},
                                     {longName, "USB Broadcast Console"},
                                     {"pipewire", "PipeWire Sound Server"}};
        });
    }
    // Null takes the fixed lists away again; the last test needs the system's own.
    void TearDown() override { setWaveDeviceEnumerator(nullptr); }
};

} // namespace

TEST_F(WaveDevices, NamesListTheMapperFirstThenTheDevicesInNumberOrder) {
    // The old entry must be gone afterwards: the function replaces the list and doesn't add to it.
    QStringList list{"left over"};
    pGetWaveDeviceNames(list, false);
    EXPECT_EQ(list, QStringList({"default", "null", "dmix:CARD=PCH,DEV=0", longName.left(31), "pipewire"}));
    pGetWaveDeviceNames(list, true);
    EXPECT_EQ(list, QStringList({"default", "null", "hw:CARD=PCH,DEV=0"}));
}

TEST_F(WaveDevices, NumbersByName) {
    // The long name is found whole or cut to 31 characters, but other shortened names such as
    // "pipewir" are not. An unknown name gives -1, the same number as "default", so the result
    // alone can't tell the two apart.
    struct Case {
        QString name;
        bool input;
        int id;
    } cases[] = {
        {"default", false, -1},
        {"null", false, 0},
        {"DMIX:card=pch,dev=0", false, 1},
        {longName.left(31), false, 2},
        {longName.toUpper(), false, 2},
        {"PipeWire", false, 3},
        {"hw:CARD=PCH,DEV=0", false, -1},
        {"hw:card=pch,dev=0", true, 1},
        {"no such device", false, -1},
        {"", false, -1},
        {"pipewir", false, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fGetWaveDeviceID(c.name, c.input), c.id) << c.name.toStdString();
    // Only ASCII letters are compared without regard to case.
    setWaveDeviceEnumerator([](bool) { return QList<WaveDevice>{{QString::fromUtf8("Sortie é"), ""}}; });
    EXPECT_EQ(fGetWaveDeviceID(QString::fromUtf8("SORTIE é"), false), 1);
    EXPECT_EQ(fGetWaveDeviceID(QString::fromUtf8("SORTIE É"), false), -1);
}

TEST_F(WaveDevices, ADeviceIsOpenedByItsWholeName) {
    EXPECT_EQ(waveDeviceOpenName(-1, false), "default");
    EXPECT_EQ(waveDeviceOpenName(0, false), "null");
    EXPECT_EQ(waveDeviceOpenName(2, false), longName);
    // The cut name gives number 2, and number 2 gives the whole name again.
    EXPECT_EQ(waveDeviceOpenName(fGetWaveDeviceID(longName.left(31), false), false), longName);
    EXPECT_EQ(waveDeviceOpenName(1, true), "hw:CARD=PCH,DEV=0");
    // Three devices were enumerated, so 3 is the last number; outside the range the name is empty.
    EXPECT_EQ(waveDeviceOpenName(4, false), "");
    EXPECT_EQ(waveDeviceOpenName(-2, false), "");
    const QList<WaveDevice> devices = enumerateWaveDevices(false);
    // The null output is put in front of the three devices, so here the index equals the device
    // number. "default" isn't part of this list.
    ASSERT_EQ(devices.size(), 4);
    EXPECT_EQ(devices[0].name, "null");
    EXPECT_EQ(devices[2].description, "USB Broadcast Console");
}

TEST(WaveDevicesAlsa, TheSystemListAlwaysHoldsTheMapperAndTheNullOutput) {
    // Whatever sound cards this machine has (none on CI), the first two entries are fixed.
    for (bool input : {false, true}) {
        QStringList list;
        pGetWaveDeviceNames(list, input);
        ASSERT_GE(list.size(), 2);
        EXPECT_EQ(list[0], "default");
        EXPECT_EQ(list[1], "null");
        // The system may report entries with these names itself, and they must not show up twice.
        EXPECT_EQ(list.count("default"), 1);
        EXPECT_EQ(list.count("null"), 1);
        for (const QString& name : list)
            EXPECT_LE(name.size(), 31);
    }
}
