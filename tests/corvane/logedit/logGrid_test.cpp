// The log grids: cell texts of every record kind, the status and problem marks, the colours, and
// one decoding of a row per paint.
#include "corvane/logedit/logGridView.h"
#include "corvane/logedit/logRowCache.h"
#include "logViewTest.h"

#include <QTableView>

using namespace logedit;
using namespace logfix;

namespace {

class LogGrid : public LogViewTest {};

// The texts of a record's 15 cells.
QStringList rowTexts(TLogGridModel& m, int record) {
    m.invalidateRowCache();
    QStringList texts;
    for (int c = 0; c < LogColumnCount; ++c)
        texts << m.cellText(record, c);
    return texts;
}

} // namespace

TEST_F(LogGrid, CellTextsOfEveryRecordKind) {
    loadFixture();
    host->session.LogTimesDisplayType = 1;
    TLogGridModel& m = grid();
    ASSERT_EQ(m.rowCount(), 13); // records 1-13; record 0 is the headings row
    for (int c = 0; c < LogColumnCount; ++c)
        EXPECT_EQ(m.headerData(c, Qt::Horizontal).toString(), logColumnHeading(c));
    EXPECT_EQ(m.headerData(lcRelayCustNo, Qt::Horizontal).toString(), "Relay | Cust#");

    // Time, Air OK, Status, Line Type, Dir Type, Cart, Description, Length, Type Code, Relay,
    // Prod Code, Title, Artist, Time Aired, Rec ID.
    struct Row {
        int record;
        QStringList texts;
    } rows[] = {
        {1,
         {"06:00", "0", "", "P", "", "", "THE MORNING SHOW", "060:00", "PROG", "", "", "", "", "", "500001"}},
        {2,
         {"06:00", "0", "", "L", "", "", "Weather and traffic at t", "", "", "", "", "", "", "", "500002"}},
        {3,
         {"06:00:00", "0", "", "C", "", "1001", "MORNING OPEN", "000:30", "JING", "000123", "P001", "", "",
          "", "500003"}},
        {5,
         {"06:03", "0", "", "D", "LR", "", "LOAD REQUIRED BREAK ONE      ", "003:00", "00:04:15", "", "", "",
          "", "", "500005"}},
        {8,
         {"06:10", "0", "", "D", "PC", "3001", "PLAY THE STATION JINGLE", "000:30", "JING", "000456", "PRD1",
          "", "", "", "500008"}},
        {9,
         {"06:15", "0", "", "D", "CR", "", "EXECUTE THE NEWS SWITCH", "", "", "0012", "", "", "", "",
          "500009"}},
        {10,
         {"06:20", "0", "", "D", "LW", "", "LOAD WINDOW FOR THE HOUR", "", "", "0001", "", "", "", "",
          "500010"}},
        {11, {"06:30", "0", "", "B", "", "", "", "", "", "", "", "", "", "", "500011"}},
        {12,
         {"07:00:00", "0", "", "C", "", "****", "OPEN AVAIL", "001:00", "SPOT", "000123", "P001", "", "", "",
          "500012"}},
    };
    for (const Row& r : rows)
        EXPECT_EQ(rowTexts(m, r.record), r.texts) << "record " << r.record;

    // The models' roles: the record ID as a number, the aired flag as a check box.
    const QModelIndex id = m.indexOfRecord(3, lcRecID);
    EXPECT_EQ(m.data(id).toInt(), 500003);
    EXPECT_EQ(m.data(id, Qt::TextAlignmentRole).toInt() & Qt::AlignRight, int(Qt::AlignRight));
    EXPECT_FALSE(m.data(m.indexOfRecord(3, lcAirOK)).isValid());
    EXPECT_EQ(m.data(m.indexOfRecord(3, lcAirOK), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    EXPECT_EQ(m.data(m.indexOfRecord(3, lcDescription)).toString(), "MORNING OPEN");
    // The load directive's total is stored in its record as it is drawn.
    EXPECT_EQ(host->logs.arrays().today()->at(5).bodyBytes(56, 60), "00415"); // 3:30 + 0:45
}

TEST_F(LogGrid, TitlesArtistsAndTimesAired) {
    loadFixture();
    formats::TRiboLogArray& log = *host->logs.arrays().today();
    log[3].setTitleText("Open Theme");
    log[3].setArtistText("House Band");
    log[3].AiredOK = 1;
    log[3].TimeAired = kDay + (6 * 3600 + 2) / 86400.0;
    log[4].AiredOK = 2; // aired flags of 2 and more show no time aired
    log[4].TimeAired = kDay + 0.25;
    log[8].AiredOK = 1;
    log[8].TimeAired = kDay + (6 * 3600 + 600) / 86400.0;
    log[8].setTitleText("Jingle");
    log[1].setTitleText("Show Title");
    log[2].setTitleText("Note Title");
    log[11].setTitleText("Blank Title");
    EXPECT_EQ(cell(3, lcTitle), "Open Theme");
    EXPECT_EQ(cell(3, lcArtist), "House Band");
    EXPECT_EQ(cell(3, lcTimeAired), "06:00:02");
    EXPECT_EQ(cell(3, lcAirOK), "1");
    EXPECT_EQ(grid().data(grid().indexOfRecord(3, lcAirOK), Qt::CheckStateRole).toInt(), int(Qt::Checked));
    EXPECT_EQ(cell(4, lcTimeAired), "");
    EXPECT_EQ(grid().data(grid().indexOfRecord(4, lcAirOK), Qt::CheckStateRole).toInt(),
              int(Qt::PartiallyChecked));
    EXPECT_EQ(cell(8, lcTimeAired), "06:10:00");
    EXPECT_EQ(cell(8, lcTitle), "Jingle");
    EXPECT_EQ(cell(8, lcArtist), "");
    EXPECT_EQ(cell(1, lcTitle), "Show Title");
    EXPECT_EQ(cell(2, lcTitle), "Note Title");
    EXPECT_EQ(cell(11, lcTitle), "");
}

TEST_F(LogGrid, TheTimeOfCartsFollowsTheSpotTimesSetting) {
    loadFixture();
    host->session.LogTimesDisplayType = 0;
    EXPECT_EQ(cell(3, lcTime), "");
    EXPECT_EQ(cell(5, lcTime), "06:03"); // other kinds always show their time
    host->session.LogTimesDisplayType = 1;
    EXPECT_EQ(cell(4, lcTime), "06:00:01");
    host->session.LogTimesDisplayType = 2;
    EXPECT_EQ(cell(4, lcTime), "00:00:00"); // no hour totals yet
    host->logs.pGetHourTotals(TLogDay::Today);
    EXPECT_EQ(cell(3, lcTime), "06:00:00");
    EXPECT_EQ(cell(4, lcTime), "06:00:30");
    EXPECT_EQ(cell(13, lcTime), "07:01:00"); // the open avail of 07:00 counts too
}

TEST_F(LogGrid, InformationAndUnknownRecordsShowNothing) {
    loadFixture(TLogDay::Today, info() + line('I', "0600", body({{1, "SECOND INFO"}})) +
                                    cart("0600", "00", "1001", "lower case", "00030", "SPOT", "1", "P", 'c') +
                                    line('d', "0601", body({{1, "PC"}})) +
                                    cart("0602", "00", "1002", "UPPER", "00030"));
    for (int record : {1, 2, 3})
        for (const QString& t : rowTexts(grid(), record))
            EXPECT_TRUE(t.isEmpty()) << record;
    EXPECT_EQ(cell(4, lcLineType), "C");
    // An information record in the log is drawn aqua on navy; other letters keep the grid's colours.
    const TCellAttributes i = colours(1, lcDescription);
    EXPECT_TRUE(i.set);
    EXPECT_EQ(i.back, named("clAqua"));
    EXPECT_EQ(i.text, named("clNavy"));
    EXPECT_FALSE(colours(2, lcDescription).set);
    EXPECT_FALSE(colours(3, lcDescription).set);
}

TEST_F(LogGrid, NextToPlayAndActiveMarks) {
    loadFixture();
    TLogSessionState& s = host->session;
    struct Case {
        int next;
        std::set<int> active;
        int record;
        QString mark;
    } cases[] = {
        {3, {}, 3, marks::Next},
        {3, {500004}, 4, marks::On},
        {4, {500004}, 4, marks::NextAndOn},
        {4, {}, 3, ""},
        {8, {}, 8, marks::Next},     // a play-cart directive
        {8, {500008}, 8, marks::On}, // playing comes before next
        {-1, {}, 12, ""},
    };
    for (const Case& c : cases) {
        s.NextToPlay = c.next;
        host->activeRecordIds = c.active;
        EXPECT_EQ(cell(c.record, lcStatus), c.mark) << "next " << c.next << " record " << c.record;
    }
    // A playing cart of today's grid enables the Now Playing jump; only the status update turns
    // it off.
    host->lastActive = -1;
    host->logs.pUpdateStatusLED();
    EXPECT_FALSE(host->buttonEnabled(TLogButton::JumpNowPlaying));
    host->activeRecordIds = {500006};
    cell(6, lcStatus);
    EXPECT_TRUE(host->buttonEnabled(TLogButton::JumpNowPlaying));
}

TEST_F(LogGrid, DirectiveMarksFollowTheDirectiveTrackOfTheGridsDay) {
    loadFixture();
    loadFixture(TLogDay::Tomorrow, dayLog(), "030624S1.LOG");
    TLogSessionState& s = host->session;
    s.track(TLogDay::Tomorrow).logDate = kDay + 1;
    s.ActiveDirectiveIndex = 5;
    s.ActiveDirectiveLogDate = kDay + 0.4; // the whole day counts
    s.NextDirectiveIndex = 9;
    s.NextDirectiveLogDate = kDay + 1;
    EXPECT_EQ(cell(5, lcStatus), marks::ActiveDirective);
    EXPECT_EQ(cell(9, lcStatus), "");
    EXPECT_EQ(cell(5, lcStatus, TLogDay::Tomorrow), "");
    EXPECT_EQ(cell(9, lcStatus, TLogDay::Tomorrow), marks::NextDirective);
    // The active directive wins when both point at one row.
    s.NextDirectiveIndex = 5;
    s.NextDirectiveLogDate = kDay;
    EXPECT_EQ(cell(5, lcStatus), marks::ActiveDirective);
    s.ActiveDirectiveIndex = -1;
    EXPECT_EQ(cell(5, lcStatus), marks::NextDirective);
    // A play-cart row that is playing shows it before any directive mark, also tomorrow.
    s.ActiveDirectiveIndex = 8;
    s.ActiveDirectiveLogDate = kDay + 1;
    EXPECT_EQ(cell(8, lcStatus, TLogDay::Tomorrow), marks::ActiveDirective);
    host->activeRecordIds = {600008}; // tomorrow's IDs come from its own date
    EXPECT_EQ(cell(8, lcStatus, TLogDay::Tomorrow), marks::On);
}

TEST_F(LogGrid, TomorrowsGridShowsNoCartMarks) {
    loadFixture(TLogDay::Tomorrow);
    host->session.NextToPlay = 3;
    host->activeRecordIds = {500003, 500004};
    EXPECT_EQ(cell(3, lcStatus, TLogDay::Tomorrow), "");
    EXPECT_EQ(cell(4, lcStatus, TLogDay::Tomorrow), "");
    EXPECT_FALSE(colours(3, lcStatus, TLogDay::Tomorrow).bold);
    EXPECT_FALSE(host->buttonEnabled(TLogButton::JumpNowPlaying));
}

TEST_F(LogGrid, ProblemCartsAreMarkedWhenCartStatusIsShown) {
    writeSettings("[Colors]\r\nProbCartBold=True\r\nProbCartFG=clRed\r\nProbCartBG=clYellow\r\n");
    loadFixture();
    formats::TRiboInvArray inv = {
        invRec("1001", "OPEN", 3000, kDay - 10, kDay + 10), invRec("1002", "OLD", 10000, kDay - 10, kDay - 1),
        invRec("2002", "SOON", 4500, kDay + 1, kDay + 30), invRec("4001", "TODAY", 4500, kDay, kDay)};
    host->logs.arrays().setInventory(std::make_unique<formats::TRiboInvArray>(inv));
    TLogSessionState& s = host->session;
    s.InventoryAvailable = true;
    s.ShowCartStatus = true;

    const std::pair<int, const char*> expected[] = {{3, "P001"},   {4, "*DATE*"}, {6, "*MISS*"},
                                                    {7, "*DATE*"}, {12, "P001"},  {13, "P001"}};
    for (auto [record, text] : expected)
        EXPECT_EQ(cell(record, lcProdCode), text) << record;
    const TCellAttributes problem = colours(4, lcDescription);
    EXPECT_EQ(problem.text, named("clRed"));
    EXPECT_EQ(problem.back, named("clYellow"));
    EXPECT_TRUE(problem.bold);
    EXPECT_FALSE(colours(3, lcDescription).bold);

    // Without cart status, inventory lengths or an inventory nothing is marked.
    for (int off = 0; off < 3; ++off) {
        s.ShowCartStatus = off != 0;
        s.InventoryAvailable = off != 1;
        if (off == 2)
            host->logs.arrays().freeInventory();
        EXPECT_EQ(cell(6, lcProdCode), "P001") << off;
    }
}

TEST_F(LogGrid, ColoursOfEveryKind) {
    writeSettings(
        "[Colors]\r\nDirectiveFG=clWhite\r\nDirectiveBG=clPurple\r\nLogNoteFG=clBlack\r\n"
        "LogNoteBG=clYellow\r\nProgTitleFG=clMaroon\r\nProgTitleBG=clLime\r\nLogFontBold=True\r\n"
        "[Cart Masks]\r\nCount=1\r\nName0=Spots\r\nColor0=clWhite\r\nBkColor0=clBlue\r\nMasks0=2###\r\n");
    loadFixture();
    struct Case {
        int record, column;
        const char *back, *text;
        bool bold;
    } cases[] = {
        {1, lcDescription, "clLime", "clMaroon", true},
        {2, lcDescription, "clYellow", "clBlack", true},
        {3, lcDescription, "clBtnFace", "clNavy", true}, // no category: navy on button face; LogFontBold
        {6, lcDescription, "clBlue", "clWhite", true},   // the category of "2###"
        {9, lcDescription, "clPurple", "clWhite", true},
        {11, lcTime, "clBtnFace", "clNavy", false},
        {5, lcDescription, "clPurple", "clWhite", true},
        {5, lcTypeCode, "clPurple", "clRed", true},   // the break's carts run longer than the directive
        {8, lcTypeCode, "clPurple", "clWhite", true}, // a play cart has no total
    };
    for (const Case& c : cases) {
        const TCellAttributes a = colours(c.record, c.column);
        EXPECT_TRUE(a.set) << c.record;
        EXPECT_EQ(a.back, named(c.back)) << c.record << "/" << c.column;
        EXPECT_EQ(a.text, named(c.text)) << c.record << "/" << c.column;
        EXPECT_EQ(a.bold, c.bold) << c.record << "/" << c.column;
    }
    // The roles carry them.
    TLogGridModel& m = grid();
    const QModelIndex desc = m.indexOfRecord(6, lcDescription);
    EXPECT_EQ(m.data(desc, Qt::BackgroundRole).value<QColor>(), named("clBlue"));
    EXPECT_EQ(m.data(desc, Qt::ForegroundRole).value<QColor>(), named("clWhite"));
    EXPECT_TRUE(m.data(desc, Qt::FontRole).value<QFont>().bold());

    // Next-To-Play and playing carts: bold, the first three columns in swapped colours.
    host->session.NextToPlay = 6;
    for (int column : {lcTime, lcAirOK, lcStatus}) {
        const TCellAttributes a = colours(6, column);
        EXPECT_EQ(a.back, named("clWhite")) << column;
        EXPECT_EQ(a.text, named("clBlue")) << column;
        EXPECT_TRUE(a.bold);
    }
    EXPECT_EQ(colours(6, lcCartNo).back, named("clBlue"));

    // The focused row keeps the grid's own colours.
    host->pages->grid(TLogDay::Today)->setCurrentIndex(m.indexOfRecord(9, 0));
    EXPECT_EQ(m.activeRecord(), 9);
    EXPECT_FALSE(colours(9, lcDescription).set);
    EXPECT_FALSE(m.data(m.indexOfRecord(9, lcDescription), Qt::BackgroundRole).isValid());
    // A new log has no focused row until the operator picks one.
    loadFixture();
    EXPECT_EQ(m.activeRecord(), -1);
    EXPECT_TRUE(colours(9, lcDescription).set);
}

TEST_F(LogGrid, ATotalOverARedDirectiveBackgroundIsWhite) {
    writeSettings("[Colors]\r\nDirectiveBG=clRed\r\n");
    loadFixture();
    EXPECT_EQ(colours(5, lcTypeCode).text, named("clWhite"));
    EXPECT_EQ(colours(5, lcTypeCode).back, named("clRed"));
    // A break that fits its length stays in the directive colours.
    formats::TRiboLogArray& log = *host->logs.arrays().today();
    log[5].setBodyField(3, 5, "00415");
    EXPECT_EQ(colours(5, lcTypeCode).text, named("clNavy"));
}

TEST_F(LogGrid, DisabledAndEmptyGrids) {
    TLogGridModel& tomorrow = grid(TLogDay::Tomorrow);
    EXPECT_FALSE(tomorrow.gridEnabled());
    EXPECT_EQ(tomorrow.rowCount(), 1); // no log: one empty row
    EXPECT_FALSE(tomorrow.data(tomorrow.index(0, lcTime)).isValid());
    EXPECT_FALSE(host->pages->grid(TLogDay::Tomorrow)->isEnabled());

    loadFixture(TLogDay::Tomorrow);
    EXPECT_TRUE(host->pages->grid(TLogDay::Tomorrow)->isEnabled());
    tomorrow.setGridEnabled(false);
    EXPECT_EQ(tomorrow.cellText(3, lcCartNo), "");
    EXPECT_FALSE(host->pages->grid(TLogDay::Tomorrow)->isEnabled());
    EXPECT_EQ(tomorrow.cellText(99, lcCartNo), "");
}

TEST_F(LogGrid, EachRowIsDecodedOncePerPaint) {
    loadFixture();
    TLogGridView* view = host->pages->grid(TLogDay::Today);
    host->show();
    QCoreApplication::processEvents();
    const int before = grid().decodeCount();
    view->grab();
    const int decodes = grid().decodeCount() - before;
    EXPECT_GT(decodes, 0);
    EXPECT_LE(decodes, grid().rowCount()); // fifteen cells, one decoding
    host->hide();
}
