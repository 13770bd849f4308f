#pragma once
// The frame of the tests that hold the logs in the real main window: the offscreen application,
// a station folder with its settings file (one station "Station One", code S1, its log folder and
// inventory; the engine's port one that nothing listens on), a clock on 5 March 2024 at 10:00,
// recorded dialogs, and the main window made as the program makes it.

#include "common/formats/logFixtures.h"
#include "common/settings/settingsFiles.h"
#include "common/ui/uiTestApp.h"
#include "corvane/logedit/logGridModel.h"
#include "corvane/logedit/logPages.h"
#include "corvane/logedit/mainLogs.h"
#include "corvane/onair/cvMainForm.h"
#include "corvane/onair/statusPanels.h"
#include "logEditFixtures.h"
#include "platform/clock.h"
#include "tests/testPorts.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <memory>

namespace logfix {

class MainWindowTest : public ::testing::Test {
protected:
    static constexpr double kDay = 45356; // 5 March 2024

    void SetUp() override {
        uitest::app();
        clock_.set(kDay + 10.0 / 24);
    }
    void TearDown() override { form.reset(); }

    // A port of 127.0.0.1 that nothing listens on.
    static quint16 unusedPort() { return quint16(testports::reservePort()); }
    // The settings file (the station and the engine port first, then the extra text) and the
    // window made on it.
    void makeWindow(const QByteArray& extra = "") {
        form.reset();
        const QByteArray logs = home.logFolder().toUtf8();
        home.writeIni("[TCPIP]\r\nListenPort=" + QByteArray::number(unusedPort()) +
                      "\r\n[Stations]\r\nCount=1\r\nStnGUID_00={6B0F3A2C-0000-4000-8000-000000000001}\r\n"
                      "StnName_00=Station One\r\nStnID_00=WCVN\r\nStnNo_00=1\r\nLogPath_00=" +
                      logs + "\r\nUseInv_00=1\r\nInvFile_00=" + home.file("RBINVS1.DAT").toUtf8() + "\r\n" +
                      extra);
        form = std::make_unique<onair::TfrmCVMainForm>();
        // The text viewer keeps what it was asked to show instead of opening modally.
        form->Logs()->hooks().viewLogFile = [this](const QString& name, bool, logedit::TFileViewOptions&) {
            viewedFiles << name;
            return true;
        };
    }
    QStringList viewedFiles;
    // Shows the window and waits until its start-up message has been handled.
    void showWindow() {
        form->show();
        QElapsedTimer t;
        t.start();
        while (!form->StartUpComplete() && t.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_TRUE(form->StartUpComplete());
    }
    logedit::TMainLogs& logs() { return *form->Logs(); }
    onair::TCorvaneSessionObj& session() { return form->Session(); }
    // Writes the log into the station's log folder and loads it as that day's log.
    QString loadFixture(logedit::TLogDay day = logedit::TLogDay::Today, const QByteArray& bytes = dayLog(),
                        const QString& name = QStringLiteral("030524S1.LOG")) {
        const QString file = home.logFile(name);
        EXPECT_TRUE(writeFile(file, bytes));
        EXPECT_TRUE(logs().fLoadLog(day, file));
        return file;
    }
    logedit::TLogGridModel& grid(logedit::TLogDay day = logedit::TLogDay::Today) {
        return logs().gridModel(day);
    }
    QString cell(int record, int column, logedit::TLogDay day = logedit::TLogDay::Today) {
        grid(day).invalidateRowCache();
        return grid(day).cellText(record, column);
    }
    logedit::TCellAttributes colours(int record, int column, logedit::TLogDay day = logedit::TLogDay::Today) {
        grid(day).invalidateRowCache();
        return grid(day).cellAttributes(record, column);
    }
    QString panel(int index) const { return form->StatusPanels()->text(index); }
    // An entry of the active cart list for a log record.
    void playing(const char* cart, int recordId) {
        auto c = std::make_unique<onair::TCartObj>();
        c->CartNo = QString::fromLatin1(cart);
        c->Channel = 0;
        c->Source = onair::psLOG;
        c->RecordID = recordId;
        form->ActiveCarts().Add(std::move(c));
    }
    // The event log of the window, once the window is gone.
    QString eventLog() {
        form.reset();
        return home.eventLogText();
    }

    platform::ManualClock clock_;
    platform::ScopedClock scopedClock_{clock_};
    StationHome home;
    fixtures::RecordingDialogs dialogs;
    std::unique_ptr<onair::TfrmCVMainForm> form;
};

inline QColor named(const char* name) {
    QColor c;
    settings::colorFromText(QLatin1String(name), c);
    return c;
}

} // namespace logfix
