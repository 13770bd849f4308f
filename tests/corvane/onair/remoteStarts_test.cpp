// Remote starts: the poller's debounce and latch through a fed input on the monotonic tick, its
// set-up from [RemoteStart] with its lines, and the main window's handling of each input and of
// the keyboard starts against a peer in the engine's place.

#include "corvane/onair/remoteStarts.h"
#include "onAirWindowTest.h"

#include <QKeyEvent>
#include <QTest>

using namespace onair;
using namespace onairtest;
using platform::FedRemoteStartInput;
using platform::RemoteStartError;

namespace {

// A poller with its input, clock and callbacks under the test's control. The member order matters:
// the clock is in place before the poller is built and outlives it. The callbacks capture this, so
// a rig must stay where it was made.
struct PollerRig {
    // The tick starts 256 below the end of its 32-bit range, so it passes through 0 after 256 ms.
    // Cases that run longer thus check that the interval is computed correctly across the wrap.
    platform::ManualClock clock{1000.0, 0xFFFFFF00u}; // the tick wraps during the tests
    platform::ScopedClock scoped{clock};
    TRemoteStarts poller;
    // Not owned: the poller owns the input once it is set. The pointer is valid for as long as the
    // poller keeps that input.
    FedRemoteStartInput* input = nullptr;
    QStringList lines;
    std::vector<TRemoteInput> presses;

    explicit PollerRig(int buttons = 4) {
        auto fed = std::make_unique<FedRemoteStartInput>();
        fed->caps.buttons = buttons;
        fed->caps.vendorId = 0x045e;
        // Taken before the move, as fed is empty afterwards. The vendor id 0x045e is 1118 in
        // decimal, the number the availability line prints as Mid.
        input = fed.get();
        poller.setInput(std::move(fed));
        poller.logLine = [this](const QString& t) { lines << t; };
        poller.onPress = [this](TRemoteInput i) { presses.push_back(i); };
    }
    void setUp(TRemoteStartSettings s, bool* suppressOut = nullptr, int* debounceOut = nullptr) {
        // The start values show what the set-up leaves alone: a debounce of -1 that comes back
        // unchanged means that none was given. Callers that don't need the results leave the
        // pointers null.
        bool suppress = false;
        int debounce = -1;
        poller.pSetUpRemoteStarts(s, suppress, debounce);
        if (suppressOut)
            *suppressOut = suppress;
        if (debounceOut)
            *debounceOut = debounce;
    }
};

TRemoteStartSettings enabled(int debounce = 500, int interval = 100, bool suppress = false) {
    TRemoteStartSettings s;
    s.Enabled = true;
    s.RSDebounce = debounce;
    s.RSInterval = interval;
    s.SuppressRemoteStart = suppress;
    return s;
}

} // namespace

// Each step moves the clock, sets the closures, polls, and says how many presses of channel 1
// were taken so far.
TEST(RemoteStartPoller, DebounceAndLatch) {
    // The time is counted from the previous step, while taken is the total since the start of the
    // case. A press that is taken too often or too late therefore shows at the exact step.
    struct Step {
        int advanceMs;
        std::uint32_t buttons;
        int taken;
    };
    struct Case {
        const char* what;
        int debounce;
        std::vector<Step> steps;
    };
    // The third case polls at 0, 100, 200, 400, 501 and 1501 ms. The closure at 200 is within 500
    // ms of the taken press, so it is refused without being latched; still held at 501, it is
    // taken, as 501 is later than 500. By 1501 it is latched and does not count again. The fourth
    // case pins the limit itself, with 500 refused and 501 taken.
    const Case cases[] = {
        {"a closure held for 2 s is one start",
         500,
         {{0, 1, 1}, {100, 1, 1}, {400, 1, 1}, {500, 1, 1}, {1000, 1, 1}, {0, 0, 1}}},
        {"pressed again 300 ms after the taken press: ignored; at 600 ms: taken",
         500,
         {{0, 1, 1}, {100, 0, 1}, {200, 1, 1}, {100, 0, 1}, {200, 0, 1}, {100, 1, 2}}},
        {"a press within the interval is not latched: held on, it is taken once the interval passed",
         500,
         {{0, 1, 1}, {100, 0, 1}, {100, 1, 1}, {200, 1, 1}, {101, 1, 2}, {1000, 1, 2}}},
        {"exactly at the interval is too early (later than, not equal)",
         500,
         {{0, 1, 1}, {10, 0, 1}, {490, 1, 1}, {1, 1, 2}}},
        {"no debounce: every new closure is taken",
         0,
         {{0, 1, 1}, {1, 0, 1}, {1, 1, 2}, {1, 0, 2}, {1, 1, 3}}},
        {"released between polls is never seen", 500, {{0, 0, 0}, {1000, 0, 0}}},
    };
    for (const Case& c : cases) {
        // A new rig for each case, so neither a latch nor the time of a last press carries over.
        PollerRig rig;
        rig.setUp(enabled(c.debounce));
        int i = 0;
        for (const Step& s : c.steps) {
            rig.clock.advanceMs(s.advanceMs);
            rig.input->buttons = s.buttons;
            rig.poller.pPollRemoteStarts();
            EXPECT_EQ(int(rig.presses.size()), s.taken) << c.what << ", step " << i;
            ++i;
        }
    }
}

TEST(RemoteStartPoller, InputsAreSeparateAndInOrder) {
    PollerRig rig;
    rig.setUp(enabled());
    rig.input->buttons = 0xF;
    rig.poller.pPollRemoteStarts();
    // 0xF sets bits 0 to 3, which map to channels 1 to 3 and the emergency input. One poll reports
    // them from the lowest bit up.
    EXPECT_EQ(rig.presses, (std::vector<TRemoteInput>{riChannel1, riChannel2, riChannel3, riEmergency}));
    // Channel 2 released and closed again within its interval stays ignored; channel 3's own
    // interval is its own.
    rig.clock.advanceMs(100);
    rig.input->buttons = 0x0;
    rig.poller.pPollRemoteStarts();
    rig.clock.advanceMs(450);
    // 0x6 is bits 1 and 2, channels 2 and 3. The poll at 100 ms saw them open, which cleared their
    // latches, so they add two presses to the first four.
    rig.input->buttons = 0x6;
    rig.poller.pPollRemoteStarts();
    EXPECT_EQ(rig.presses.size(), 6u); // 550 ms after the first presses: both taken
    // Besides bit 4 this keeps channels 2 and 3 closed. They are still latched from the last poll,
    // so even 600 ms later the total stays at 6.
    rig.input->buttons = 0x16;         // bit 4 is no input
    rig.clock.advanceMs(600);
    rig.poller.pPollRemoteStarts();
    EXPECT_EQ(rig.presses.size(), 6u);
}

// The wall clock set back an hour (or forward) does not touch the interval: it runs on the tick.
TEST(RemoteStartPoller, TheWallClockSetBackDoesNotBlockStarts) {
    PollerRig rig;
    rig.setUp(enabled());
    rig.input->buttons = 1;
    rig.poller.pPollRemoteStarts();
    rig.input->buttons = 0;
    rig.clock.advanceMs(600);
    // The clock counts in days, so 1.0 / 24 is one hour. An interval measured on it would now be
    // negative and refuse the next press, while the tick has moved on by 600 ms.
    rig.clock.set(rig.clock.now() - 1.0 / 24);
    // This poll sees the input open and clears the latch. Without it the closure below would count
    // as the first one still being held.
    rig.poller.pPollRemoteStarts();
    rig.input->buttons = 1;
    rig.poller.pPollRemoteStarts();
    EXPECT_EQ(rig.presses.size(), 2u);
}

TEST(RemoteStartPoller, ReadFailuresLogOncePerPoll) {
    PollerRig rig;
    rig.setUp(enabled());
    // Drops the lines of the set-up, so the comparison below covers those of the polls alone.
    rig.lines.clear();
    rig.input->buttons = 1;
    rig.input->readError = int(RemoteStartError::Unplugged);
    rig.poller.pPollRemoteStarts();
    rig.poller.pPollRemoteStarts();
    // Two polls with an unplugged joystick give two lines; this kind of error adds none.
    rig.input->readError = int(RemoteStartError::Other);
    rig.poller.pPollRemoteStarts();
    EXPECT_EQ(rig.lines, QStringList({"Remote Start Error: Joystick is unplugged.",
                                      "Remote Start Error: Joystick is unplugged."}));
    EXPECT_TRUE(rig.presses.empty());
    // The button was closed throughout the failed polls. Those must not have latched it, so the
    // first good poll takes it as a new press.
    rig.input->readError = int(RemoteStartError::None);
    rig.poller.pPollRemoteStarts();
    EXPECT_EQ(rig.presses.size(), 1u);
}

TEST(RemoteStartPoller, SetUpLinesAndTrigger) {
    struct Case {
        const char* what;
        int buttons;
        RemoteStartError openError;
        TRemoteStartSettings settings;
        QStringList lines;
        bool polling;
        int debounce; // given back to the session; -1 when not set
    };
    const QString on = "Remote start: Active deck remote start suppression enabled. [pSetUpRemoteStarts]";
    const QString off = "Remote start: Active deck remote start suppression disabled. [pSetUpRemoteStarts]";
    const QString avail = "Remote Start: Joystick available. Mid: 1118 Buttons: %1 [fChkJoystick]";
    const QString failed = "Remote start: Availability check failed. Check to be sure a joystick driver is "
                           "installed. [pSetUpRemoteStarts]";
    // Each row lists its lines completely and in order. The suppression line follows even when the
    // joystick check failed, whereas the debounce is handed back just when polling starts. Too few
    // buttons bring a warning and no refusal. A debounce outside the range is replaced by the
    // nearer end, 1500 by 999 and -5 by 0, and the line quotes both values.
    const Case cases[] = {
        {"a usable joystick",
         4,
         RemoteStartError::None,
         enabled(250, 80, true),
         {avail.arg(4), "Remote Starts enabled. Interval: 80 Handle: 1 [pSetUpRemoteStarts]", on},
         true,
         250},
        {"two buttons are too few for three channels but usable",
         2,
         RemoteStartError::None,
         enabled(),
         {avail.arg(2),
          "Remote Start: Not enough buttons available for 3 channels. Available Buttons: 2 [fChkJoystick]",
          "Remote Starts enabled. Interval: 100 Handle: 1 [pSetUpRemoteStarts]", off},
         true,
         500},
        {"no joystick",
         0,
         RemoteStartError::NoDriver,
         enabled(),
         {"Remote Start Error: No port driver installed. [fChkJoystick]", failed, off},
         false,
         -1},
        {"another failure has no line of its own",
         0,
         RemoteStartError::Other,
         enabled(),
         {failed, off},
         false,
         -1},
        {"a debounce of a second or more is clamped",
         4,
         RemoteStartError::None,
         enabled(1500),
         {avail.arg(4), "Remote start: RSDebounce 1500 is outside 0-999, 999 ms used. [pSetUpRemoteStarts]",
          "Remote Starts enabled. Interval: 100 Handle: 1 [pSetUpRemoteStarts]", off},
         true,
         999},
        {"a negative debounce is clamped to 0",
         4,
         RemoteStartError::None,
         enabled(-5),
         {avail.arg(4), "Remote start: RSDebounce -5 is outside 0-999, 0 ms used. [pSetUpRemoteStarts]",
          "Remote Starts enabled. Interval: 100 Handle: 1 [pSetUpRemoteStarts]", off},
         true,
         0},
        {"not enabled and never polled: nothing",
         4,
         RemoteStartError::None,
         TRemoteStartSettings{},
         {},
         false,
         -1},
    };
    for (const Case& c : cases) {
        PollerRig rig(c.buttons);
        // Set before the set-up, which is where the joystick is checked.
        rig.input->caps.error = c.openError;
        bool suppress = false;
        int debounce = -1;
        rig.setUp(c.settings, &suppress, &debounce);
        EXPECT_EQ(rig.lines, c.lines) << c.what;
        EXPECT_EQ(rig.poller.polling(), c.polling) << c.what;
        EXPECT_EQ(debounce, c.debounce) << c.what;
        EXPECT_EQ(suppress, c.settings.Enabled && c.settings.SuppressRemoteStart) << c.what;
    }
}

// A trigger keeps its period until remote starts go off; the debounce is taken at every set-up.
TEST(RemoteStartPoller, TheTriggerKeepsItsPeriodUntilDisabled) {
    PollerRig rig;
    rig.setUp(enabled(500, 100));
    rig.setUp(enabled(200, 40));
    // The second set-up found a trigger running, so its interval of 40 was passed over and handle
    // 1 stayed, but its debounce of 200 took effect.
    EXPECT_EQ(rig.poller.intervalMs(), 100);
    EXPECT_EQ(rig.poller.debounceMs(), 200);
    EXPECT_EQ(rig.poller.handle(), 1);
    rig.lines.clear();
    // Default settings are not enabled, so this stops the trigger, closes the input once and
    // resets the handle to -1. The following set-up then makes a new trigger, which takes the
    // interval of 40 and gets handle 2.
    rig.setUp(TRemoteStartSettings{});
    EXPECT_EQ(rig.lines, QStringList{"Remote starts disabled. Handle: 1 [pSetUpRemoteStarts]"});
    EXPECT_FALSE(rig.poller.polling());
    EXPECT_EQ(rig.poller.handle(), -1);
    EXPECT_EQ(rig.input->closes, 1);
    rig.setUp(enabled(500, 40));
    EXPECT_EQ(rig.poller.intervalMs(), 40);
    EXPECT_EQ(rig.poller.handle(), 2);
}

// ---- The main window's side.

namespace {

class RemoteStarts : public OnAirWindowTest {
protected:
    // Owned by the window's poller after startWith(); null before that.
    FedRemoteStartInput* input = nullptr;
    int emergencies = 0;

    // Starts the window, then gives it a fed joystick and sets remote starts up again, as the
    // preferences do.
    void startWith(int mode, bool suppress) {
        start(mode, "",
              "[RemoteStart]\r\nEnabled=True\r\nRSDebounce=500\r\nRSInterval=20\r\nSuppressRemoteStart=" +
                  QByteArray(suppress ? "True" : "False") + "\r\n");
        auto fed = std::make_unique<FedRemoteStartInput>();
        fed->caps.buttons = 4;
        input = fed.get();
        form->RemoteStarts()->setInput(std::move(fed));
        // Replaces the emergency action with a counter, so a test can tell that it was called and
        // how often.
        form->RemoteStarts()->emergencyAction = [this] { ++emergencies; };
        // The window's own start has already read the same settings, but without the fed joystick.
        // Running the set-up again makes the poller check and use the new input.
        form->pSetUpRemoteStarts();
    }
    // One closure of the inputs, taken by a poll, then released.
    void press(std::uint32_t bits) {
        // A full second is more than the debounce of 500 ms, so a press is not refused for
        // following the last one. The second poll, with the input open, clears the latch for the
        // next call.
        clock_.advanceMs(1000);
        input->buttons = bits;
        form->pPollRemoteStarts();
        input->buttons = 0;
        form->pPollRemoteStarts();
        settle();
    }
};

} // namespace

TEST_F(RemoteStarts, ChannelOneStartsTheLogOrTogglesAutoSegueInLive) {
    startWith(omLive, true);
    // The session holds the debounce as a fraction of a day, so 500 ms become 500 / 86400000.
    EXPECT_EQ(session().RemoteStartDebounce, 500.0 / platform::MSecsPerDay);
    EXPECT_TRUE(session().SuppressRemoteStart);
    EXPECT_TRUE(form->RemoteStarts()->polling());
    // Deck 1 idle: the start plays the next element even in Live mode.
    press(1);
    ASSERT_TRUE(playsAre({"5P10010"}));
    started("1001");
    // Read after the first start and before the second press, so the comparison below shows the
    // change made by that press alone.
    const bool autoBefore = form->fAutoSegueDown();
    // Deck 1 busy in Live mode with suppression: auto-segue is toggled instead.
    press(1);
    settle();
    // The list still holds the first play and nothing else: the suppressed press must not have
    // sent a second one.
    EXPECT_EQ(plays(), QStringList{"5P10010"});
    EXPECT_NE(form->fAutoSegueDown(), autoBefore);
    EXPECT_TRUE(appLogged(station, "Remote Start: Ch 1."));
    EXPECT_TRUE(appLogged(
        station, "Remote Start: Suppressed - Live mode & SuppressRemoteStart enabled, channel active."));
}

// The same presses and the same suppression setting as in the Live test, with just the mode
// changed. The second press now plays 1002 while deck 1 is busy, so suppression is tied to Live
// mode.
TEST_F(RemoteStarts, InAutomationABusyDeckOneStillStarts) {
    startWith(omAutomation, true);
    press(1);
    ASSERT_TRUE(playsAre({"5P10010"}));
    started("1001");
    press(1);
    EXPECT_TRUE(playsAre({"5P10010", "5P10020"}));
}

TEST_F(RemoteStarts, DecksTwoAndThreeHiddenOnQueueAndOnLog) {
    startWith(omAutomation, false);
    // Decks count from 0 and the inputs are bits, so deck(2) is deck 3 and its closure is 4. Being
    // hidden, it refuses the start. Channel 2 has bit value 2 and deck(1).
    deck(2).hide();
    press(4);
    deck(1).logButton()->setChecked(false); // the clipboard ("Que"), empty
    press(2);
    settle();
    EXPECT_TRUE(plays().isEmpty());
    // Deck 2 on the log: the next element on channel 1 and auto-segue up.
    deck(1).logButton()->setChecked(true);
    // Put down first, so that the check for it being up after the press can fail if the start
    // leaves it alone.
    form->AutoButton()->setChecked(true);
    press(2);
    EXPECT_TRUE(playsAre({"5P10011"}));
    EXPECT_FALSE(form->fAutoSegueDown());
    // Bit 3 is the emergency input, which runs the emergency action and belongs to no deck.
    press(8);
    EXPECT_EQ(emergencies, 1);
    EXPECT_TRUE(appLogged(station, "Remote Start: Deck 3 Disabled."));
    EXPECT_TRUE(appLogged(station, "Remote Start: Ch 2."));
    EXPECT_TRUE(appLogged(station, "Remote Start: Emergency"));
    EXPECT_TRUE(logged(station, "There are no items in the cart clipboard, play aborted."));
}

TEST_F(RemoteStarts, KeyboardStarts) {
    startWith(omLive, true);
    form->activateWindow();
    const bool autoBefore = form->fAutoSegueDown();
    QTest::keyClick(form.get(), Qt::Key_F10, Qt::ShiftModifier); // consumed, nothing else
    EXPECT_EQ(form->fAutoSegueDown(), autoBefore);
    QTest::keyClick(form.get(), Qt::Key_F10);
    EXPECT_NE(form->fAutoSegueDown(), autoBefore);
    // Shift does not get in the way here: Ctrl with 1 is a start with or without it, while Shift
    // with F10 above left auto-segue unchanged.
    QTest::keyClick(form.get(), Qt::Key_1, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(playsAre({"5P10010"}));
    started("1001");
    // Keyboard starts are not suppressed.
    QTest::keyClick(form.get(), Qt::Key_1, Qt::ControlModifier);
    // Live mode, suppression on and deck 1 busy is the very state in which a joystick press
    // toggles auto-segue. From the keyboard the next element is played instead.
    EXPECT_TRUE(playsAre({"5P10010", "5P10020"}));
    QTest::keyClick(form.get(), Qt::Key_1); // no Ctrl: not a start
    settle();
    EXPECT_EQ(plays().size(), 2);
    // Has to come after the last use of form, as the window is gone once the log has been read.
    const QStringList lines = eventLog(); // the window gone, every line is written
    EXPECT_EQ(lines.count("[Corvane 2 ] [F10] User toggled auto-segue."), 1);
    // The two starts with Ctrl are logged and the plain 1 is not. In the same way the single F10
    // line shows that Shift with F10 wrote none.
    EXPECT_EQ(lines.count("[Corvane 2 ] [Ctrl-1] Remote Start: Ch 1."), 2);
}
