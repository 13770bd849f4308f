#pragma once
// The engine's window in this process, with its real players and a client of its command server:
// the station folder (a temporary DURNELL_HOME with an audio folder), Durnell.ini on free ports,
// the window with its play road, and readers of the engine's replies and event log.

#include "durnell/shell/TY2.h"
#include "durnell/shell/dmSerial.h"
#include "durnell/shell/engineCommand.h"
#include "durnell/shell/engineLog.h"
#include "durnell/shell/enginePlays.h"
#include "durnell/shell/engineTestApp.h"
#include "durnell/shell/playRoad.h"
#include "kubCarts.h"
#include "platform/files.h"
#include "tests/testPorts.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace enginewindowtest {

inline int freePort() {
    return testports::reservePort();
}

class EngineWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { enginetest::ensureWindowApplication(); }
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        qputenv("DURNELL_HOME", home.path().toLocal8Bit());
        platform::setProgramHomeVariable("DURNELL_HOME");
        durnell::setEngineLog(&log);
        QDir(home.path()).mkpath("audio");
    }
    void TearDown() override {
        closeWindow();
        durnell::setEngineLog(nullptr);
        qunsetenv("DURNELL_HOME");
    }

    QString audio() const { return home.filePath("audio") + "/"; }
    // Durnell.ini with the audio folder, the given [Params] lines and free ports.
    void writeIni(const QByteArray& params) {
        QFile f(home.filePath("Durnell.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        if (port == 0)
            port = freePort();
        f.write("[Params]\r\nTarnAudioDir=" + audio().toUtf8() + "\r\n" + params + "[TCPIP]\r\nListenPort=" +
                QByteArray::number(port) + "\r\nXfrPort=" + QByteArray::number(freePort()) + "\r\n");
    }
    // Opens the window and connects the client to its command server.
    void open() {
        window = std::make_unique<durnell::TY2>(serial, plays, log, QStringList{"durnell", "/debug"});
        plays.Attach(window.get());
        road = std::make_unique<durnell::TPlayRoad>(*window, serial, plays);
        client.connectToHost(QHostAddress::LocalHost, quint16(port));
        ASSERT_TRUE(waitFor([&] { return client.state() == QAbstractSocket::ConnectedState; }));
    }
    void closeWindow() {
        if (!window)
            return;
        window->messagePump().SetPlayRoad(nullptr);
        road.reset();
        plays.Attach(nullptr);
        window.reset();
        log.Stop();
    }
    void play(const QString& text) {
        durnell::TPlayCommand c;
        ASSERT_TRUE(durnell::fParsePlayCommand(text, c));
        road->Run(c);
    }
    template <typename F> bool waitFor(F done, int ms = 10000) {
        QElapsedTimer t;
        t.start();
        while (!done()) {
            if (t.elapsed() > ms)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        return true;
    }
    // The next line from the engine that is not a status line (empty when none came in time).
    std::string nextLine(int ms = 10000) {
        std::string line;
        const bool came = waitFor(
            [&] {
                while (client.canReadLine()) {
                    line = client.readLine().toStdString();
                    if (line.rfind("6ST", 0) != 0)
                        return true;
                }
                return false;
            },
            ms);
        return came ? line : std::string();
    }
    // The engine's event-log lines without their time stamps; closes the window first, so that
    // every line is written.
    QStringList logTexts() {
        closeWindow();
        return enginetest::engineLogTexts(home.path());
    }

    QTemporaryDir home;
    int port = 0;
    durnell::TEngineLog log;
    durnell::TdmSerial serial;
    durnell::TEnginePlays plays{serial};
    std::unique_ptr<durnell::TY2> window;
    std::unique_ptr<durnell::TPlayRoad> road;
    QTcpSocket client;
};

} // namespace enginewindowtest
