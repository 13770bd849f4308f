// The upkeep after a log change: the audit record of a change and the music lookup.
#include "common/database/DMNexus.h"
#include "common/formats/pvRibo_AdtRpt_Thread.h"
#include "corvane/logedit/logUpkeep.h"
#include "logViewTest.h"

using namespace logedit;
using namespace logfix;
using formats::TRiboLogRec;

namespace {

// fromBytes takes a full record image, so the line is filled up with zero bytes to the record
// size. The ID is set afterwards and does not come from the line.
TRiboLogRec recOf(const QByteArray& line, int recordId) {
    QByteArray b = line + QByteArray(TRiboLogRec::Size - line.size(), '\0');
    TRiboLogRec r = TRiboLogRec::fromBytes(b.constData());
    r.RecordID = recordId;
    return r;
}

class Upkeep : public LogViewTest {};

} // namespace

// Builds the audit record for each kind of change and line, then checks its fields and its byte
// image. Only carts and play-cart directives take the inventory length they are given; the other
// lines expect 0.
TEST_F(Upkeep, TheAuditRecordOfALogChange) {
    const std::int32_t midnight = 1709596800; // 5 March 2024, UTC
    formats::TAuditNow now;
    // Local and UTC time are set to the same 10:00, so the expected times can all be written as
    // the one midnight plus seconds.
    now.local = kDay + 10.0 / 24;
    now.utcSeconds = midnight + 36000;
    now.ticks = 123456;
    // One log change and the audit fields expected from it. An invLength of -1 stands for a cart
    // that the inventory does not have, and it is passed on as it is.
    struct Case {
        const char* name;
        int kind;
        TRiboLogRec rec;
        std::int32_t invLength;
        std::int32_t schedTime, length;
        const char *cart, *desc, *type, *recNo;
        std::uint32_t recordId;
    };
    // Schedule times add the line's time to midnight: hour and minute "1000" with second "05" give
    // 36005, "0610" gives 6 * 3600 + 600. A blank line and a splice have none and expect 0.
    // Descriptions end after 25 characters, and ID 0 leaves the record number text empty.
    const std::vector<Case> cases = {
        {"inserted cart", lcInserted,
         recOf(cart("1000", "05", "2001", "FIRST SPOT OF THE BREAK", "00330"), 500006), 3300,
         midnight + 36005, 3300, "2001", "FIRST SPOT OF THE BREAK", "Cart", "500006", 500006},
        {"cart not in the inventory", lcChanged, recOf(cart("1000", "05", "2009", "GONE", "00330"), 7), -1,
         midnight + 36005, -1, "2009", "GONE", "Cart", "7", 7},
        {"deleted blank line", lcDeleted, recOf(blank("0630"), 500011), 0, 0, 0, "", "", "Blank Line",
         "500011", 500011},
        {"play-cart directive", lcChanged,
         recOf(playCart("0610", "00030", "3001", "JING", "PRD1", "PLAY THE STATION JINGLE", "000456"), 8),
         3000, midnight + 6 * 3600 + 600, 3000, "3001", "PLAY THE STATION JINGLE", "Directive", "8", 8},
        {"load directive", lcInserted,
         recOf(loadDirective("0603", "LR", "00300", "LOAD REQUIRED BREAK ONE"), 5), 0,
         midnight + 6 * 3600 + 180, 0, "", "LOAD REQUIRED BREAK ONE", "Directive", "5", 5},
        {"lower-case note", lcInserted, recOf(line('l', "0600", body({{1, "A NOTE"}})), 2), 0,
         midnight + 6 * 3600, 0, "", "A NOTE", "LogNote", "2", 2},
        {"program title cut to its field", lcChanged,
         recOf(title("0600", "THE MORNING SHOW WITH A LONG NAME", "06000", "PROG"), 1), 0,
         midnight + 6 * 3600, 0, "", "THE MORNING SHOW WITH A L", "Program Title", "1", 1},
        {"record without an ID", lcDeleted, recOf(note("0600", "NOTE"), 0), 0, midnight + 6 * 3600, 0, "",
         "NOTE", "LogNote", "", 0},
        {"log splice", lcSpliced, recOf(cart("1000", "05", "2001", "X", "00330"), 9), 0, 0, 0, "",
         "Log Splice Time: 10:15:30", "", "", 0},
    };
    for (const Case& c : cases) {
        // The splice alone passes a text. "Log Splice Time: " takes 17 of the 25 characters of the
        // description, so 8 are left and " PM" falls away. The record handed in has ID 9 and cart
        // 2001, but nothing of it may reach the audit record.
        const formats::TPendingAuditRec p = fLogChangeAuditRecord(
            c.kind, c.kind == lcSpliced ? QStringLiteral("10:15:30 PM") : QString(), c.rec, c.invLength, now);
        const formats::TRiboAuditRec& r = p.Rec;
        EXPECT_EQ(r.EventTime, midnight + 36000) << c.name;
        EXPECT_EQ(r.Kind, formats::akLogChngd) << c.name;
        // Kind is the same for all of these; what was done to the line, inserted, changed, deleted
        // or spliced, is told by Status.
        EXPECT_EQ(r.Status, c.kind) << c.name;
        EXPECT_EQ(r.SchedTime, c.schedTime) << c.name;
        EXPECT_EQ(r.Length, c.length) << c.name;
        EXPECT_EQ(r.cartText(), QLatin1String(c.cart)) << c.name;
        EXPECT_EQ(r.descText(), QLatin1String(c.desc)) << c.name;
        EXPECT_EQ(r.elemTypeText(), QLatin1String(c.type)) << c.name;
        EXPECT_EQ(r.recNoText(), QLatin1String(c.recNo)) << c.name;
        EXPECT_EQ(r.RecordID, c.recordId) << c.name;
        const QByteArray bytes = p.toBytes();
        // The size and the offsets below are the file layout. An ASSERT is needed, since the
        // slices that follow mean nothing on an image of another size.
        ASSERT_EQ(bytes.size(), 138);
        EXPECT_EQ(bytes.mid(16, 1), QByteArray(1, '\0')) << c.name;
        EXPECT_EQ(bytes.mid(73, 11), QByteArray(11, '\0')) << c.name;
        // The tick count 123456 is 0x0001E240, written twice with its lowest byte first.
        EXPECT_EQ(bytes.mid(126, 8), QByteArray::fromHex("40e2010040e20100")) << c.name;
        EXPECT_EQ(bytes.mid(134, 4), QByteArray::fromHex("00010100")) << c.name;
    }
}

TEST_F(Upkeep, TheAuditRecordTakesTheInventorysLengthAndNeedsAThread) {
    loadFixture();
    formats::TRiboInvArray inv = {invRec("2001", "FIRST", 3312, kDay - 1, kDay + 1)};
    host->logs.arrays().setInventory(std::make_unique<formats::TRiboInvArray>(inv));
    // A reference into today's array, valid only while that array is not loaded again or resized.
    const TRiboLogRec& spot = (*host->logs.arrays().today())[6];
    host->logs.pAuditLogChange(lcInserted, QString(), spot); // no audit thread: nothing, no failure
    formats::TpvAuditRptThread audit;
    host->audit = &audit;
    // The same call as before, now with a thread to take the record. Only this one and the next
    // may be queued, so the count below is 2 and not 3.
    host->logs.pAuditLogChange(lcInserted, QString(), spot);
    host->logs.pAuditLogChange(lcDeleted, QString(), (*host->logs.arrays().today())[7]);
    const std::vector<formats::TAdtObject> pending = audit.PendingRecords();
    ASSERT_EQ(pending.size(), 2u);
    // The inventory's hundredths go in unrounded: 3312, not 33 seconds.
    EXPECT_EQ(pending[0].Rec.Length, 3312);
    EXPECT_EQ(pending[0].Rec.Status, lcInserted);
    EXPECT_EQ(pending[1].Rec.Length, -1) << "2002 is not in the inventory";
    EXPECT_EQ(pending[1].Rec.Status, lcDeleted);
}

namespace {

// Adds an embedded database to the log-view frame. A test makes its settings first, then the
// database, because writing settings replaces the host window and with it the pointer to the
// database.
class MusicLookup : public LogViewTest {
protected:
    void SetUp() override {
        LogViewTest::SetUp();
        home.startEventLog(3);
    }
    // The embedded database with the music rows given.
    void makeDatabase(const std::vector<std::array<const char*, 3>>& rows) {
        // The ini file name has to be set before the database is activated. A failed ASSERT in
        // here leaves only this helper; the test itself goes on, with no database at the host.
        nexus = std::make_unique<database::TDMNexus>();
        nexus->DBIniFileName = home.file("Corvane.ini");
        QString message;
        ASSERT_TRUE(nexus->fActivateDatabase(QString(), true, QString(), false, message))
            << message.toStdString();
        database::TDbTable& music = nexus->nxTblMusicData;
        for (const auto& [cartNo, title, artist] : rows) {
            ASSERT_TRUE(music.Insert());
            music.SetFieldValue("CartNo", cartNo);
            music.SetFieldValue("StationID", 0);
            music.SetFieldValue("Title", title);
            music.SetFieldValue("Artist", artist);
            ASSERT_TRUE(music.Post());
        }
        // The lookup needs another index for a time. Setting one by name here lets a test check
        // that it is put back.
        music.SetIndexName(QStringLiteral("TitleIdx"));
        // The host gets a plain pointer; the fixture keeps ownership.
        host->database = nexus.get();
    }
    // Needs a loaded log, as the pointer is not checked. It is fetched anew on each call, so it
    // stays right after a reload.
    formats::TRiboLogArray& today() { return *host->logs.arrays().today(); }
    // The window goes first because it points at the database. The base class resets the host
    // again, which does nothing on an empty pointer, and frees the data sets.
    void TearDown() override {
        host.reset();
        nexus.reset();
        LogViewTest::TearDown();
    }
    std::unique_ptr<database::TDMNexus> nexus;
};

// The day log holds records 0 to 13, so the two added lines are 14, a directive with an unknown
// code, and 15, a directive with a lower-case type.
QByteArray withDirectiveKinds() {
    return dayLog() + loadDirective("0800", "ZZ", "00000", "UNKNOWN CODE") +
           line('d', "0801", body({{1, "LR"}, {27, "LOWER CASE LOAD"}}));
}

} // namespace

TEST_F(MusicLookup, TitlesAndArtistsFromTheMusicTable) {
    makeDatabase({{"2001", "A SONG", "A SINGER"},
                  {"4001", "ANOTHER SONG WITH A TITLE OF MORE THAN FORTY CHARS", "B"}});
    loadFixture(logedit::TLogDay::Today, withDirectiveKinds());
    // Old texts are planted in records whose carts are not in the table, to tell what the lookup
    // empties from what it leaves.
    today()[3].setArtistText(QStringLiteral("KEPT ARTIST"));
    today()[2].setTitleText(QStringLiteral("OLD"));
    // Starts at record 1, past the information record, and runs to the end of the log. With true
    // as the last argument only the record named is looked up.
    host->logs.pMusicLookup(&today(), 1, 0, false);
    EXPECT_EQ(today()[6].titleText(), "A SONG");
    EXPECT_EQ(today()[6].artistText(), "A SINGER");
    // The title field holds 40 characters, and the rest of the table's title is cut off.
    EXPECT_EQ(today()[13].titleText(), "ANOTHER SONG WITH A TITLE OF MORE THAN F");
    // Not in the table, without CopyLogDescToTitle: the title emptied, the artist kept.
    EXPECT_EQ(today()[3].titleText(), "");
    EXPECT_EQ(today()[3].artistText(), "KEPT ARTIST");
    EXPECT_EQ(today()[2].titleText(), "");
    // The table's own index is back.
    EXPECT_EQ(nexus->nxTblMusicData.IndexName(), "TitleIdx");

    // One record alone.
    today()[6].setTitleText(QStringLiteral("X"));
    today()[13].setTitleText(QStringLiteral("Y"));
    host->logs.pMusicLookup(&today(), 6, 0, true);
    EXPECT_EQ(today()[6].titleText(), "A SONG");
    // Record 13 lies behind record 6 and is in the table, so a run that did not stop after one
    // record would have replaced the "Y".
    EXPECT_EQ(today()[13].titleText(), "Y");
}

TEST_F(MusicLookup, CopyingTheLogsTextsToTheTitles) {
    // This must come before the database and the log: it makes a new host window, and both are
    // attached to the window.
    writeSettings("[MainUI]\r\nCopyLogDescToTitle=True\r\n");
    makeDatabase({{"2001", "A SONG", "A SINGER"}});
    loadFixture(logedit::TLogDay::Today, withDirectiveKinds());
    today()[9].setBodyField(1, 2, QStringLiteral("PV")); // the execute function as the component knows it
    today()[15].setTitleText(QStringLiteral("UNTOUCHED"));
    today()[14].setTitleText(QStringLiteral("UNTOUCHED TOO"));
    host->logs.pMusicLookup(&today(), 1, 0, false);
    // Copied texts keep the blanks of their field in the line, so the padded widths differ by kind
    // of line: 31, 24, 29 and 30 here. Record 6 is found in the table, whose title wins over the
    // log's text. Records 14 and 15 are of no kind that is copied and keep what they had.
    const std::vector<std::pair<int, QString>> titles = {
        {1, QStringLiteral("THE MORNING SHOW").leftJustified(31)},
        {2, QStringLiteral("Weather and traffic at t")},
        {3, QStringLiteral("MORNING OPEN").leftJustified(24)},
        {5, QStringLiteral("LOAD REQUIRED BREAK ONE").leftJustified(29)},
        {6, QStringLiteral("A SONG")},
        {8, QStringLiteral("PLAY THE STATION JINGLE").leftJustified(29)},
        {9, QStringLiteral("EXECUTE THE NEWS SWITCH").leftJustified(30)},
        {10, QStringLiteral("LOAD WINDOW FOR THE HOUR").leftJustified(29)},
        {14, QStringLiteral("UNTOUCHED TOO")},
        {15, QStringLiteral("UNTOUCHED")},
    };
    for (const auto& [index, title] : titles)
        EXPECT_EQ(today()[size_t(index)].titleText(), title) << index;
}

// The three refusals are reached one by one: no database yet, then a database but no log, then
// both but an empty table.
TEST_F(MusicLookup, WithoutModuleOrRowsTheLogStaysAsItIs) {
    loadFixture();
    today()[6].setTitleText(QStringLiteral("KEPT"));
    host->logs.pMusicLookup(&today(), 1, 0, false);
    makeDatabase({});
    host->logs.pMusicLookup(nullptr, 1, 0, false);
    host->logs.pMusicLookup(&today(), 1, 0, false);
    host->logs.MIRefreshSongInfoClick();
    // An empty table ends the lookup before it touches a record. With rows present, a cart that is
    // not found would have lost its title.
    EXPECT_EQ(today()[6].titleText(), "KEPT");
    const QString text = home.eventLogText();
    for (const char* expected : {"Music lookup cannot be performed. Datamodule not assigned. [pMusicLookup]",
                                 "Music lookup cannot be performed. Log array not assigned. [pMusicLookup]",
                                 "Music lookup aborted. There are no records in the database. [pMusicLookup]",
                                 "Starting music database lookup. [User-Initiated]",
                                 "Finished music database lookup. [User-Initiated]"})
        EXPECT_TRUE(text.contains(QLatin1String(expected))) << expected << "\n" << text.toStdString();
}
