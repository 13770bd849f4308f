// The real corvane, offscreen, with a switcher on COM1 and an external device on COM2, both
// scripted switchers on pseudo-terminals: the device row and its relay map read from the embedded
// database, the status query, status lines and relay closures audited with their device codes,
// a lock-out, and the lines of the external-control port.

#include "programTestUtil.h"
#include "switcherSim.h"
#include "switcherStation.h"

#include <QDirIterator>

#include <gtest/gtest.h>

#include <csignal>

using namespace onairtest;
using namespace std::chrono_literals;

namespace {

QCoreApplication& app() {
    static int argc = 1;
    static char name[] = "onair_switcher_program_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* a = new QCoreApplication(argc, argv);
    return *a;
}

constexpr int StartTimeout = 60000;

// Every audit file of the station, as bytes.
QByteArray auditBytes(const Station& station) {
    QByteArray all;
    QDirIterator it(station.path(), {"*.ADT", "*.adt"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly))
            all += f.readAll();
    }
    return all;
}

} // namespace

TEST(SwitcherProgram, TheSwitcherAndTheExternalPortOfTheRealProgram) {
    app();
    testsupport::TSwitcherSim switcher;
    testsupport::TSwitcherSim external;
    ASSERT_TRUE(switcher.isOpen());
    ASSERT_TRUE(external.isOpen());
    switcher.answer("*0SL", "S0L1,0,1,0,0,0,0,0,0\r\n");

    LinkPeer peer;
    ASSERT_TRUE(peer.listen());
    Station station;
    const int deviceID = prepareDatabase(station);
    ASSERT_GT(deviceID, 0);
    station.writeIni("[TCPIP]\r\nIPAddress=127.0.0.1\r\nListenPort=" + QByteArray::number(peer.port()) +
                     "\r\n[General]\r\nAudioSwitcher=" + QByteArray::number(deviceID) +
                     "\r\n[SwitcherStatusDlg]\r\nShowAtStart=1\r\n"
                     "[ExternalControl]\r\nEnabled=1\r\nCOMPort=2\r\nBaudRate=19200\r\n"
                     "[SerialPorts]\r\nCOM1=" +
                     switcher.deviceName().toUtf8() + "\r\nCOM2=" + external.deviceName().toUtf8() + "\r\n");

    Corvane corvane(station);
    ASSERT_TRUE(corvane.started());
    ASSERT_TRUE(waitUntil([&] { return station.logHas("End Corvane 2 Session Properties"); }, StartTimeout))
        << station.appLines().join('\n').toStdString();
    ASSERT_TRUE(waitUntil([&] { return station.logHas("COM1 port opened. (9600 baud)"); }, 10000));
    ASSERT_TRUE(waitUntil([&] { return station.logHas("COM2 port opened. (19200 baud)"); }, 10000));

    // The status window's start-up query goes out and its answer comes back.
    EXPECT_TRUE(switcher.waitForReceived("*0SL", 10000ms));
    ASSERT_TRUE(waitUntil([&] { return station.logHas("COMM Data: S0L1,0,1,0,0,0,0,0,0"); }, 10000));

    // A status line in three pieces, then two closures of relay 1 inside its 30-second lock-out.
    ASSERT_TRUE(switcher.sendInPieces({"S0L2,1,0", ",0,0,0,0", ",0,0\r\n"}, 30ms));
    ASSERT_TRUE(waitUntil([&] { return station.logHas("COMM Data: S0L2,1,0,0,0,0,0,0,0"); }, 10000));
    ASSERT_TRUE(switcher.send("S0P,A,1,0\r\n"));
    ASSERT_TRUE(waitUntil([&] { return station.logHas("Relay Input 1 received."); }, 10000));
    ASSERT_TRUE(switcher.send("S0P,A,1,0\r\nS0L7,1\r\n"));
    ASSERT_TRUE(waitUntil([&] { return station.logHas("Relay 1 ignored. [Lock-Out]"); }, 10000));
    ASSERT_TRUE(waitUntil([&] { return station.logHas("Switcher data ignored, malformed packet: [S0L7,1]"); },
                          10000));

    // The external device's lines are logged as the switcher's are.
    ASSERT_TRUE(external.send("noise S1,2,3\r\n"));
    ASSERT_TRUE(waitUntil([&] { return station.logHas("COMM Data: S1,2,3"); }, 10000));

    corvane.signal(SIGTERM);
    ASSERT_TRUE(corvane.finished(30000));
    EXPECT_EQ(corvane.exitCode(), 0);

    const QStringList lines = station.appLines();
    const InOrder order = linesInOrder(
        lines,
        {"Creating external control thread.",
         QStringLiteral("Relay map for switcher device Studio A [ID: %1] retrieved.").arg(deviceID),
         "Creating audio switcher control thread.", "Relay Input 1 received.", "Relay 1 ignored. [Lock-Out]",
         "Shutting down COM thread.", "Shutting down external control thread."});
    EXPECT_TRUE(order.ok) << order.missing.toStdString() << "\n" << lines.join('\n').toStdString();
    EXPECT_EQ(station.logCount("Relay Input 1 received."), 2);

    // Both status lines and the accepted closure are in the audit file with their codes.
    const QByteArray audit = auditBytes(station);
    EXPECT_TRUE(audit.contains("1F1F800042")) << audit.size();
    EXPECT_TRUE(audit.contains("1F0F4000"));
    EXPECT_TRUE(audit.contains("1C080000DC"));
    EXPECT_TRUE(audit.contains("Top of Hour"));
}
