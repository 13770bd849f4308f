// The session object: channel stop bookkeeping, voice, inventory nodes, directive setters and the
// session report, and the switcher information it owns.

#include "corvane/onair/CorvaneSessionObj.h"
#include "platform/datetime.h"

#include <gtest/gtest.h>

using namespace onair;

namespace {

// Returns the list by value so a test can index it, search it or take its last line. The sections
// argument is a set of rs flags joined with |, and the list starts empty, so the result holds the
// lines of this one call.
QStringList report(const TCorvaneSessionObj& s, int sections) {
    QStringList lines;
    s.pGetSessionReport(lines, sections);
    return lines;
}

// Finds one value by its label: the first line that starts with the label is taken and the label's
// length is cut off. With "L1 Log Date: " the line "L1 Log Date: 03/05/2024" gives "03/05/2024".
// The label has to include its trailing space, or the value would keep it.
QString lineStarting(const QStringList& lines, const QString& label) {
    for (const QString& l : lines)
        if (l.startsWith(label))
            return l.mid(label.size());
    // A marker instead of an empty string, because a label may be present with an empty value and
    // a failed comparison should tell the two apart.
    return QStringLiteral("<missing>");
}

} // namespace

TEST(Session, StartsWithTheDocumentedValues) {
    TCorvaneSessionObj s;
    EXPECT_EQ(s.OpMode, omNone);
    EXPECT_EQ(s.CurrentVoice, "00");
    EXPECT_EQ(s.HostName, "Unknown");
    EXPECT_EQ(s.LogStationNumber, 1);
    EXPECT_EQ(s.NextToPlay, -1);
    EXPECT_TRUE(s.StartingUp);
    // Both node sets begin full. The inventory test below depends on this when it shows that
    // writing one set leaves the other as it was.
    EXPECT_TRUE(s.CopiedInvNodes.all());
    EXPECT_TRUE(s.DisplayedInvNodes.all());
    for (const TChannelState& c : s.Channels) {
        EXPECT_EQ(c.LastPlaySource, psNON);
        EXPECT_EQ(c.StopState, ssNormal);
        EXPECT_EQ(c.StopCount, 0);
    }
    // The starting value is -1 because 0 could be taken for a real first position in a zero-based
    // list.
    EXPECT_EQ(s.LogTrack().L1NextRecID, -1);
    EXPECT_EQ(s.LogTrack().L2NextRecID, -1);
    EXPECT_EQ(s.DirectiveTrack().ActiveIndex(), -1);
    EXPECT_EQ(s.DirectiveTrack().NextIndex(), -1);
    EXPECT_EQ(s.SwitcherInfo().SwitcherType, swtUnknown);
}

TEST(Session, StopStateReturnsToNormalOnlyWhenEveryHaltedCartEnded) {
    TCorvaneSessionObj s;
    // The same state set twice counts twice: each call adds one to StopCount, which reaches 2,
    // while StopState simply stays at ssStopButton.
    s.pSetStopState(1, ssStopButton);
    s.pSetStopState(1, ssStopButton);
    EXPECT_EQ(s.Channels[1].StopState, ssStopButton);
    EXPECT_EQ(s.Channels[1].StopCount, 2);
    // Naming the carts leaves the count alone. It is still 2 after both calls, which is why the
    // first cart to end brings it to 1.
    s.pAddStopCart(1, QStringLiteral("ABCD"));
    s.pAddStopCart(1, QStringLiteral("EFGH"));
    // The ending cart is matched on its first four characters without regard to case, so "abcd-02"
    // removes "ABCD". One halted cart remains, so the channel must keep its stop state.
    s.pStopCartDone(1, QStringLiteral("abcd-02"));
    EXPECT_EQ(s.Channels[1].StopState, ssStopButton);
    EXPECT_EQ(s.Channels[1].StopCount, 1);
    EXPECT_EQ(s.Channels[1].StopCarts, QStringList{"EFGH"});
    // This takes the count from 1 to 0, and reaching 0 is what puts the channel back to ssNormal.
    s.pStopCartDone(1, QStringLiteral("EFGH"));
    EXPECT_EQ(s.Channels[1].StopState, ssNormal);
    EXPECT_EQ(s.Channels[1].StopCount, 0);
    EXPECT_TRUE(s.Channels[1].StopCarts.isEmpty());
    // Never below zero.
    s.pStopCartDone(1, QStringLiteral("XXXX"));
    EXPECT_EQ(s.Channels[1].StopCount, 0);
}

TEST(Session, NormalResetsTheChannel) {
    TCorvaneSessionObj s;
    s.pSetStopState(0, ssRelayStop);
    // Gives the reset a state, a count and a cart to clear together: setting ssNormal empties the
    // whole channel record and does not step the count down by one.
    s.pIncStopCount(0);
    s.pAddStopCart(0, QStringLiteral("1234"));
    s.pSetStopState(0, ssNormal);
    EXPECT_EQ(s.Channels[0].StopState, ssNormal);
    EXPECT_EQ(s.Channels[0].StopCount, 0);
    EXPECT_TRUE(s.Channels[0].StopCarts.isEmpty());
}

TEST(Session, StopCartsMatchTheFirstFourCharactersWithoutCase) {
    TCorvaneSessionObj s;
    // The two spellings are stored as separate entries with their case kept. Adding does not look
    // for duplicates, even though a lookup treats both as equal.
    s.pAddStopCart(2, QStringLiteral("ABCD"));
    s.pAddStopCart(2, QStringLiteral("abcd"));
    // With false as the last argument the call only asks, so both entries are still there
    // afterwards.
    EXPECT_TRUE(s.fIsStopCart(2, QStringLiteral("abcd-02"), false));
    EXPECT_EQ(s.Channels[2].StopCarts.size(), 2);
    // With true a match is also taken out of the list, one entry per call and the earliest first:
    // "ABCDEF" is compared as "ABCD", that entry goes, and "abcd" stays.
    EXPECT_TRUE(s.fIsStopCart(2, QStringLiteral("ABCDEF"), true));
    EXPECT_EQ(s.Channels[2].StopCarts, QStringList{"abcd"});
    EXPECT_FALSE(s.fIsStopCart(2, QStringLiteral("ABCE"), true));
    // Each channel has its own list, so the "abcd" still held by channel 2 is not found through
    // channel 1.
    EXPECT_FALSE(s.fIsStopCart(1, QStringLiteral("abcd"), true));
}

TEST(Session, ChannelsOutsideTheThreeAreIgnored) {
    TCorvaneSessionObj s;
    // Valid channels are 0 to 2. The values are the nearest one on each side and one far outside;
    // without a range check these calls would index beyond the channel array.
    for (int ch : {-1, 3, 99}) {
        s.pSetStopState(ch, ssStopButton);
        s.pIncStopCount(ch);
        s.pAddStopCart(ch, QStringLiteral("1234"));
        s.pSetAuxReached(ch, true);
        s.pSetLastPlaySource(ch, psBTN);
        s.pStopCartDone(ch, QStringLiteral("1234"));
        EXPECT_FALSE(s.fIsStopCart(ch, QStringLiteral("1234"), false));
    }
    // The real channels are looked at after all the calls, so an index that was clamped or wrapped
    // onto one of them would show up as a change.
    for (const TChannelState& c : s.Channels) {
        EXPECT_EQ(c.StopState, ssNormal);
        EXPECT_EQ(c.StopCount, 0);
        EXPECT_FALSE(c.AuxReached);
        EXPECT_EQ(c.LastPlaySource, psNON);
        EXPECT_TRUE(c.StopCarts.isEmpty());
    }
}

// The text is upper-cased, cut to two characters and filled up with zeros on the right: "a"
// becomes "A0", "b12" becomes "B1" and an empty text becomes "00".
TEST(Session, VoiceIsTwoUpperCaseCharacters) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"a", "A0"}, {"b12", "B1"}, {"", "00"}, {"05", "05"}, {"xy", "XY"}};
    for (const auto& c : cases) {
        TCorvaneSessionObj s;
        s.pSetVoice(QString::fromLatin1(c.in));
        EXPECT_EQ(s.CurrentVoice, QString::fromLatin1(c.out)) << c.in;
    }
}

TEST(Session, InventoryNodesFromACommaList) {
    TCorvaneSessionObj s;
    // The second argument picks the set: 0 is DisplayedInvNodes, 1 is CopiedInvNodes. Nodes run
    // from 0 to 63, so 70 is dropped, but as a whole number it does not make the call fail.
    ASSERT_TRUE(s.pSetInvNodes(QStringLiteral("1,2,70"), 0));
    EXPECT_EQ(TCorvaneSessionObj::fInvNodesText(s.DisplayedInvNodes), "1,2");
    EXPECT_TRUE(s.CopiedInvNodes.all());
    EXPECT_EQ(lineStarting(report(s, rsGeneral), "Displayed Inventory Nodes: "), "[ 1 2 ]");

    // A space separates items just as a comma does, so "0 1" gives two nodes. The -3 is dropped as
    // out of range, and the text comes back in ascending order whatever the order of the input.
    ASSERT_TRUE(s.pSetInvNodes(QStringLiteral("5, 0 1,-3"), 1));
    EXPECT_EQ(TCorvaneSessionObj::fInvNodesText(s.CopiedInvNodes), "0,1,5");

    // An item that is not a whole number changes neither set.
    QString error;
    // The list is accepted or refused as a whole. The 3 before the bad item is valid, yet it must
    // not reach the set.
    EXPECT_FALSE(s.pSetInvNodes(QStringLiteral("3,x,4"), 0, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(TCorvaneSessionObj::fInvNodesText(s.DisplayedInvNodes), "1,2");
    EXPECT_EQ(TCorvaneSessionObj::fInvNodesText(s.CopiedInvNodes), "0,1,5");

    QStringList all;
    for (int i = 0; i < 64; ++i)
        all << QString::number(i);
    // With all 64 nodes set, the report replaces the long list with one fixed text.
    ASSERT_TRUE(s.pSetInvNodes(all.join(','), 0));
    EXPECT_EQ(lineStarting(report(s, rsGeneral), "Displayed Inventory Nodes: "), "[ 0..63 ] (all nodes)");

    // An empty list is valid input: the call succeeds and clears the set, where a bad item would
    // have left it unchanged.
    ASSERT_TRUE(s.pSetInvNodes(QString(), 0));
    EXPECT_EQ(TCorvaneSessionObj::fInvNodesText(s.DisplayedInvNodes), "");
    EXPECT_EQ(lineStarting(report(s, rsGeneral), "Displayed Inventory Nodes: "), "[ ]");
}

TEST(Session, DirectiveSettersMarkOnlyRealChanges) {
    TDirectiveTrackObj d;
    const double day = platform::EncodeDate(2024, 3, 5);
    // These are the values a new object already holds, so writing them must not raise the changed
    // flag.
    d.SetActiveIndex(-1);
    d.SetActiveLength(0);
    d.SetActiveLogDate(0);
    d.SetActiveTime(0);
    EXPECT_FALSE(d.ActiveChanged());

    d.SetActiveLogDate(day + 0.25);
    EXPECT_TRUE(d.ActiveChanged());
    // A changed flag stays up until it is cleared here, so each step has to clear it before the
    // next setter can prove anything.
    d.pClearDirectiveFlags();
    d.SetActiveLogDate(day + 0.75); // the same day
    EXPECT_FALSE(d.ActiveChanged());

    // The active and the next directive have separate flags, and setting one side must leave the
    // other down.
    d.SetNextTime(day + 0.5);
    EXPECT_TRUE(d.NextChanged());
    EXPECT_FALSE(d.ActiveChanged());
    d.pClearDirectiveFlags();
    d.SetNextTime(day + 0.5 + 0.3 / 86400); // 0.3 s: the same after rounding to 1e-5 of a day
    EXPECT_FALSE(d.NextChanged());
    // Two seconds are about 0.000023 of a day, more than the rounding step of 0.00001, so this
    // counts as a change.
    d.SetNextTime(day + 0.5 + 2.0 / 86400);
    EXPECT_TRUE(d.NextChanged());
    d.pClearDirectiveFlags();
    d.SetNextIndex(4);
    EXPECT_TRUE(d.NextChanged());
    EXPECT_EQ(d.NextIndex(), 4);
}

TEST(Session, ReportHoldsTheAskedSectionsInOrder) {
    TCorvaneSessionObj s;
    const QStringList lines = report(s, rsChannels | rsDirectives);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.first(), "*----- Channel Properties -----*");
    // One heading and 18 channel lines, six for each of three channels, then one heading and ten
    // directive lines. Channel 3 therefore starts at index 1 + 2 * 6 = 13 and the second heading
    // stands at index 19.
    EXPECT_EQ(lines.size(), 1 + 18 + 1 + 10);
    EXPECT_EQ(lines[19], "*----- Directive Properties -----*");
    EXPECT_FALSE(lines.contains("*----- General Properties -----*"));
    EXPECT_EQ(lines[1], "Ch 1 Last Play Source: NON");
    EXPECT_EQ(lines[13], "Ch 3 Last Play Source: NON");

    const QStringList all = report(s, rsAll);
    QStringList headings;
    for (const QString& l : all)
        if (l.startsWith("*-----"))
            headings << l;
    EXPECT_EQ(headings, (QStringList{"*----- General Properties -----*", "*----- Channel Properties -----*",
                                     "*----- Log Properties -----*", "*----- Directive Properties -----*",
                                     "*----- Remote Start Properties -----*",
                                     "*----- Host Audio Engine Properties -----*",
                                     "*----- Switcher Properties -----*"}));
    // With a switcher ID of 0 this single line ends the switcher section, in place of the details
    // of a device.
    EXPECT_EQ(all.last(), "No audio switcher assigned - swID = 0");
}

TEST(Session, ReportValuesAndFormats) {
    TCorvaneSessionObj s;
    s.OpMode = omAutomation;
    // The interval is stored as a fraction of a day. The report turns it back into milliseconds
    // and pads it to three digits, giving "050".
    s.RemoteStartDebounce = 50.0 / platform::MSecsPerDay;
    // An item that contains a space is put in quotes in the reported list, which keeps it apart
    // from its neighbours; "1234" needs none.
    s.Channels[1].StopCarts = QStringList{"1234", "AB CD"};
    s.Channels[1].StopState = ssStreamErrorStop;
    s.Channels[1].LastPlaySource = psQQQ;
    s.Channels[1].AuxReached = true;
    s.LogTrack().L1LogDate = platform::EncodeDate(2024, 3, 5);
    // Date and time add up to one number, whole days plus a fraction. The file date is reported
    // with its time, the log date above without one.
    s.LogTrack().L1FileDate = platform::EncodeDate(2024, 3, 4) + platform::EncodeTime(13, 5, 9, 0);
    s.DirectiveTrack().SetActiveLength(platform::EncodeTime(0, 3, 30, 0));
    s.ConnectString = QStringLiteral("127.0.0.1:5391");
    const QStringList all = report(s, rsAll);
    EXPECT_EQ(lineStarting(all, "Operating Mode: "), "Automation Mode");
    EXPECT_EQ(lineStarting(all, "Remote Start Debounce Interval: "), "050 milliseconds");
    EXPECT_EQ(lineStarting(all, "Ch 2 Stop Cart List: "), "1234,\"AB CD\"");
    EXPECT_EQ(lineStarting(all, "Ch 2 Stop State: "), "Stream Error Stop");
    EXPECT_EQ(lineStarting(all, "Ch 2 Last Play Source: "), "QQQ");
    EXPECT_EQ(lineStarting(all, "Ch 2 Aux On: "), "Yes");
    EXPECT_EQ(lineStarting(all, "L1 Log Date: "), "03/05/2024");
    EXPECT_EQ(lineStarting(all, "L1 Log File Date: "), "03/04/2024 13:05:09");
    EXPECT_EQ(lineStarting(all, "Active Directive Length: "), "00:03:30");
    EXPECT_EQ(lineStarting(all, "Connect String: "), "127.0.0.1:5391");
    EXPECT_EQ(lineStarting(all, "[Auto-Seque] Auto-Enabled in Automation Mode: "), "No");
}

TEST(Session, NameTables) {
    EXPECT_EQ(ModeShortName(0), "Emergency");
    EXPECT_EQ(ModeShortName(3), "Satellite");
    EXPECT_EQ(ModeShortName(4), "None");
    EXPECT_EQ(ModeLongName(1), "Live Mode");
    EXPECT_EQ(PlaySourceName(4), "RLY");
    // A number outside the table falls back to the "none" name and is not used as an index.
    EXPECT_EQ(PlaySourceName(77), "NON");
    EXPECT_EQ(StopStateName(2), "Relay Stop");
}

TEST(SwitcherInfo, ResetAndReport) {
    TCorvaneSessionObj s;
    // Held as a reference on purpose: pResetSwitcherInfo clears the object in place, so the later
    // checks through sw see the reset values.
    TpvSwitcherInfo& sw = s.SwitcherInfo();
    sw.SwitcherID = 3;
    sw.SwitcherName = QStringLiteral("Studio A");
    sw.ComPort = 2;
    sw.SwitcherType = 6; // SS4.2: 16 relay inputs
    sw.LastUpdate = platform::EncodeDate(2023, 11, 2) + platform::EncodeTime(8, 30, 0, 0);
    sw.RelayList = {{QStringLiteral("Relay 1 [Top of hour : 12]"), 12},
                    {QStringLiteral("Relay 2 [Unassigned]"), 0}};
    // The lockout is a fraction of a day, so 7 / 86400 is reported as 7 seconds. Index 1 is
    // printed as relay 02 because the report counts from one.
    sw.ClosureStatus[1].LockOut = 7.0 / 86400;
    const QStringList lines = report(s, rsSwitcher);
    EXPECT_EQ(lines[1], "Switcher Name: Studio A");
    EXPECT_EQ(lines[2], "Switcher COM Port: 2");
    EXPECT_EQ(lines[3], "Switcher ID: 3");
    EXPECT_EQ(lines[4], "Switcher Type: Broadcast Tools SS4.2");
    EXPECT_EQ(lines[5], "Last Update: 11/02/2023 08:30:00");
    EXPECT_TRUE(lines.contains("TTL Inputs: 16"));
    EXPECT_TRUE(lines.contains("Supports Audio Fade: No"));
    EXPECT_TRUE(lines.contains("Input Relay 01: Relay 1 [Top of hour : 12]"));
    EXPECT_TRUE(lines.contains("Relay 02 LockOut: 7 seconds"));
    // The number of lockout lines follows the input count of the switcher type: 16 inputs give a
    // line for relay 16 and none for relay 17.
    EXPECT_TRUE(lines.contains("Relay 16 LockOut: 0 seconds"));
    EXPECT_FALSE(lines.contains("Relay 17 LockOut: 0 seconds"));

    s.pResetSwitcherInfo();
    EXPECT_EQ(sw.SwitcherID, 0);
    EXPECT_EQ(sw.ComPort, 0);
    EXPECT_TRUE(sw.SwitcherName.isEmpty());
    EXPECT_EQ(sw.SwitcherType, swtUnknown);
    EXPECT_TRUE(sw.RelayList.isEmpty());
    EXPECT_EQ(sw.ClosureStatus[1].LockOut, 0);
    EXPECT_EQ(report(s, rsSwitcher).last(), "No audio switcher assigned - swID = 0");
}
