// The main window's switcher link: what the switcher sends (status lines, relay closures with
// their lock-outs and the actions of the relay map, malformed packets), the audit records it
// writes, and the relay map read from a device row of a real embedded database.

#include "common/database/DMNexus.h"
#include "common/eventlog/pvLogThread.h"
#include "common/programFolder.h"
#include "corvane/automation/deviceMap.h"
#include "corvane/automation/embeddedNexus.h"
#include "corvane/onair/switcherLink.h"
#include "platform/clock.h"
#include "platform/dialogservice.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cmath>

using namespace onair;
using formats::TPendingAuditRec;

namespace {

// Feeds hand-made packets and device rows to TSwitcherLink and checks what comes out through its
// Host callbacks. A Recorder supplies that Host and stores the calls, so no serial port, action
// thread or status window takes part. pHandleSwitcherData works on a TpvSwitcherInfo whose relay
// list and lock-outs are either set by hand or, in the RelayMapTest cases, filled by pLoadRelayMap
// from a row just inserted into the embedded database. The table cases build a new recorder, link
// and info each time, while the lock-out test keeps one set, because its packets depend on what
// came before.
struct Recorder {
    QStringList logs;
    std::vector<TPendingAuditRec> audits;
    std::vector<int> started;
    std::vector<std::pair<int, QStringList>> rows;
    bool auditThread = true;
    std::map<int, QString> actions{{5, "Top of Hour"}, {6, "Sweeper"}};

    // The callbacks hold a pointer to this Recorder, so it must stay in place and outlive the
    // link. The tests declare the recorder before the link, which destroys the link first.
    TSwitcherLink::Host host() {
        TSwitcherLink::Host h;
        h.log = [this](const QString& l) { logs << l; };
        // Read at the time of the call, so a test can switch the audit thread off after the link
        // has been built.
        h.hasAudit = [this] { return auditThread; };
        h.audit = [this](const TPendingAuditRec& r) { audits.push_back(r); };
        // The name is written only on a hit. False stands for an action missing from the table, as
        // with 9, since the table has just 5 and 6.
        h.findAction = [this](int id, QString& name) {
            auto it = actions.find(id);
            if (it == actions.end())
                return false;
            name = it->second;
            return true;
        };
        // Only the ID is noted and no action runs, so the order of starts can be compared as a
        // plain list.
        h.createActionThread = [this](int id) { started.push_back(id); };
        h.showStatusRow = [this](int row, const QStringList& s) { rows.emplace_back(row, s); };
        return h;
    }
};

// Sets just the type and the relay list. The lock-outs keep their defaults, and a test that needs
// one writes it into ClosureStatus afterwards.
TpvSwitcherInfo switcher(int type, QList<TRelayListItem> relays) {
    TpvSwitcherInfo info;
    info.SwitcherType = std::uint8_t(type);
    info.RelayList = std::move(relays);
    return info;
}

// The record keeps the first character of the field apart from the rest, as a numeric code.
// Joining them lets a case state the field as one string: "1F1F800042" is the code '1' followed by
// the text "F1F800042".
QString channelField(const TPendingAuditRec& r) {
    return QChar(char(r.Rec.channelCode())) + r.Rec.channelText();
}

} // namespace

TEST(SwitcherLink, PacketsGiveTheirLinesAuditsActionsAndStatusRows) {
    struct Audit {
        // In the cases below, status 1 goes with a status line, 0 with a closure whose action was
        // started, and 4 with a closure that started nothing.
        int kind, status;
        const char* relay;
        const char* recNo;
        const char* channel;
    };
    struct Case {
        const char* name;
        int type;
        QList<TRelayListItem> relays;
        const char* packet;
        // The complete log in order, so an extra line fails the case as surely as a missing one.
        QStringList logs;
        std::vector<Audit> audits;
        std::vector<int> started;
        // The row expected at showStatusRow; 0 means that the callback must not be called at all.
        int statusRow;
    };
    // One relay for each outcome of a lookup: no action (0), an action the recorder knows (5) and
    // one it doesn't (9).
    const QList<TRelayListItem> map{
        {"Relay 01 [Unassigned]", 0}, {"Relay 02 [Top of Hour : 5]", 5}, {"Relay 03 [Gone : 9]", 9}};
    // The place of a 1 in a relay list gives the input: in "S0P,A,0,1,0" it is the second item, so
    // input 2 uses the second map entry and starts action 5. An input beyond the map's three
    // entries counts as unassigned. With two closures in one packet, both audits carry the channel
    // field of the first closed input, 1C040000E0. One bad item rejects the whole list:
    // "S0P,A,1,x" doesn't even report input 1 as received.
    const Case cases[] = {
        {"status line", 0, map, "S0L2,1,0,0,0,0,0,0,0", {}, {{17, 1, "", "", "1F1F800042"}}, {}, 2},
        {"status line of the SS12.4",
         2,
         map,
         "S1?3xxxxxxx0,0,0,0,0,0,0,0,0,0,0,1",
         {},
         {{17, 1, "", "", "1F2F0001B1"}},
         {},
         3},
        {"closure starts the relay's action",
         1,
         map,
         "S0P,A,0,1,0",
         {"Relay Input 2 received."},
         {{17, 0, "5", "Top of Hour", "1C040000E0"}},
         {5},
         0},
        {"closure of an action not in the table",
         0,
         map,
         "S0P,A,0,0,1",
         {"Relay Input 3 received.", "Relay Input 3: Action 9 not found, ignored."},
         {{17, 4, "9", "<Missing Action>", "1C020000E2"}},
         {},
         0},
        {"closure of an input without action",
         0,
         map,
         "S0P,A,1",
         {"Relay Input 1 received.", "Relay Input 1: No Action assigned, ignored."},
         {{17, 4, "0", "<Not Assigned>", "1C080000DC"}},
         {},
         0},
        {"closure of an input past the map",
         5,
         map,
         "S0P,A,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1",
         {"Relay Input 24 received.", "Relay Input 24: No Action assigned, ignored."},
         {{17, 4, "0", "<Not Assigned>", "1C201000B4"}},
         {},
         0},
        {"no relay map",
         0,
         {},
         "S0P,A,1",
         {"Relay Input 1 received.", "Relay Input 1: No switcher selected, no action taken."},
         {{17, 4, "0", "<No Relay Map>", "1C080000DC"}},
         {},
         0},
        {"two closures in order",
         0,
         map,
         "S0P,A,0,1,1",
         {"Relay Input 2 received.", "Relay Input 3 received.",
          "Relay Input 3: Action 9 not found, ignored."},
         {{17, 0, "5", "Top of Hour", "1C040000E0"}, {17, 4, "9", "<Missing Action>", "1C040000E0"}},
         {5},
         0},
        {"single relay on", 0, map, "S0P,07,1", {"Single relay 7 On"}, {}, {}, 0},
        {"single relay off", 4, map, "S0P,07,0", {"Single relay 7 Off"}, {}, {}, 0},
        {"malformed row",
         0,
         map,
         "S0L9,1,0",
         {"Switcher data ignored, malformed packet: [S0L9,1,0]"},
         {},
         {},
         0},
        {"malformed relay list",
         0,
         map,
         "S0P,A,1,x",
         {"Switcher data ignored, malformed packet: [S0P,A,1,x]"},
         {},
         {},
         0},
        {"relay past 32",
         0,
         map,
         "S0P,33,1",
         {"Switcher data ignored, malformed packet: [S0P,33,1]"},
         {},
         {},
         0},
        {"type without packets",
         3,
         map,
         "S0L2,1",
         {"Unknown switcher type, COM data not processed. [S0L2,1]"},
         {},
         {},
         0},
        {"unknown type",
         7,
         map,
         "S0P,A,1",
         {"Unknown switcher type, COM data not processed. [S0P,A,1]"},
         {},
         {},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Time stands still during a case, so the result can't depend on how fast the test runs.
        platform::ManualClock clock(46000.5);
        platform::ScopedClock use(clock);
        Recorder rec;
        TSwitcherLink link(rec.host());
        TpvSwitcherInfo info = switcher(c.type, c.relays);
        link.pHandleSwitcherData(info, c.packet);
        EXPECT_EQ(rec.logs, c.logs);
        EXPECT_EQ(rec.started, c.started);
        // The loop below indexes both lists by the expected count, so a difference in size has to
        // stop here. As a fatal check it also ends the test, and the remaining cases don't run.
        ASSERT_EQ(rec.audits.size(), c.audits.size());
        for (std::size_t i = 0; i < c.audits.size(); ++i) {
            const formats::TRiboAuditRec& r = rec.audits[i].Rec;
            EXPECT_EQ(r.Kind, c.audits[i].kind);
            EXPECT_EQ(r.Status, c.audits[i].status);
            EXPECT_EQ(r.relayText(), c.audits[i].relay);
            EXPECT_EQ(r.recNoText(), c.audits[i].recNo);
            EXPECT_EQ(channelField(rec.audits[i]), c.audits[i].channel);
            EXPECT_EQ(rec.audits[i].Ready, 1);
            EXPECT_EQ(r.Active, 1);
        }
        if (c.statusRow > 0) {
            // Must be fatal, since the next line reads the first element.
            ASSERT_EQ(rec.rows.size(), 1u);
            EXPECT_EQ(rec.rows[0].first, c.statusRow);
        } else {
            EXPECT_TRUE(rec.rows.empty());
        }
    }
}

TEST(SwitcherLink, ARelayClosedAgainWithinItsLockOutIsIgnored) {
    platform::ManualClock clock(46000.5);
    platform::ScopedClock use(clock);
    Recorder rec;
    TSwitcherLink link(rec.host());
    TpvSwitcherInfo info = switcher(0, {{"Relay 01 [Sweeper : 6]", 6}});
    // Lock-outs are fractions of a day, so 5 seconds is 5.0 / 86400. Index 0 belongs to relay 1.
    info.ClosureStatus[0].LockOut = 5.0 / 86400;

    link.pHandleSwitcherData(info, "S0P,A,1");
    // At 4 s the closure falls inside the 5 s lock-out and is refused. The third comes at 5.5 s
    // and is accepted, which shows that a refused closure doesn't restart the period: counted from
    // the second, only 1.5 s would have passed.
    clock.advanceMs(4000);
    link.pHandleSwitcherData(info, "S0P,A,1");
    EXPECT_TRUE(rec.logs.contains("Relay 1 ignored. [Lock-Out]"));
    EXPECT_EQ(rec.started, std::vector<int>{6});
    clock.advanceMs(1500); // past the lock-out of the first accepted closure
    link.pHandleSwitcherData(info, "S0P,A,1");
    EXPECT_EQ(rec.started, (std::vector<int>{6, 6}));
    // Two audits for three closures: the refused one leaves a log line but no record.
    EXPECT_EQ(rec.audits.size(), 2u);
}

TEST(SwitcherLink, AuditRecordsOfActionStartsAndWithoutAnAuditThread) {
    Recorder rec;
    TSwitcherLink link(rec.host());
    // The fourth argument selects what is written: 9 gives a relay record described as "Action
    // Start". The third argument ends up in the relay text, and the name in the record number
    // text.
    link.pAuditActionEvent(1, 0, 12, 9, QString(), "Emergency", false);
    ASSERT_EQ(rec.audits.size(), 1u);
    EXPECT_EQ(rec.audits[0].Rec.Kind, formats::akRelayOn);
    EXPECT_EQ(rec.audits[0].Rec.descText(), "Action Start");
    EXPECT_EQ(rec.audits[0].Rec.relayText(), "12");
    EXPECT_EQ(rec.audits[0].Rec.recNoText(), "Emergency");

    link.pAuditActionEvent(1, 0, 0, 11, "1", "x", false); // another kind: nothing written
    EXPECT_EQ(rec.audits.size(), 1u);

    // With no audit thread the data goes to the log instead, and the audit count stays at 1.
    rec.auditThread = false;
    link.pAuditActionEvent(1, 2, 0, 12, "0,1", QString(), false);
    EXPECT_EQ(rec.logs, QStringList{"Audit data update for switcher failed. Sw#: 1 Row: 2Data: 0,1"});
    EXPECT_EQ(rec.audits.size(), 1u);
}

// ---- the relay map of a device row

namespace {

class RelayMapTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the tests can use nexus without
    // checking it. The pointer is borrowed from db, which stays its owner.
    void SetUp() override {
        QString message;
        ASSERT_TRUE(db.activate(message)) << message.toStdString();
        nexus = db.nexus.get();
    }
    // Inserts a device row and returns its identity, which is read after Post because nothing here
    // assigns it.
    int addDevice(const QByteArray& data, const QByteArray& lockOut) {
        database::TDbTable& t = nexus->nxTblExtDevices;
        EXPECT_TRUE(t.Insert());
        t.SetFieldValue("DeviceName", "Studio A");
        t.SetFieldValue("DeviceType", 0);
        t.SetFieldValue("DevicePort", 1);
        // Tests for null rather than empty: a null array leaves the column unset, which is how a
        // case gets a device without a map.
        if (!data.isNull())
            t.SetFieldValue("Data", data);
        if (!lockOut.isNull())
            t.SetFieldValue("LockOut", lockOut);
        EXPECT_TRUE(t.Post());
        return t.AsInteger("DeviceID");
    }

    testsupport::EmbeddedNexus db;
    database::TDMNexus* nexus = nullptr;
};

// One group with two inputs. Loading joins the nested item's name with the action ID, giving
// "Relay 01 [Top of Hour : 5]"; an ID of 0 gives "[Unassigned]".
automation::TDeviceMap relayMap() {
    automation::TDeviceMap m;
    m.Rows = {
        {"Relay Inputs", 0, 0, {{"Relay 01", 5, 1, {{"Top of Hour", 0, 0, {}}}}, {"Relay 02", 0, 0, {}}}}};
    return m;
}

} // namespace

TEST_F(RelayMapTest, TheMapAndLockOutsOfTheDeviceRow) {
    // One byte for each relay input, holding its lock-out in whole seconds.
    QByteArray lockOut(32, '\0');
    lockOut[0] = 5;
    lockOut[1] = 12;
    const int id = addDevice(automation::WriteDeviceMap(relayMap()), lockOut);
    Recorder rec;
    TSwitcherLink link(rec.host());
    TpvSwitcherInfo info;
    info.SwitcherID = id;
    info.SwitcherName = "Studio A";
    // An entry from an earlier load, which must be replaced: the size check below expects 2
    // entries, not 3.
    info.RelayList = {{"stale", 1}};
    link.pLoadRelayMap(nexus, info);
    ASSERT_EQ(info.RelayList.size(), 2);
    EXPECT_EQ(info.RelayList[0].Text, "Relay 01 [Top of Hour : 5]");
    EXPECT_EQ(info.RelayList[0].ActionID, 5);
    EXPECT_EQ(info.RelayList[1].Text, "Relay 02 [Unassigned]");
    // Turns the fraction of a day back into seconds; rounding removes the floating-point error of
    // the division.
    EXPECT_EQ(std::lround(info.ClosureStatus[0].LockOut * 86400), 5);
    EXPECT_EQ(std::lround(info.ClosureStatus[1].LockOut * 86400), 12);
    EXPECT_EQ(
        rec.logs,
        QStringList{QStringLiteral("Relay map for switcher device Studio A [ID: %1] retrieved.").arg(id)});
}

TEST_F(RelayMapTest, MissingRowsMapsAndGroups) {
    struct Case {
        const char* name;
        bool present;
        QByteArray data;
        QByteArray lockOut;
        QStringList logs; // %1 is the device's identity
        // Expected for the first relay only. A missing map or relay group leaves it at 0 although
        // the column holds 7, whereas a malformed map still gets its 7 seconds and the "retrieved"
        // line.
        int lockOutSeconds;
    };
    // A map that can be read but has no "Relay Inputs" group, unlike the truncated text of the
    // malformed case.
    automation::TDeviceMap outputsOnly;
    outputsOnly.Rows = {{"Outputs", 0, 0, {}}};
    const Case cases[] = {
        {"no such row", false, QByteArray(), QByteArray(), {"External Device record not found. [ID %1]"}, 0},
        {"no map", true, QByteArray(), QByteArray("\x07", 1), {}, 0},
        {"malformed map",
         true,
         "{\"DeviceMap\":",
         QByteArray("\x07", 1),
         {"Device map of device %1 could not be read.",
          "Relay map for switcher device Studio A [ID: %1] retrieved."},
         7},
        {"no relay group", true, automation::WriteDeviceMap(outputsOnly), QByteArray("\x07", 1), {}, 0},
        {"short lock-out column",
         true,
         automation::WriteDeviceMap(relayMap()),
         QByteArray("\x03", 1),
         {"Relay map for switcher device Studio A [ID: %1] retrieved."},
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows of earlier cases stay in the database, so each case loads by the ID its own insert
        // returned. 999 is an ID that no row has.
        const int id = c.present ? addDevice(c.data, c.lockOut) : 999;
        Recorder rec;
        TSwitcherLink link(rec.host());
        TpvSwitcherInfo info;
        info.SwitcherID = id;
        info.SwitcherName = "Studio A";
        link.pLoadRelayMap(nexus, info);
        QStringList expected;
        for (const QString& l : c.logs)
            expected << l.arg(id);
        EXPECT_EQ(rec.logs, expected);
        EXPECT_EQ(std::lround(info.ClosureStatus[0].LockOut * 86400), c.lockOutSeconds);
    }
    // Without the database module nothing happens.
    Recorder rec;
    TSwitcherLink link(rec.host());
    TpvSwitcherInfo info;
    link.pLoadRelayMap(nullptr, info);
    EXPECT_TRUE(rec.logs.isEmpty());
}
