#pragma once
// The frame of the on-air tests of the main window in the test's own process: a station folder
// with its settings and today's log, the clock on Tuesday 5 March 2024 at 06:00, a dialog service
// that records every question with its time-out, and a TCP peer of the test in the engine's
// place that records the commands and answers with the engine's reply lines.

#include "common/formats/pvRibo_AdtRpt_Thread.h"
#include "common/settings/cartCategories.h"
#include "common/settings/stations.h"
#include "corvane/logedit/mainLogs.h"
#include "corvane/onair/cvMainForm.h"
#include "corvane/onair/deck.h"
#include "corvane/onair/statusPanels.h"
#include "onAirApp.h"
#include "platform/clock.h"
#include "platform/dialogservice.h"
#include "programTestUtil.h"

#include <QApplication>
#include <QPushButton>

#include <gtest/gtest.h>

#include <deque>

namespace onairtest {

// Answers every question at once (a preset answer, else its time-out answer, else the default
// button) and keeps it with its time-out.
class AskedDialogs : public platform::DialogService {
public:
    struct Question {
        QString message;
        int timeoutMs;
    };
    std::vector<Question> questions;
    platform::PresetAnswers presets;

    int messageDlg(const platform::MessageRequest& r) override {
        questions.push_back({r.message, r.timeoutMs});
        if (const auto answer = presets.match(r.message))
            if (const auto result = platform::parseAnswer(*answer))
                return *result;
        if (r.timeoutMs > 0 && r.timeoutResult != platform::mrNone)
            return r.timeoutResult;
        return platform::resultOfButton(platform::defaultButton(r.buttons));
    }
    bool inputQuery(platform::InputRequest&) override { return false; }
    void beep() override {}
    // The time-out of the first question that starts with the text; -1 when none was asked.
    int askedFor(const QString& prefix) const {
        for (const Question& q : questions)
            if (q.message.startsWith(prefix))
                return q.timeoutMs;
        return -1;
    }
};

// One log line: type, "hhmm", the body with texts at their 1-based columns.
inline QByteArray logLine(char type, const char* hhmm,
                          std::initializer_list<std::pair<int, const char*>> fields) {
    QByteArray b(62, ' ');
    for (const auto& [col, text] : fields)
        for (int i = 0; text[i] && col - 1 + i < 62; ++i)
            b[col - 1 + i] = text[i];
    return QByteArray(1, type) + QByteArray(hhmm, 4) + b + "\r\n";
}
inline QByteArray infoLine() {
    return logLine('I', "0000", {{8, "WCVN"}, {36, "cv2.2.0"}});
}
inline QByteArray cartLine(const char* hhmm, const char* ss, const char* cart, const char* desc,
                           const char* length = "00003") {
    const QByteArray seq = QByteArray(":") + ss;
    return logLine('C', hhmm,
                   {{1, seq.constData()}, {4, cart}, {8, desc}, {34, length}, {39, "SPOT"}, {43, "000123"}});
}
inline QByteArray noteLine(const char* hhmm, const char* text) {
    return logLine('L', hhmm, {{1, text}});
}
inline QByteArray loadDirectiveLine(const char* hhmm) {
    return logLine('D', hhmm, {{1, "LR"}, {3, "00006"}, {27, "LOAD REQUIRED BREAK"}});
}
inline QByteArray playCartLine(const char* hhmm, const char* cart) {
    return logLine('D', hhmm, {{1, "PC"}, {3, "00003"}, {8, cart}, {12, "JING"}, {27, "PLAY THE JINGLE"}});
}

// The log of the on-air tests; record indexes in the comments.
inline QByteArray onAirLog() {
    QByteArray b;
    b += infoLine();                                    // 0
    b += noteLine("0600", "Top of the hour");           // 1
    b += cartLine("0600", "01", "1001", "FIRST CART");  // 2
    b += cartLine("0600", "02", "1002", "SECOND CART"); // 3
    b += loadDirectiveLine("0601");                     // 4
    b += cartLine("0601", "01", "1003", "THIRD CART");  // 5
    b += playCartLine("0602", "3001");                  // 6
    b += noteLine("0603", "After the jingle");          // 7
    b += cartLine("0603", "01", "1004", "LAST CART");   // 8
    b += noteLine("0604", "End of the log");            // 9
    return b;
}

// The event log is written by its own thread: a line is awaited, not read at once.
inline bool appLogged(const Station& station, const QString& line) {
    return waitUntil([&] { return station.appLines().contains(line); }, 5000);
}
inline bool logged(const Station& station, const QString& text) {
    return waitUntil([&] { return station.logHas(text); }, 5000);
}

class OnAirWindowTest : public ::testing::Test {
protected:
    static constexpr double kDay = 45356; // Tuesday 5 March 2024

    void SetUp() override {
        onAirApp();
        clock_.set(kDay + 6.0 / 24);
        qputenv("CORVANE_HOME", station.path().toLocal8Bit());
        QDir().mkpath(logFolder());
        ASSERT_TRUE(peer.listen());
        platform::setDialogService(&dialogs);
    }
    void TearDown() override {
        form.reset();
        platform::setDialogService(nullptr);
        settings::freeCategoriesDataSet();
        settings::freeStationsDataSet();
        qunsetenv("CORVANE_HOME");
    }

    QString logFolder() const { return station.file(QStringLiteral("logs")); }
    QString logFile(const QString& name) const { return logFolder() + '/' + name; }
    static void write(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    // The settings: the station (code S1, its log folder, no inventory), the engine at the peer,
    // today's log at start in the mode, with the extra lines of [General] and of other sections.
    void writeSettings(int mode, const QByteArray& general, const QByteArray& extra) {
        station.writeIni("[TCPIP]\r\nListenPort=" + QByteArray::number(peer.port()) +
                         "\r\n[General]\r\nLoadLogAtStartup=True\r\nDefaultMode=" + QByteArray::number(mode) +
                         "\r\nDefaultStationGUID={6B0F3A2C-0000-4000-8000-000000000001}\r\n" + general +
                         "[Stations]\r\nCount=1\r\nStnGUID_00={6B0F3A2C-0000-4000-8000-000000000001}\r\n"
                         "StnName_00=Station One\r\nStnID_00=WCVN\r\nStnNo_00=1\r\nLogPath_00=" +
                         logFolder().toUtf8() + "/\r\nUseInv_00=False\r\n" + extra);
    }
    // Writes today's log (unless empty), the settings (lines of [General], then other sections),
    // and starts the window.
    void start(int mode = onair::omAutomation, const QByteArray& general = "", const QByteArray& extra = "",
               const QByteArray& today = onAirLog()) {
        if (!today.isEmpty())
            write(logFile(QStringLiteral("030524S1.LOG")), today);
        writeSettings(mode, general, extra);
        form = std::make_unique<onair::TfrmCVMainForm>();
        form->show();
        ASSERT_TRUE(waitUntil([&] { return form->StartUpComplete(); }, 60000));
        ASSERT_TRUE(waitUntil([&] { return peer.last().contains("5I03\r\n"); }, 5000));
    }

    // The command lines the peer received on its current connection.
    QStringList commands() const {
        QStringList out;
        for (const QByteArray& l : peer.last().split('\n'))
            if (l.startsWith('5'))
                out << QString::fromLatin1(l.trimmed());
        return out;
    }
    QStringList plays() const {
        QStringList out;
        for (const QString& c : commands())
            if (c.startsWith(QLatin1String("5P")) || c.startsWith(QLatin1String("5H")))
                out << c;
        return out;
    }
    // Waits for the play or halt commands to be these.
    bool playsAre(const QStringList& expected, int timeoutMs = 5000) {
        return waitUntil([&] { return plays() == expected; }, timeoutMs);
    }
    // The engine's reply lines, handled before the call returns.
    void reply(const QByteArray& line) {
        peer.send("6" + line + "\r\n");
        settle();
    }
    // The start reply of a cart of the test's log (three seconds) on a channel.
    void started(const char* cart, int channel = 0, const char* title = "A TITLE") {
        reply(QByteArray("SP") + cart + "000000:03 " + QByteArray::number(channel) + " [000:03] [] [" +
              title + "] []");
    }
    void endOfMessage(const char* cart, int channel = 0) {
        reply(QByteArray("EB") + cart + " " + QByteArray::number(channel));
    }
    void ended(const char* cart, int channel = 0) {
        reply(QByteArray("EE") + cart + " " + QByteArray::number(channel));
    }
    static void settle(int ms = 150) {
        waitUntil([] { return false; }, ms);
    }

    onair::TCorvaneSessionObj& session() { return form->Session(); }
    logedit::TMainLogs& logs() { return *form->Logs(); }
    onair::TDeck& deck(int channel = 0) { return *form->Deck(channel); }
    // The program's event log, once the window is gone.
    QStringList eventLog() {
        form.reset();
        return station.logLines();
    }

    platform::ManualClock clock_;
    platform::ScopedClock scopedClock_{clock_};
    Station station;
    LinkPeer peer;
    AskedDialogs dialogs;
    std::unique_ptr<onair::TfrmCVMainForm> form;
};

} // namespace onairtest
