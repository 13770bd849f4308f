// The on-air control of the main window against a peer of the test that speaks the engine's lines:
// play on start and the first Next-To-Play from the clock, auto-segue through a log of carts,
// notes and directives, Play Through Directives, refusals and the runaway stop, the stop button,
// a stream error, malformed replies, the status line, the link lost and back (the dead-air
// mend), the end of today's log in each mode, the day change and the emergency log, and the
// closing flag.

#include "corvane/logedit/logGridModel.h"
#include "corvane/logedit/logRowCache.h"
#include "onAirWindowTest.h"

#include <QAction>

using namespace onair;
using namespace onairtest;
using logedit::TLogDay;

namespace {

class OnAir : public OnAirWindowTest {};

const QByteArray kPlayOnStart = "PlayLogOnStart=True\r\n";

} // namespace

TEST_F(OnAir, PlayOnStartAndAutoSegueThroughCartsNotesAndDirectives) {
    // At 06:00:00 the first element timed at or after now is the note at 06:00; the first
    // playable after it is the cart of record 2.
    start(omAutomation, kPlayOnStart);
    EXPECT_TRUE(form->fAutoSegueDown());
    ASSERT_TRUE(playsAre({"5P10010"}));
    EXPECT_EQ(session().NextToPlay, 3);
    ASSERT_EQ(form->ActiveCarts().Count(), 1);
    EXPECT_EQ(form->ActiveCarts().entries()[0]->RecordID, 500002);
    EXPECT_EQ(form->ActiveCarts().entries()[0]->LengthMs, 3000u);
    EXPECT_EQ(form->ActiveCarts().entries()[0]->LogIndex, 2);

    started("1001", 0, "Engine Title");
    EXPECT_EQ(deck().cartText(), "1001");
    EXPECT_EQ(deck().timeText(), "00:03");
    EXPECT_EQ(deck().description(), "Engine Title");
    EXPECT_EQ(deck().light(), TDeckLight::Lime);
    EXPECT_TRUE(deck().stopButton()->isEnabled());
    EXPECT_EQ(session().LastPlayedCart, "1001");
    EXPECT_EQ(logs().gridModel(TLogDay::Today).cellText(2, logedit::lcStatus), logedit::marks::On);
    EXPECT_EQ(logs().gridModel(TLogDay::Today).cellText(3, logedit::lcStatus), logedit::marks::Next);

    // The end of message starts the next element; the end of the element clears the deck.
    endOfMessage("1001");
    EXPECT_EQ(deck().light(), TDeckLight::Yellow);
    ASSERT_TRUE(playsAre({"5P10010", "5P10020"}));
    EXPECT_EQ(session().NextToPlay, 5); // past the load directive
    EXPECT_TRUE(session().DirectivePassed);
    ended("1001");
    EXPECT_EQ(deck().cartText(), "-------");
    EXPECT_EQ(deck().light(), TDeckLight::Silver);
    EXPECT_EQ(form->ActiveCarts().Count(), 1);
    EXPECT_FALSE(session().Channels[0].AuxReached);

    // Play Through Directives is on in Automation: the element after the directive plays; the
    // play-cart directive's cart next, the notes are passed over.
    for (const auto& [cart, next] : std::vector<std::pair<const char*, const char*>>{
             {"1002", "5P10030"}, {"1003", "5P30010"}, {"3001", "5P10040"}}) {
        started(cart);
        endOfMessage(cart);
        ended(cart);
        EXPECT_TRUE(plays().endsWith(next)) << cart;
    }
    EXPECT_TRUE(form->ActiveCarts().entries()[0]->FromLogFlag);
    EXPECT_EQ(form->ActiveCarts().entries()[0]->LogIndex, 8);

    // The last cart started: no tomorrow's log, today's log plays again from its top and its
    // date and names move on a day.
    EXPECT_EQ(session().NextToPlay, 2);
    EXPECT_EQ(session().LogTrack().L1LogDate, kDay + 1);
    EXPECT_EQ(session().LogTrack().L1FileName, logFile(QStringLiteral("030624S1.LOG")));
    EXPECT_EQ(session().LogTrack().L2FileName, logFile(QStringLiteral("030724S1.LOG")));

    // Every started cart has a pending audit record until its end of message.
    formats::TpvAuditRptThread* audit = form->AuditThread();
    ASSERT_TRUE(audit);
    int plays = 0;
    for (const formats::TAdtObject& o : audit->PendingRecords())
        plays += o.Rec.Kind == formats::akPlayCart ? 1 : 0;
    EXPECT_GE(plays, 1);

    const QStringList log = eventLog();
    const InOrder order = linesInOrder(
        log,
        {"[Corvane 2 ] Startup operating mode : Automation",
         "[Corvane 2 ] AutoSeg Update from Preferences: Auto-Segue ENABLED",
         "[fLoadPrimaryLog] Log fix-up [ " + logFile("030524S1.LOG") + " ] Problems: 0",
         "[Corvane 2 ] StartUp - Primary log loaded: " + logFile("030524S1.LOG"),
         "[Corvane 2 ] AutoSeg Update from Mode Set: Auto-Segue ENABLED",
         "[fSerialCmd] Command Sent: [P10010]", "[pHandleSerData] SP1001000000:03 0",
         "[pHandleSerData] EB1001 0", "[fSerialCmd] Command Sent: [P10020]", "[pHandleSerData] EE1001 0",
         "[Corvane 2 ] pTransition_SecToPrimary_Log entered.",
         "[pTransition_SecToPrimary_Log] Secondary log does not exist, wrapped to beginning of current log.",
         "[Corvane 2 ] Updating primary log date to: 03/06/2024"});
    EXPECT_TRUE(order.ok) << order.missing.toStdString() << "\n" << log.join('\n').toStdString();
}

TEST_F(OnAir, PlayThroughDirectivesOffStopsAutoSegueAtADirective) {
    start(omLive, "", "[AudioPrefs]\r\nPlayThruDirectives=False\r\nAutoSegue=True\r\n");
    EXPECT_FALSE(form->fPlayThruDirectives());
    EXPECT_TRUE(form->fAutoSegueDown());
    EXPECT_TRUE(plays().isEmpty()); // no play on start
    EXPECT_TRUE(deck().playButton()->isEnabled());
    form->D1PlayBtnClick();
    ASSERT_TRUE(playsAre({"5P10010"}));
    started("1001");
    endOfMessage("1001");
    ASSERT_TRUE(playsAre({"5P10010", "5P10020"}));
    started("1002");
    endOfMessage("1002");
    settle();
    // Auto-segue does not pass the directive; the Play button does.
    EXPECT_EQ(plays().size(), 2);
    EXPECT_EQ(session().NextToPlay, 5);
    form->D1PlayBtnClick();
    ASSERT_TRUE(playsAre({"5P10010", "5P10020", "5P10030"}));
    EXPECT_TRUE(waitUntil(
        [&] {
            return station.logHas("Element 5 not played - Play Thru Directives DISABLED [pPlayNextElement].");
        },
        3000));
    // Satellite unchecks and disables the menu; Automation checks and enables it.
    form->mnuSatelliteClick();
    EXPECT_FALSE(form->fPlayThruDirectives());
    EXPECT_FALSE(form->PlayThruDirectivesAction()->isEnabled());
    EXPECT_EQ(form->windowTitle(), "Corvane 2 - Station One - Satellite Mode");
    form->mnuAutomationClick();
    EXPECT_TRUE(form->fPlayThruDirectives());
    EXPECT_TRUE(form->PlayThruDirectivesAction()->isEnabled());
}

TEST_F(OnAir, RefusedCartsAreSkippedAndAWholePassOfRefusalsStopsAutoPlay) {
    start(omAutomation, kPlayOnStart);
    ASSERT_TRUE(playsAre({"5P10010"}));
    // A missing cart (E05) with auto-segue on: the next element plays at once, no message.
    reply("SP1001E05 0");
    ASSERT_TRUE(playsAre({"5P10010", "5P10020"}));
    EXPECT_EQ(form->ActiveCarts().Count(), 1);
    EXPECT_EQ(dialogs.askedFor("Cart 1001 does not exist."), -1);
    // Out of date and apt-X without decoder go on as well.
    reply("SP1002E99 0");
    reply("SP1003E98 0");
    ASSERT_TRUE(playsAre({"5P10010", "5P10020", "5P10030", "5P30010"}));
    reply("SP3001E05 0");
    ASSERT_TRUE(playsAre({"5P10010", "5P10020", "5P10030", "5P30010", "5P10040"}));
    // The fifth refusal in a row ends a whole pass of the five playable elements: auto-play stops
    // instead of sending the log's first cart again.
    reply("SP1004E05 0");
    settle(300);
    EXPECT_EQ(plays().size(), 5);
    EXPECT_EQ(session().NextToPlay, 2);
    EXPECT_EQ(dialogs.askedFor("No element of the log could be started."), 10000);
    EXPECT_EQ(dialogs.askedFor("Cart 1003 is an apt-X cart.\r\n The apt-X encoder is not available."), -1);

    // With auto-segue off a missing cart shows its message for 5 seconds and plays nothing.
    form->AutoButton()->click();
    EXPECT_FALSE(form->fAutoSegueDown());
    form->D1PlayBtnClick();
    settle();
    const int sent = int(plays().size());
    reply("SP" + plays().last().mid(2, 4).toLatin1() + "E05 0");
    EXPECT_EQ(int(plays().size()), sent);
    EXPECT_EQ(dialogs.askedFor("Cart " + plays().last().mid(2, 4) + " does not exist."), 5000);
    EXPECT_TRUE(form->ActiveCarts().empty());
    const QStringList log = eventLog();
    EXPECT_TRUE(log.contains("[Corvane 2 ] Cart 1001 does not exist, play next element. [AutoSegOn]"));
    EXPECT_TRUE(log.contains("[Corvane 2 ] Cart 1002 is out-of-date, play next element. [AutoSegOn]"));
    EXPECT_TRUE(log.contains("[Corvane 2 ] Unable to play apt-X cart 1003. apt-X encoder missing."));
    EXPECT_TRUE(log.contains("[Corvane 2 ] AutoSeg [Auto] Btn Click: Auto-Segue DISABLED"));
}

TEST_F(OnAir, TheStopButtonHaltsTheCartAndTheLogWaits) {
    start(omAutomation, kPlayOnStart);
    ASSERT_TRUE(playsAre({"5P10010"}));
    started("1001");
    reply("ST1001000:02-------000:00-------000:00");
    EXPECT_EQ(deck().timeText(), "00:02");
    form->D1StopBtnClick();
    ASSERT_TRUE(playsAre({"5P10010", "5H0"}));
    EXPECT_EQ(session().Channels[0].StopState, ssStopButton);
    EXPECT_EQ(session().Channels[0].StopCount, 1);
    // A second press: as many halts as carts are on their way, none is sent.
    form->D1StopBtnClick();
    settle();
    EXPECT_EQ(plays().size(), 2);
    // The engine's closing lines of a halt: no next element, the channel back to normal.
    reply("SH10010000");
    EXPECT_EQ(session().Channels[0].StopCarts, QStringList{"1001"});
    endOfMessage("1001");
    ended("1001");
    settle();
    EXPECT_EQ(plays().size(), 2);
    EXPECT_EQ(session().Channels[0].StopState, ssNormal);
    EXPECT_EQ(session().Channels[0].StopCount, 0);
    EXPECT_TRUE(form->ActiveCarts().empty());
    EXPECT_EQ(deck().cartText(), "-------");
    EXPECT_FALSE(deck().stopButton()->isEnabled());
    EXPECT_EQ(session().NextToPlay, 3);
    // An idle deck: the information, nothing sent.
    reply("ST-------000:00-------000:00-------000:00");
    form->D1StopBtnClick();
    EXPECT_EQ(dialogs.askedFor("There is no cart playing on Channel 1."), 3000);
    EXPECT_EQ(plays().size(), 2);
    EXPECT_TRUE(
        eventLog().contains("[pStopBtnPress] Channel 0 halt suppressed. Stop count >= active cart count."));
}

TEST_F(OnAir, NoFreeStreamHaltsTheStreamAndReplaysTheElement) {
    start(omAutomation, kPlayOnStart);
    started("1001");
    endOfMessage("1001");
    ASSERT_TRUE(playsAre({"5P10010", "5P10020"}));
    reply("SP1002E02 0");
    ASSERT_TRUE(playsAre({"5P10010", "5P10020", "5H0"}));
    EXPECT_EQ(session().NextToPlay, 3); // back on the refused element
    EXPECT_TRUE(session().Channels[0].StreamError);
    EXPECT_EQ(session().Channels[0].StopState, ssStreamErrorStop);
    // The halted cart's closing lines: its end brings the channel back and replays the element.
    reply("SH10010000");
    ended("1001");
    ASSERT_TRUE(playsAre({"5P10010", "5P10020", "5H0", "5P10020"}));
    EXPECT_FALSE(session().Channels[0].StreamError);
}

TEST_F(OnAir, MalformedRepliesChangeNothing) {
    start(omAutomation, kPlayOnStart);
    started("1001");
    for (const char* bad : {"SP1001000003:25 x [000:00] [] [T] []", "EB1001 z", "ST1001000:02", "S"})
        reply(bad);
    peer.send("X garbage\r\n");
    settle();
    EXPECT_EQ(form->ActiveCarts().Count(), 1);
    EXPECT_EQ(plays().size(), 1);
    EXPECT_EQ(deck().cartText(), "1001");
    EXPECT_EQ(deck().light(), TDeckLight::Lime);
    const QStringList log = eventLog();
    for (const char* bad : {"6EB1001 z", "6ST1001000:02", "6S", "X garbage"})
        EXPECT_TRUE(
            log.contains(QStringLiteral("[OnWMSerialDataPkt] Exception occurred decoding IP message Code. "
                                        "Data: ") +
                         bad))
            << bad;
}

TEST_F(OnAir, HostInformationAndTheIdleStatusLine) {
    start(omLive);
    reply("SI0100299");
    reply("SI02007Private");
    reply("SI03007DURNELL");
    EXPECT_EQ(session().HostNodeNumber, 99);
    EXPECT_EQ(session().HostWorkDir, "Private");
    EXPECT_EQ(session().HostName, "DURNELL");
    reply("SI0100202");
    reply("SI03024AAAAAAAABBBBBBBBCCCCCCCC");
    EXPECT_EQ(session().HostName, "CCCCCCCC"); // node 2: characters 17 to 24
    reply("ST-------000:00-------000:00-------000:00");
    for (int ch = 0; ch < DeckCount; ++ch) {
        EXPECT_EQ(deck(ch).cartText(), "-------");
        EXPECT_EQ(deck(ch).timeText(), "00:00");
        EXPECT_FALSE(deck(ch).stopButton()->isEnabled());
        EXPECT_TRUE(form->fChannelIdle(ch));
    }
}

// The link drops while a cart plays and the engine comes back without it: the cart is closed as a
// stream error closes it and the log goes on. An engine that still plays it keeps it.
TEST_F(OnAir, TheLogGoesOnWhenALostEngineComesBack) {
    start(omAutomation, kPlayOnStart);
    form->dmIP()->SetReconnectInterval(200);
    started("1001");
    peer.drop();
    ASSERT_TRUE(
        waitUntil([&] { return peer.connections() == 2 && peer.last().contains("1Corvane"); }, 10000));
    EXPECT_GE(dialogs.askedFor("Disconnected from audio server at " + peer.hostText() +
                               ".\r\nCorvane 2 will attempt to re-connect."),
              5000);
    EXPECT_EQ(deck().cartText(), "");
    ASSERT_TRUE(playsAre({"5P10020"}, 5000));
    EXPECT_EQ(form->ActiveCarts().Count(), 1);
    EXPECT_EQ(form->ActiveCarts().entries()[0]->CartNo, "1002");
    EXPECT_EQ(session().NextToPlay, 5);

    // Dropped again, but the engine still plays the cart: its status line keeps it.
    started("1002");
    peer.drop();
    ASSERT_TRUE(
        waitUntil([&] { return peer.connections() == 3 && peer.last().contains("1Corvane"); }, 10000));
    reply("ST1002000:02-------000:00-------000:00");
    settle(2000);
    EXPECT_TRUE(plays().isEmpty());
    ASSERT_EQ(form->ActiveCarts().Count(), 1);
    endOfMessage("1002");
    ASSERT_TRUE(playsAre({"5P10030"}));
}

// The engine goes away just as the next element is due (the play on start of a main program that
// starts while the engine restarts): the play cannot be sent, and nothing plays that the link's
// return could close. In Automation with auto-segue the element plays once the link is back.
TEST_F(OnAir, AnElementNotSentWhileTheLinkWasDownPlaysWhenItIsBack) {
    start(omAutomation, "", "[AudioPrefs]\r\nAutoSegue=True\r\n");
    ASSERT_TRUE(form->fAutoSegueDown());
    form->dmIP()->SetReconnectInterval(200);
    peer.drop();
    ASSERT_TRUE(waitUntil([&] { return !form->dmIP()->Connected(); }, 5000));
    form->pPlayNextElement(false, 0);
    EXPECT_EQ(form->ActiveCarts().Count(), 0);
    ASSERT_TRUE(
        waitUntil([&] { return peer.connections() == 2 && peer.last().contains("1Corvane"); }, 10000));
    ASSERT_TRUE(playsAre({"5P10010"}, 5000));
    EXPECT_EQ(form->ActiveCarts().Count(), 1);
    EXPECT_EQ(session().NextToPlay, 3);
    EXPECT_TRUE(eventLog().contains("[Corvane 2 ] The next log element is played: its play could not be sent "
                                    "while the link was down. [OnWMSerialDataPkt]"));
}

TEST_F(OnAir, TheEndOfTodaysLogInEmergencyModeWithAndWithoutWrap) {
    start(omEmergency, "", "[AudioPrefs]\r\nWrapLog=True\r\n");
    EXPECT_TRUE(form->fWrapLog());
    EXPECT_EQ(form->StatusPanels()->text(5), "Log Wrap ENABLED");
    session().NextToPlay = 8;
    form->pSetNextToPlayAfter(8); // the last cart: wraps to the first "C" record
    EXPECT_EQ(session().NextToPlay, 2);
    EXPECT_FALSE(session().DirectivePassed);
    EXPECT_EQ(session().LogTrack().L1LogDate, kDay); // no day change in Emergency mode
    form->mnuWrapLogClick();
    EXPECT_FALSE(form->fWrapLog());
    EXPECT_EQ(form->StatusPanels()->text(5), "Log Wrap DISABLED");
    session().NextToPlay = 8;
    form->pSetNextToPlayAfter(8);
    EXPECT_EQ(session().NextToPlay, 0);
    EXPECT_FALSE(deck().playButton()->isEnabled());
    form->D1PlayBtnClick();
    settle();
    EXPECT_TRUE(plays().isEmpty());
    // Emergency mode hides the day tabs; Live shows them (ShowDayTabs holds the hidden state).
    const QStringList log = eventLog();
    EXPECT_TRUE(log.contains("[Corvane 2 ] Next-To-Play not set - Emergency mode log wrap off."));
    EXPECT_TRUE(log.contains("[Corvane 2 ] Unable to play next log element: NextToPlay has not been "
                             "initialized. [pPlayNextElement]"));
}

TEST_F(OnAir, AnOpenAvailIsWhereAnEmergencyWrapLands) {
    QByteArray today = infoLine();
    today += noteLine("0600", "Top");
    today += cartLine("0600", "01", "****", "OPEN AVAIL");
    today += cartLine("0600", "02", "1001", "ONE");
    today += cartLine("0600", "03", "1002", "TWO");
    start(omEmergency, "", "[AudioPrefs]\r\nWrapLog=True\r\n", today);
    EXPECT_EQ(session().NextToPlay, 3); // the open avail is not played ...
    form->pSetNextToPlayAfter(4);
    EXPECT_EQ(session().NextToPlay, 2); // ... but the wrap lands on it
    form->D1PlayBtnClick();
    settle();
    EXPECT_TRUE(plays().isEmpty());
}

TEST_F(OnAir, NextToPlayFollowsMovedElements) {
    start(omLive);
    EXPECT_EQ(session().NextToPlay, 2);
    formats::TRiboLogArray& log = *logs().arrays().today();
    auto move = [&](int from, int to) {
        const formats::TRiboLogRec r = log[size_t(from)];
        log.erase(log.begin() + from);
        log.insert(log.begin() + to, r);
        form->pUpdateNextPointer(from, to, session().NextToPlay);
    };
    auto cartAt = [&](int index) { return log[size_t(index)].bodyField(4, 7); };
    // The element at Next-To-Play moved further down: the playable element now at its row is next.
    move(2, 5);
    EXPECT_EQ(session().NextToPlay, 2);
    EXPECT_EQ(cartAt(2), "1002");
    // An element from below Next-To-Play to above it: the same element stays next.
    move(8, 1);
    EXPECT_EQ(session().NextToPlay, 3);
    EXPECT_EQ(cartAt(3), "1002");
    // Both after it: nothing.
    move(6, 7);
    EXPECT_EQ(session().NextToPlay, 3);
    // An item dropped on the Next-To-Play row from below: it plays next.
    move(7, 3);
    EXPECT_EQ(session().NextToPlay, 3);
    EXPECT_EQ(cartAt(3), "1001");
}

TEST_F(OnAir, TomorrowsLogTakesOverWhenTodaysRunsOut) {
    QByteArray tomorrow = infoLine();
    tomorrow += noteLine("0000", "Tomorrow");
    tomorrow += loadDirectiveLine("0001");
    tomorrow += cartLine("0001", "01", "2001", "TOMORROW ONE");
    write(logFile(QStringLiteral("030624S1.LOG")), tomorrow);
    start(omAutomation);
    EXPECT_FALSE(session().L2Valid);
    // The first heartbeat loads tomorrow's log.
    form->pFileCheckEvent();
    EXPECT_TRUE(session().L2Valid);
    EXPECT_EQ(session().LogTrack().L2LogDate, kDay + 1);
    EXPECT_EQ(form->StatusPanels()->text(5), "Tomorrow's log loaded/updated");
    EXPECT_EQ(logs().logLabel(TLogDay::Tomorrow), "Tomorrow Log: Wednesday Mar 06, 2024 for Station One");
    const platform::TDateTime tomorrowStamp = session().LogTrack().L2FileDate;
    // The last cart of today's log starts: tomorrow's log is today's now.
    session().NextToPlay = 8;
    form->D1PlayBtnClick();
    ASSERT_TRUE(playsAre({"5P10040"}));
    EXPECT_EQ(logs().arrays().count(TLogDay::Today), 4);
    EXPECT_EQ(logs().arrays().today()->at(3).bodyField(4, 7), "2001");
    EXPECT_EQ(session().NextToPlay, 3);
    EXPECT_TRUE(session().DirectivePassed);
    EXPECT_EQ(session().LogTrack().L1LogDate, kDay + 1);
    EXPECT_EQ(session().LogTrack().L1FileName, logFile(QStringLiteral("030624S1.LOG")));
    EXPECT_EQ(session().LogTrack().L1FileDate, tomorrowStamp);
    EXPECT_EQ(session().LogTrack().L1NextRecID, 600004);
    EXPECT_FALSE(logs().arrays().tomorrow());
    EXPECT_FALSE(session().L2Valid);
    EXPECT_EQ(session().LogTrack().L2LogDate, kDay + 2);
    EXPECT_EQ(session().LogTrack().L2FileName, logFile(QStringLiteral("030724S1.LOG")));
    EXPECT_FALSE(logs().gridModel(TLogDay::Tomorrow).gridEnabled());
    EXPECT_EQ(form->StatusPanels()->text(5), "Tomorrow's log missing");
    EXPECT_EQ(logs().logLabel(TLogDay::Today), "Current Log: Wednesday Mar 06, 2024 for Station One");
    // The day has not changed by the clock: the next heartbeat looks for the day after.
    form->pFileCheckEvent();
    EXPECT_TRUE(eventLog().contains("[Corvane 2 ] Secondary log " + logFile("030724S1.LOG") +
                                    " missing. [Log Date: 03/07/2024]"));
}

// A tomorrow's log of one record cannot take over: both logs stay, today's plays again.
TEST_F(OnAir, ACorruptTomorrowsLogLeavesBothLogs) {
    write(logFile(QStringLiteral("030624S1.LOG")), infoLine());
    start(omAutomation);
    form->pFileCheckEvent();
    ASSERT_TRUE(logs().arrays().tomorrow());
    EXPECT_EQ(logs().arrays().count(TLogDay::Tomorrow), 1);
    const TLogTrackObj before = session().LogTrack();
    session().NextToPlay = 8;
    form->D1PlayBtnClick();
    ASSERT_TRUE(playsAre({"5P10040"}));
    EXPECT_EQ(logs().arrays().count(TLogDay::Today), 10);
    EXPECT_EQ(logs().arrays().count(TLogDay::Tomorrow), 1);
    EXPECT_EQ(session().NextToPlay, 2);
    EXPECT_EQ(session().LogTrack().L1FileName, before.L1FileName);
    EXPECT_EQ(session().LogTrack().L1LogDate, before.L1LogDate);
    EXPECT_EQ(session().LogTrack().L2FileName, before.L2FileName);
    EXPECT_TRUE(session().L2Valid);
    EXPECT_TRUE(eventLog().contains(
        "[pTransition_SecToPrimary_Log] Unable to copy secondary log to primary log: it holds 1 record(s)."));
}

// A log that plays nothing at all wraps once and stops, rather than switch without end.
TEST_F(OnAir, ALogWithNothingToPlayStopsAtItsEnd) {
    QByteArray today = infoLine();
    today += noteLine("0600", "Only notes");
    today += noteLine("0601", "And more notes");
    start(omAutomation, kPlayOnStart, "", today);
    session().NextToPlay = 0;
    form->pSetNextToPlayAfter(0);
    EXPECT_LE(session().NextToPlay, 0);
    EXPECT_TRUE(plays().isEmpty());
}

TEST_F(OnAir, TheEmergencyLogStandsInForAMissingDayLog) {
    write(logFile(QStringLiteral("eml_S1.LOG")), onAirLog());
    start(omEmergency, "", "", QByteArray());
    EXPECT_TRUE(session().L1Valid);
    EXPECT_EQ(session().LogTrack().L1FileName, logFile(QStringLiteral("eml_S1.LOG")));
    EXPECT_EQ(logs().logLabel(TLogDay::Today),
              "Emergency Log: " + logFile(QStringLiteral("eml_S1.LOG")) + " for Station One");
    EXPECT_EQ(session().NextToPlay, 2);
    // Saved again from the Today tab: the same file.
    form->pSaveAsEmergencyLog();
    // The heartbeat of an emergency log names tomorrow from today.
    form->mnuLiveClick();
    session().LogTrack().L2LogDate = kDay + 5;
    form->pFileCheckEvent();
    EXPECT_EQ(session().LogTrack().L2LogDate, kDay + 1);
    const QStringList log = eventLog();
    EXPECT_TRUE(
        log.contains("[fLoadPrimaryLog] Primary log: " + logFile("030524S1.LOG") + " does not exist"));
    EXPECT_TRUE(log.contains("[fLoadPrimaryLog] Emergency log found: " + logFile("eml_S1.LOG")));
    EXPECT_TRUE(log.contains("[Corvane 2 ] Startup - Emergency log loaded: " + logFile("eml_S1.LOG")));
    EXPECT_TRUE(log.contains("[Corvane 2 ] Emergency log " + logFile("eml_S1.LOG") + " saved."));
}

TEST_F(OnAir, NoLogAndNoEmergencyLog) {
    start(omAutomation, kPlayOnStart, "", QByteArray());
    EXPECT_FALSE(session().L1Valid);
    EXPECT_LE(session().NextToPlay, 0);
    EXPECT_FALSE(deck().playButton()->isEnabled());
    EXPECT_TRUE(plays().isEmpty());
    EXPECT_EQ(logs().logLabel(TLogDay::Today),
              "** Today's log and an emergency log cannot be found for Station One **");
    form->pSaveAsEmergencyLog();
    EXPECT_GE(dialogs.askedFor("Unable to save as emergency log - invalid log array pointer"), 0);
    const QStringList log = eventLog();
    EXPECT_TRUE(log.contains("[fLoadPrimaryLog] Emergency not log found: " + logFile("eml_S1.LOG")));
    EXPECT_TRUE(log.contains("[Corvane 2 ] Unable to load primary log " + logFile("030524S1.LOG")));
}

// Once the close has begun, an end of message starts nothing.
TEST_F(OnAir, TheClosingWindowStartsNoPlay) {
    start(omAutomation, kPlayOnStart);
    started("1001");
    // The end of message arrives while the close waits with the busy window.
    QTimer::singleShot(600, [&] { peer.send("6EB1001 0\r\n"); });
    form->mnuExitClick();
    QCoreApplication::processEvents();
    EXPECT_TRUE(form->Closing());
    settle(300);
    EXPECT_EQ(plays(), QStringList{"5P10010"});
    EXPECT_TRUE(eventLog().contains(
        "[Corvane 2 ] Next log element not played: the program is closing. [pPlayNextElement]"));
}

TEST_F(OnAir, TheLinksNoticesAndErrors) {
    start(omLive);
    peer.send("5SServer going down\r\n5ZNo room\r\n5Llocked\r\n3chat between clients\r\n7odd\r\n5Qodd\r\n");
    settle();
    auto err = std::make_unique<TWM_SERIALDATAERR>();
    err->Code = errTextLink;
    err->Text = QStringLiteral("socket trouble");
    platform::postMessage(form.get(), platform::msg::WM_SERIALDATAERR, std::move(err));
    TWM_SERIALDATAPKT serial;
    serial.Kind = '?';
    serial.Text = QStringLiteral("from a serial host");
    form->OnWMSerialDataPkt(serial);
    settle();
    EXPECT_EQ(dialogs.askedFor("Host server reports error:\r\nServer going down"), 10000);
    EXPECT_EQ(dialogs.askedFor("Host server connection rejected:\r\nNo room"), 10000);
    const QStringList log = eventLog();
    for (const char* line :
         {"[Corvane 2 ] Host Server Error: Server going down [OnWMSerialDataPkt]",
          "[Corvane 2 ] Connection Rejected: No room [OnWMSerialDataPkt]",
          "[OnWMSerialDataPkt] Received unknown IP message Code: \"7\" Data: 7odd",
          "[OnWMSerialDataPkt] Received unknown IP Cmd Type: \"Q\" Data: 5Qodd",
          "[Corvane 2 ] Text IP Data Error: socket trouble [OnWMSerialDataErr]",
          "[OnWMSerialDataPkt] Received unknown message Type: \"?\" Data: from a serial host"})
        EXPECT_TRUE(log.contains(QLatin1String(line))) << line;
    EXPECT_FALSE(log.join('\n').contains("locked"));
    EXPECT_FALSE(log.join('\n').contains("chat between clients"));
}

TEST_F(OnAir, StopAllPlayHaltsEveryCartOfTheChannel) {
    start(omAutomation, kPlayOnStart);
    started("1001");
    endOfMessage("1001");
    ASSERT_TRUE(playsAre({"5P10010", "5P10020"}));
    form->pStopAllPlay(0);
    ASSERT_TRUE(playsAre({"5P10010", "5P10020", "5H0", "5H0"}));
    EXPECT_EQ(session().Channels[0].StopState, ssRelayStop);
    EXPECT_EQ(session().Channels[0].StopCount, 2);
    form->pStopAllPlay(1);
    settle();
    EXPECT_EQ(plays().size(), 4);
    const QStringList log = eventLog();
    EXPECT_TRUE(log.contains("[pStopAllPlay] Channel 1 : H0 [Count: 2]"));
    EXPECT_TRUE(log.contains("[pStopAllPlay] StopAllPlay on Channel 2 ignored, nothing is playing."));
}
