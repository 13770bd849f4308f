// The station on air with both real programs: a demo station from the generator, the real durnell
// on the null output (captures kept, its clock sped up) and the real corvane offscreen with preset
// answers. Play on start with the first Next-To-Play from the clock; the log played through in
// Automation mode with auto-segue (each cart's play command and replies in order, Next-To-Play
// following, the audit file, the captures); a missing cart; a halt from the stop button; the end
// of the log in Emergency mode with and without wrap; the emergency log; the engine killed and
// restarted; tomorrow's log taking over.
//
// These tests need an engine that plays. An engine that answers a play command with nothing at
// all cannot show any of this: the tests say so and are skipped; any other failure fails them.

#include "common/formats/RiboLogRec.h"
#include "corvane/onair/cvMainForm.h"
#include "corvane/onair/deck.h"
#include "endToEndTest.h"
#include "onAirApp.h"
#include "platform/dialogservice.h"

#include <QApplication>
#include <QDate>
#include <QPushButton>
#include <QTime>

#include <gtest/gtest.h>

#include <thread>

using namespace e2e;

namespace {

// The index of the first line from `from` on that starts with the text; -1.
int indexOf(const QStringList& lines, const QString& text, int from = 0) {
    for (int i = std::max(0, from); i < lines.size(); ++i)
        if (lines[i].startsWith(text))
            return i;
    return -1;
}

class EndToEnd : public ProgramsTest {
protected:
    // Generates the station and lets the test change it before both programs start.
    bool prepare(const StationOptions& options = {}) {
        QString error;
        const bool made = station.generate(options, error);
        EXPECT_TRUE(made) << error.toStdString();
        return made;
    }
    // Starts the engine, a client of it, and the main program.
    void run(double speed = 4) {
        ASSERT_TRUE(station.startEngine(speed));
        ASSERT_TRUE(engine.connectTo(station.port()));
        ASSERT_TRUE(station.startCorvane());
    }
    // Waits for the main program's first play command and for the engine's answer to it; either
    // missing is a failure.
    bool firstPlayAnswered() {
        if (!waitUntil([&] { return !station.playsSent().isEmpty(); }, 60000)) {
            ADD_FAILURE() << "no play command was sent\n" << station.corvaneLog().join('\n').toStdString();
            return false;
        }
        if (!waitUntil([&] { return engine.saw(QStringLiteral("6SP")); }, 15000)) {
            ADD_FAILURE() << "the engine answered the play command with no reply at all\n"
                          << station.corvaneLog().join('\n').toStdString();
            return false;
        }
        return true;
    }
    // Waits until the engine reported the end of the cart as many times as given, and the main
    // program wrote as much to its event log.
    bool ended(const QString& cart, int times = 1, int timeoutMs = 60000) {
        const QString line = "[pHandleSerData] EE" + cart + " 0";
        return waitUntil(
            [&] {
                if (engine.count("6EE" + cart + " 0") < times)
                    return false;
                int n = 0;
                for (const QString& l : station.corvaneLog())
                    n += l.startsWith(line) ? 1 : 0;
                return n >= times;
            },
            timeoutMs);
    }
    // Each cart's play command, start reply, end of message and end of element in order, each next
    // play command after the end of message of the cart before it.
    void expectPlayedInOrder(const QStringList& carts) {
        const QStringList log = station.corvaneLog();
        int previousEom = -1;
        for (const QString& cart : carts) {
            const int p = indexOf(log, "[fSerialCmd] Command Sent: [P" + cart + "0]", previousEom);
            const int sp = indexOf(log, "[pHandleSerData] SP" + cart + "000", p);
            const int eb = indexOf(log, "[pHandleSerData] EB" + cart + " 0", sp);
            const int ee = indexOf(log, "[pHandleSerData] EE" + cart + " 0", eb);
            EXPECT_TRUE(p >= 0 && sp > p && eb > sp && ee > eb)
                << cart.toStdString() << ": " << p << " " << sp << " " << eb << " " << ee << "\n"
                << log.join('\n').toStdString();
            previousEom = eb;
        }
    }
    QString auditFile() const {
        return QDir(station.station().logFolder)
            .filePath(QDate::currentDate().toString(QStringLiteral("MMddyy")) + "S1.ADT");
    }
};

// Ends the test (a failure already recorded) unless the engine answered the first play.
#define REQUIRE_THE_ENGINE_PLAYS()                                                                           \
    do {                                                                                                     \
        if (!firstPlayAnswered())                                                                            \
            return;                                                                                          \
    } while (0)

} // namespace

// The log played through: its carts in log order past the notes and the load directive, each
// started at the end of message of the one before, every played cart in the audit file once, and
// the captures holding each cart's tone for its length, in order.
TEST_F(EndToEnd, TheLogPlaysThroughWithAutoSegue) {
    ASSERT_TRUE(prepare({6, 1, 2, {}, 60}));
    QFile::remove(station.station().tomorrowLog);
    run();
    REQUIRE_THE_ENGINE_PLAYS();
    const QStringList order = station.todayOrder();
    ASSERT_EQ(order.size(), 6);
    ASSERT_TRUE(ended(order.last())) << station.corvaneLog().join('\n').toStdString();
    EXPECT_EQ(station.playsSent().mid(0, 6), order);
    expectPlayedInOrder(order);
    ASSERT_TRUE(station.corvane.terminate());

    // The audit file: one played record per cart whose end of message came, in that order.
    QStringList ends;
    const QString eom = QStringLiteral("[pHandleSerData] EB");
    for (const QString& l : station.corvaneLog())
        if (l.startsWith(eom))
            ends << l.mid(eom.size(), 4);
    QStringList audited;
    for (const AuditPlay& p : auditPlays(auditFile()))
        audited << p.cart;
    EXPECT_EQ(audited, ends);
    EXPECT_EQ(audited.mid(0, 6), order);

    // The captures: the tones of the carts in the order they played.
    ASSERT_TRUE(waitUntil([&] { return captureFiles(station.captures()).size() >= 6; }, 20000));
    const std::vector<Tone> tones = capturedTones(station.captures());
    ASSERT_GE(tones.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        const demo::DemoCart* cart = nullptr;
        for (const demo::DemoCart& c : station.station().carts)
            if (c.cart == order[i])
                cart = &c;
        ASSERT_TRUE(cart);
        EXPECT_TRUE(sameTone(tones[size_t(i)].frequency, cart->frequency))
            << order[i].toStdString() << " heard " << tones[size_t(i)].frequency << " Hz";
        EXPECT_NEAR(tones[size_t(i)].ms, cart->seconds * 1000, 150) << order[i].toStdString();
    }
}

// Today's log at 2/3 of the clock's hour: the estimated air times of its first elements lie in
// the past, so the first Next-To-Play is the first playable element after the one due now, and
// play on start plays it.
TEST_F(EndToEnd, PlayOnStartFromTheFirstNextToPlayOfTheClock) {
    ASSERT_TRUE(prepare({4, 1, 2, {}, 60}));
    // Clear of the hour's first seconds and of the day's end.
    QTime now = QTime::currentTime();
    if (now.minute() * 60 + now.second() < 40)
        std::this_thread::sleep_for(std::chrono::seconds(41 - (now.minute() * 60 + now.second())));
    now = QTime::currentTime();
    if (now.hour() == 23 && now.minute() >= 55)
        std::this_thread::sleep_for(std::chrono::seconds((60 - now.minute()) * 60 - now.second() + 41));
    now = QTime::currentTime();
    const int inHour = now.minute() * 60 + now.second();
    const QByteArray hhmm = now.toString(QStringLiteral("HHmm")).toLatin1();
    const QStringList carts = station.todayOrder();
    // Two carts that are not in the inventory time the log by their log lengths: the first ends
    // 30 seconds before now, the second two minutes later.
    auto line = [&](char type, const QByteArray& body) {
        return QByteArray(1, type) + hhmm + body.leftJustified(62, ' ', true) + "\r\n";
    };
    auto cart = [&](const QString& no, int seconds) {
        const QByteArray length = QByteArray::number(seconds / 60).rightJustified(3, '0') +
                                  QByteArray::number(seconds % 60).rightJustified(2, '0');
        return line('C', ":00" + no.toLatin1() + QByteArray("A CART").leftJustified(26, ' ') + length);
    };
    QByteArray log = line('I', "       KDMO-FM                     cv2.2.0");
    log += cart(QStringLiteral("9998"), inHour - 30); // 1: the hour's start to 30 s ago
    log += cart(carts[0], 1);                         // 2
    log += cart(QStringLiteral("9999"), 120);         // 3
    log += line('L', "Due in a minute and a half");   // 4: the element due at or after now
    log += cart(carts[1], 1);                         // 5: the first Next-To-Play
    log += cart(carts[2], 1);                         // 6
    QFile f(station.station().todayLog);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(log);
    f.close();
    station.setCorvane(QStringLiteral("General"), QStringLiteral("EventLogDetail"), QStringLiteral("3"));
    run();
    REQUIRE_THE_ENGINE_PLAYS();
    ASSERT_TRUE(ended(carts[2])) << station.corvaneLog().join('\n').toStdString();
    EXPECT_EQ(station.playsSent().mid(0, 2), (QStringList{carts[1], carts[2]}));
    const QStringList lines = station.corvaneLog();
    const int marker =
        indexOf(lines, QStringLiteral("[Corvane 2 ] Initial NextToPlay marker: 4 [StartUpEvent]"));
    EXPECT_GE(marker, 0) << lines.join('\n').toStdString();
    EXPECT_GT(
        indexOf(lines, QStringLiteral("[Corvane 2 ] NextToPlay set to index: 5 [StartUpEvent]"), marker),
        marker);
    const int autoSegue =
        indexOf(lines, QStringLiteral("[Corvane 2 ] AutoSeg Update from Mode Set: Auto-Segue ENABLED"));
    EXPECT_GE(autoSegue, 0);
    EXPECT_GT(indexOf(lines, "[fSerialCmd] Command Sent: [P" + carts[1] + "0]", autoSegue), autoSegue);
    expectPlayedInOrder({carts[1], carts[2]});
}

// A cart whose file is missing is refused by the engine and passed over: the next one plays.
TEST_F(EndToEnd, AMissingCartIsSkipped) {
    ASSERT_TRUE(prepare({4, 1, 2, {}, 60}));
    const QStringList order = station.todayOrder();
    ASSERT_TRUE(QFile::remove(QDir(station.station().audioFolder).filePath(order[1] + ".Kub")));
    run();
    REQUIRE_THE_ENGINE_PLAYS();
    ASSERT_TRUE(ended(order[2])) << station.corvaneLog().join('\n').toStdString();
    EXPECT_TRUE(engine.saw("6SP" + order[1] + "E05 0"));
    EXPECT_EQ(station.playsSent().mid(0, 3), order.mid(0, 3));
    EXPECT_TRUE(
        station.logHas("[Corvane 2 ] Cart " + order[1] + " does not exist, play next element. [AutoSegOn]"));
    expectPlayedInOrder({order[0], order[2]});
    ASSERT_TRUE(station.corvane.terminate());
    int missing = 0;
    for (const AuditPlay& p : auditPlays(auditFile()))
        if (p.cart == order[1])
            missing += p.status == 29 ? 1 : 100; // CART MISSING
    EXPECT_EQ(missing, 1);
}

// Emergency mode at the end of today's log: with "Wrap Log" the log starts again at its first
// cart; without it nothing more plays.
class EmergencyEnd : public EndToEnd, public ::testing::WithParamInterface<bool> {};

TEST_P(EmergencyEnd, TheLogWrapsOrStops) {
    const bool wrap = GetParam();
    ASSERT_TRUE(prepare({3, 1, 1, {}, 60}));
    station.setCorvane(QStringLiteral("General"), QStringLiteral("DefaultMode"), QStringLiteral("0"));
    station.setCorvane(QStringLiteral("AudioPrefs"), QStringLiteral("WrapLog"),
                       wrap ? QStringLiteral("True") : QStringLiteral("False"));
    run();
    REQUIRE_THE_ENGINE_PLAYS();
    const QStringList order = station.todayOrder();
    ASSERT_TRUE(ended(order.last())) << station.corvaneLog().join('\n').toStdString();
    if (wrap) {
        ASSERT_TRUE(ended(order[0], 2)) << station.corvaneLog().join('\n').toStdString();
        EXPECT_EQ(station.playsSent().mid(0, 4), order + QStringList{order[0]});
    } else {
        EXPECT_TRUE(station.waitForLog(
            QStringLiteral("[Corvane 2 ] Next-To-Play not set - Emergency mode log wrap off.")));
        waitUntil([] { return false; }, 1500);
        EXPECT_EQ(station.playsSent(), order);
    }
    EXPECT_FALSE(station.logHas(QStringLiteral("pTransition_SecToPrimary_Log entered.")));
}

INSTANTIATE_TEST_SUITE_P(WrapLog, EmergencyEnd, ::testing::Bool());

// Today's day log is missing: the station's emergency log plays.
TEST_F(EndToEnd, TheEmergencyLogPlaysWhenTodaysLogIsMissing) {
    ASSERT_TRUE(prepare({3, 1, 1, {}, 60}));
    const QString eml = QDir(station.station().logFolder).filePath(QStringLiteral("eml_S1.LOG"));
    ASSERT_TRUE(QFile::rename(station.station().todayLog, eml));
    run();
    REQUIRE_THE_ENGINE_PLAYS();
    const QStringList order = station.todayOrder();
    ASSERT_TRUE(ended(order[1]));
    EXPECT_TRUE(
        station.logHas("[fLoadPrimaryLog] Primary log: " + station.station().todayLog + " does not exist"));
    EXPECT_TRUE(station.logHas("[Corvane 2 ] Startup - Emergency log loaded: " + eml));
    EXPECT_EQ(station.playsSent().mid(0, 2), order.mid(0, 2));
}

// The engine dies in the middle of a cart and is started again: the main program reconnects,
// closes the cart the lost engine played and goes on with the next element.
TEST_F(EndToEnd, TheLogGoesOnAfterTheEngineWasKilledMidCart) {
    ASSERT_TRUE(prepare({4, 4, 4, {}, 60}));
    QFile::remove(station.station().tomorrowLog);
    run(1);
    REQUIRE_THE_ENGINE_PLAYS();
    const QStringList order = station.todayOrder();
    ASSERT_TRUE(waitUntil([&] { return engine.saw("6SP" + order[0] + "000"); }, 20000));
    waitUntil([] { return false; }, 1000); // in the middle of the cart
    station.engine.kill();
    ASSERT_TRUE(station.waitForLog(QStringLiteral("[Corvane 2 ] Disconnect: 127.0.0.1:")));
    ASSERT_TRUE(station.startEngine(1));
    EngineClient again;
    ASSERT_TRUE(again.connectTo(station.port()));
    ASSERT_TRUE(
        station.waitForLog(QStringLiteral("active carts closed: the engine no longer plays them"), 30000))
        << station.corvaneLog().join('\n').toStdString();
    ASSERT_TRUE(waitUntil([&] { return again.count("6EE" + order[2] + " 0") >= 1; }, 60000))
        << station.corvaneLog().join('\n').toStdString();
    EXPECT_EQ(station.playsSent().mid(0, 3), order.mid(0, 3));
    EXPECT_TRUE(again.saw("6SP" + order[1] + "000"));
    EXPECT_FALSE(again.saw("6SP" + order[0]));
}

// Today's log runs out with tomorrow's file in the log folder: the heartbeat has loaded it, and
// it takes over as soon as the last cart of today's log started.
TEST_F(EndToEnd, TomorrowsLogTakesOverWhenTodaysRunsOut) {
    ASSERT_TRUE(prepare({4, 1, 1, {}, 60}));
    run(2);
    REQUIRE_THE_ENGINE_PLAYS();
    const QStringList today = station.todayOrder();
    const QStringList tomorrow = station.tomorrowOrder();
    ASSERT_TRUE(ended(tomorrow[1], today.contains(tomorrow[1]) ? 2 : 1))
        << station.corvaneLog().join('\n').toStdString();
    EXPECT_EQ(station.playsSent().mid(0, 6), today + tomorrow.mid(0, 2));
    const QStringList log = station.corvaneLog();
    const int loaded = indexOf(log, "[fLoadLog  ] Tomorrow - Log opened. [ " + station.station().tomorrowLog);
    const int copied =
        indexOf(log, QStringLiteral("[pTransition_SecToPrimary_Log] Secondary log copied to primary log"));
    const int lastToday = indexOf(log, "[fSerialCmd] Command Sent: [P" + today.last() + "0]");
    EXPECT_GE(loaded, 0);
    EXPECT_GT(copied, loaded);
    EXPECT_GT(copied, lastToday);
    expectPlayedInOrder(today + tomorrow.mid(0, 2));
}

// A halt from deck 1's stop button (the main window in this process, the real engine): the engine
// stops the cart with its halt lines and the log waits.
TEST_F(EndToEnd, TheStopButtonHaltsTheCart) {
    ASSERT_TRUE(prepare({3, 8, 8, {}, 60}));
    ASSERT_TRUE(station.startEngine(1));
    ASSERT_TRUE(engine.connectTo(station.port()));
    platform::HeadlessDialogService dialogs;
    platform::setDialogService(&dialogs);
    qputenv("CORVANE_HOME", station.path().toLocal8Bit());
    auto form = std::make_unique<onair::TfrmCVMainForm>();
    form->show();
    ASSERT_TRUE(waitUntil([&] { return form->StartUpComplete(); }, 60000));
    const QStringList order = station.todayOrder();
    if (!waitUntil([&] { return engine.saw(QStringLiteral("6SP")); }, 15000)) {
        form.reset();
        platform::setDialogService(nullptr);
        FAIL() << "the engine answered the play command with no reply at all";
    }
    ASSERT_TRUE(engine.saw("6SP" + order[0] + "000"));
    ASSERT_TRUE(waitUntil([&] { return form->Deck(0)->stopButton()->isEnabled(); }, 10000));
    form->Deck(0)->stopButton()->click();
    ASSERT_TRUE(waitUntil([&] { return engine.saw("6EE" + order[0] + " 0"); }, 10000));
    waitUntil([] { return false; }, 1500);
    EXPECT_TRUE(engine.saw("6SH" + order[0] + "0000"));
    EXPECT_TRUE(engine.saw("6EB" + order[0] + " 0"));
    EXPECT_EQ(engine.count(QStringLiteral("6SP")), 1); // no next element
    EXPECT_EQ(form->Session().Channels[0].StopState, onair::ssNormal);
    EXPECT_TRUE(form->ActiveCarts().empty());
    EXPECT_EQ(form->Deck(0)->cartText(), "-------");
    form.reset();
    platform::setDialogService(nullptr);
    qunsetenv("CORVANE_HOME");
}
