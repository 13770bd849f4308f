// The music import on a real database: the readers of the four kinds of file, append and
// replace, refused rows, files that cannot be read, the case change and the emptying, on the
// embedded database and on the PostgreSQL test server.

#include "corvane/admin/nxMusicUtil.h"
#include "corvane/admin/pvNexusSrvrListMaint.h"

#include "common/database/dbSession.h"
#include "common/database/dbTable.h"
#include "common/database/storedPassword.h"
#include "common/formats/logFixtures.h"
#include "common/formats/musicDataFile.h"
#include "common/settings/pvIniFile.h"
#include "common/ui/uiTestApp.h"
#include "corvane/admin/PGSongImp.h"
#include "corvane/admin/dxSelectMusicSystem.h"
#include "corvane/admin/musicDataCommands.h"
#include "corvane/automation/musicExport.h"
#include "embeddedNexus.h"
#include "tests/support/pgServerTest.h"

#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QtEndian>

#include <gtest/gtest.h>

using admin::TnxMusicImportClass;
using formats::TMusicSong;

namespace {

using fixtures::readFile;
using fixtures::writeFile;

// A Ribo export line: the cart after "@", two characters, the artist in 37, the title in 48.
QByteArray riboLine(const QByteArray& lead, const QByteArray& cart, const QByteArray& artist,
                    const QByteArray& title) {
    // leftJustified pads but does not cut, so an artist longer than 37 characters pushes the title
    // to the right. The reader test below relies on that.
    return lead + "@" + cart.leftJustified(4, ' ') + "  " + artist.leftJustified(37, ' ') + title + "\r\n";
}

// A SONG.DAT record: the marker, then length-prefixed title, artist and cart number.
QByteArray songRecord(qint32 marker, const QByteArray& title, const QByteArray& artist,
                      const QByteArray& cart, int titleLength = -1, int artistLength = -1) {
    // The zero fill leaves every byte outside the fields set here at 0. The title has bytes 5 to
    // 44, room for 40, and the artist bytes 46 to 167, room for 122.
    QByteArray r(admin::PGSongRecordSize, '\0');
    qToLittleEndian<qint32>(marker, r.data());
    // A length of -1 writes the text's true size. Any other value is written as given while the
    // text stays as it is, which lets a test build a record whose length byte is out of range.
    r[4] = char(titleLength < 0 ? title.size() : titleLength);
    r.replace(5, title.size(), title);
    r[45] = char(artistLength < 0 ? artist.size() : artistLength);
    r.replace(46, artist.size(), artist);
    r[168] = char(cart.size());
    r.replace(169, cart.size(), cart);
    // A cart that ran past the end would make the array grow, so the record is cut back to its
    // fixed size.
    return r.left(admin::PGSongRecordSize);
}

// The version number takes the first four bytes, little-endian, and the header's text follows at
// offset 4. Overwriting the number alone gives a file whose number and text disagree.
QByteArray musicDataFile(const std::vector<TMusicSong>& songs, qint32 version = 1) {
    QByteArray bytes = formats::musicDataFileHeader();
    qToLittleEndian<qint32>(version, bytes.data());
    for (const TMusicSong& s : songs)
        bytes += formats::musicDataRecord(s);
    return bytes;
}

// The rows as "cart|title|artist|misc-prefix", in cart order.
QStringList rows(database::TDbTable& t) {
    // Refresh comes first so that the list shows what the table holds now. Misc is cut at its
    // first space, which leaves "Added:" or "Updated:" and drops the part that would differ from
    // run to run; an empty note gives an empty last field.
    QStringList out;
    t.Refresh();
    for (t.First(); !t.Eof(); t.Next())
        out << t.AsString("CartNo") + "|" + t.AsString("Title") + "|" + t.AsString("Artist") + "|" +
                   t.AsString("Misc").section(' ', 0, 0);
    return out;
}

// The time stamp is 10 characters of date, a space, 12 of time and a space, 24 together. Cutting
// it off leaves texts that can be compared exactly.
QStringList logTexts(const TnxMusicImportClass& m) {
    QStringList out;
    for (const QString& line : m.ImportLog)
        out << line.mid(24); // after "yyyy/mm/dd hh:mm:ss.zzz "
    return out;
}

// Answers every question with the result set, and keeps the questions.
struct Questions : platform::HeadlessDialogService {
    // The questions pile up in asked until a test clears them, so a test that seeds first must
    // clear the list before it compares.
    int messageDlg(const platform::MessageRequest& r) override {
        asked << r.message;
        return answer;
    }
    QStringList asked;
    // Yes means append when the import finds rows in the table, and opening the log when it
    // reports errors.
    int answer = platform::mrYes;
};

// A member of this type declared first makes uitest::app() run before the members after it are
// built, since members are built in the order they are declared.
struct AppFirst {
    AppFirst() { uitest::app(); }
};

// Gives each test a database of its own and a dialog service that answers at once, so that no
// import waits for an operator.
class MusicImport : public ::testing::Test {
protected:
    void SetUp() override {
        QString message;
        ASSERT_TRUE(db.activate(message)) << message.toStdString();
        platform::setDialogService(&dialogs);
    }
    // TearDown runs before the fixture's members are destroyed. Clearing the service here keeps it
    // from pointing at dialogs after that object is gone.
    void TearDown() override { platform::setDialogService(nullptr); }
    database::TDbTable& music() { return db.nexus->nxTblMusicData; }
    QString file(const QString& name, const QByteArray& bytes) {
        const QString path = db.home.filePath(name);
        EXPECT_TRUE(writeFile(path, bytes));
        return path;
    }
    // Fills an empty table with A1 and B2; with rows already there, the import would ask its
    // append question. A failed ASSERT in here leaves only this function, and the calling test
    // goes on.
    void seed() {
        TnxMusicImportClass m;
        m.pImportMusic(
            file("seed.GMD", musicDataFile({{"A1", "Old One", "Band"}, {"B2", "Old Two", "Band"}})),
            admin::mikTarnGeneric, music());
        ASSERT_EQ(m.ErrorCount, 0);
        // One row without a note, as an edit in the grid may leave it.
        ASSERT_TRUE(music().Locate("CartNo", "B2") && music().Edit());
        // With the note blank, a later update of B2 shows as "Updated:" at the start of the note.
        music().SetFieldValue("Misc", "");
        ASSERT_TRUE(music().Post());
    }

    AppFirst app;
    testsupport::EmbeddedNexus db;
    Questions dialogs;
};

} // namespace

TEST(MusicImportReaders, RiboExportFieldsFollowTheFirstAt) {
    // Eight lines, two of them blank. The heading and "no song here" count among the six but give
    // no song, as they have no "@", so four songs come out.
    const QByteArray text = "Selector export\r\n"
                            "\t \r\n" +
                            riboLine("0012 ", "ab1c", "The Artist", "A Title  ") +
                            riboLine("x", " z9", "Short", "") + "no song here\r\n" + "@ab\r\n" +
                            riboLine("@", "Q1", QByteArray(40, 'a'), QByteArray(60, 't')) + "\r\n";
    int lines = 0;
    const auto songs = admin::parseRiboExport(text, lines);
    EXPECT_EQ(lines, 6); // blank and tab-only lines are not counted
    // Carts are trimmed and put in upper case, " z9" becoming "Z9", and a line that ends early,
    // such as "@ab", leaves its title and artist empty. In the last line the cart is "@Q1 " and
    // two characters are skipped. The 37 for the artist then hold one space and 36 "a", and the 48
    // for the title hold the other four "a" and 44 "t".
    const struct {
        const char* cart;
        QString title;
        QString artist;
    } expected[] = {{"AB1C", "A Title", "The Artist"},
                    {"Z9", "", "Short"},
                    {"AB", "", ""},
                    {"@Q1", "aaaa" + QString(44, 't'), QString(36, 'a')}}; // the first "@" counts
    // A wrong size stops the test here, before the loop indexes expected by the songs' positions.
    ASSERT_EQ(songs.size(), std::size(expected));
    for (std::size_t i = 0; i < songs.size(); ++i) {
        EXPECT_EQ(songs[i].CartNo, expected[i].cart) << i;
        EXPECT_EQ(songs[i].Title, expected[i].title) << i;
        EXPECT_EQ(songs[i].Artist, expected[i].artist) << i;
    }
}

TEST(MusicImportReaders, SongFileLoadsWholeRecordsOnly) {
    testsupport::ProgramFolder home;
    std::vector<QByteArray> records;
    int count = -1;
    QString error;
    const QString missing = home.filePath("SONG.DAT");
    EXPECT_FALSE(admin::fLoadSongFile(missing, records, count, error));
    EXPECT_EQ(error, missing + " does not exist.");
    QByteArray many;
    for (int i = 0; i < 120; ++i) // more than two blocks of 50
        many += songRecord(0, "T" + QByteArray::number(i), "A", "C" + QByteArray::number(i));
    ASSERT_TRUE(writeFile(missing, many));
    ASSERT_TRUE(admin::fLoadSongFile(missing, records, count, error));
    EXPECT_EQ(count, 120);
    // The last record equals the file's last 1024 bytes, so the blocks were joined in order with
    // nothing lost between them.
    EXPECT_EQ(records[119], many.right(1024));
    // Four bytes beyond a whole record refuse the entire file. records still holds the 120 of the
    // load before, so finding it empty shows that a failed load clears it.
    ASSERT_TRUE(writeFile(missing, many + "tail"));
    EXPECT_FALSE(admin::fLoadSongFile(missing, records, count, error));
    EXPECT_EQ(error, "Unable to read records from " + missing);
    EXPECT_TRUE(records.empty());
}

TEST_F(MusicImport, EmptyTableIsFilledWithoutAQuestion) {
    TnxMusicImportClass m;
    const QString path =
        file("a.GMD", musicDataFile({{"X1", "Title \"Quoted\"", "Artist"}, {"X2", "Two", "B"}}));
    m.pImportMusic(path, admin::mikTarnGeneric, music());
    EXPECT_TRUE(dialogs.asked.isEmpty());
    EXPECT_EQ(m.ErrorCount, 0);
    // The quotes inside the title are stored as they came; only the CSV export below doubles them.
    EXPECT_EQ(rows(music()), (QStringList{"X1|Title \"Quoted\"|Artist|Added:", "X2|Two|B|Added:"}));
    EXPECT_EQ(logTexts(m),
              (QStringList{"Import Start: Do not append records.",
                           "Music imported from " + path + ". 2 records processed. [pImportTarnVer01]"}));
    // The page's CSV export of the rows: no header, the quote doubled.
    const QString csv = db.home.filePath("out.CSV");
    // The note is not among the exported columns: cart, title and artist are the whole row.
    ASSERT_TRUE(automation::pExportToCSV_File(csv, music(), false, {}, {}));
    EXPECT_EQ(readFile(csv), "\"X1\",\"Title \"\"Quoted\"\"\",\"Artist\"\r\n\"X2\",\"Two\",\"B\"\r\n");
}

TEST_F(MusicImport, AppendReplaceOrCancelAsAnswered) {
    // After Yes, A1 has the new texts but its note still begins with "Added:", while B2, whose
    // note seed() had blanked, begins with "Updated:". After No the old rows are gone and all
    // three are new. After Cancel both rows stand as seeded.
    const struct {
        int answer;
        QStringList expected;
    } cases[] = {
        {platform::mrYes,
         {"A1|New One|New Band|Added:", "B2|Old Two|Band|Updated:", "C3|Three|Other|Added:"}},
        {platform::mrNo, {"A1|New One|New Band|Added:", "B2|Old Two|Band|Added:", "C3|Three|Other|Added:"}},
        {platform::mrCancel, {"A1|Old One|Band|Added:", "B2|Old Two|Band|"}},
    };
    for (const auto& c : cases) {
        TnxMusicImportClass empty;
        // The rounds share one table, so it is emptied first; seed() then meets no rows and raises
        // no question.
        ASSERT_TRUE(empty.fEmptyMusicTable(music(), true));
        seed();
        // Only the question of the import under test may be left in the list.
        dialogs.asked.clear();
        dialogs.answer = c.answer;
        TnxMusicImportClass m;
        // The B2 row of the file changes nothing but the note; a1 finds A1 without regard to case.
        m.pImportMusic(file("b.DAT", riboLine("", "a1", "New Band", "New One") +
                                         riboLine("", "B2", "Band", "Old Two") +
                                         riboLine("", "c3", "Other", "Three")),
                       admin::mikSelector, music());
        EXPECT_EQ(dialogs.asked, QStringList{"Do yu want to append the imported data?"});
        EXPECT_EQ(rows(music()), c.expected) << c.answer;
        EXPECT_EQ(m.ErrorCount, 0);
    }
}

TEST_F(MusicImport, SongDatRecordsSkippedRefusedAndCut) {
    const QByteArray longArtist(100, 'r');
    // Five records, two of them stored. Marker 7 is passed over without a log line. A title length
    // of 41 exceeds the room of 40, and an artist length of 123 the room of 122, so those two are
    // refused and counted as errors.
    const QString path = file(
        "SONG.DAT", songRecord(0, "Keep Case", "Artist", "ab12") + songRecord(7, "Not A Song", "X", "ZZ99") +
                        songRecord(0, "T", "A", "LONGT", 41) + songRecord(0, "T", "A", "LONA", 40, 123) +
                        songRecord(0, "Long Artist", longArtist, "cd34xyz"));
    TnxMusicImportClass m;
    m.pImportMusic(path, admin::mikPowerGold, music());
    // Carts are cut to four characters, "cd34xyz" to "cd34", and keep their case, unlike those of
    // the Ribo export. The artist of 100 characters fits its field in the file but is cut to 70
    // for the table.
    EXPECT_EQ(rows(music()), (QStringList{"ab12|Keep Case|Artist|Added:",
                                          "cd34|Long Artist|" + QString(70, 'r') + "|Added:"}));
    EXPECT_EQ(m.ErrorCount, 2);
    // The 5 records processed include the skipped one and the two refused ones.
    EXPECT_EQ(
        logTexts(m),
        (QStringList{"Import Start: Do not append records.",
                     "Record refused.  CartNo: LONG Reason: Title too long. [pImportPOWERGOLD]",
                     "Record refused.  CartNo: LONA Reason: Artist too long. [pImportPOWERGOLD]",
                     "Music records imported from " + path + ". 5 records processed. [pImportPOWERGOLD]"}));
}

TEST_F(MusicImport, FilesThatCannotBeReadKeepEveryRow) {
    seed();
    const QStringList before = rows(music());
    const QByteArray text = "Music Data File Version 1";
    QByteArray badText = musicDataFile({{"N1", "N", "N"}});
    // The new text is as long as the old one, so everything after it keeps its offset and only the
    // text is wrong.
    badText.replace(4, text.size(), "Music Data File Version 9");
    // counted tells whether the failure raises ErrorCount. It does for the POWERGOLD and Selector
    // files; for the tarnTools files the log line is the only sign.
    const struct {
        int kind;
        QString name;
        QByteArray bytes; // empty name: the file is missing
        bool counted;
        QString line;
    } cases[] = {
        {admin::mikPowerGold, "SONG.DAT", songRecord(0, "T", "A", "N1") + "x", true,
         "Unable to load the song data from: %1. Error: Unable to read records from %1"},
        {admin::mikPowerGold,
         "",
         {},
         true,
         "Unable to load the song data from: %1. Error: %1 does not exist."},
        {admin::mikTarnGeneric, "v2.GMD", musicDataFile({{"N1", "N", "N"}}, 2), false,
         "Unknown version of music data file (%1) 2:Music Data File Version 1"},
        {admin::mikTarnGeneric, "bad.GMD", badText, false,
         "Invalid music data file (%1) 1:Music Data File Version 9"},
        {admin::mikTarnGeneric, "zero.GMD", QByteArray(), false, "File length of %1 is zero."},
        {admin::mikTarnGeneric, "short.GMD", QByteArray(100, '\1'), false,
         "Failed to read music data file header. [ %1 ]"},
        {admin::mikTarnGeneric, "", {}, false, "Unable to open the music data file: %1"},
        {admin::mikSelector, "", {}, true, "Unable to read the music file %1: "},
    };
    for (const auto& c : cases) {
        const QString path = c.name.isEmpty() ? db.home.filePath("missing.file") : file(c.name, c.bytes);
        // No asks for the old rows to be replaced, the answer with the most to lose. The rows must
        // still be the same after a file that could not be read.
        dialogs.answer = platform::mrNo; // replace
        TnxMusicImportClass m;
        m.pImportMusic(path, c.kind, music());
        EXPECT_EQ(rows(music()), before) << path.toStdString();
        EXPECT_EQ(m.ErrorCount, c.counted ? 1 : 0) << path.toStdString();
        // The start line and the failure, nothing else. It is an ASSERT because the next check
        // reads the second line.
        ASSERT_EQ(m.ImportLog.size(), 2);
        // arg() fills every %1 in the text, so the path may appear twice. Only the start is
        // compared, as the Selector line goes on with a reason after the colon.
        EXPECT_TRUE(logTexts(m)[1].startsWith(c.line.arg(path))) << logTexts(m)[1].toStdString();
    }
}

TEST_F(MusicImport, CaseChangeAndEmptying) {
    TnxMusicImportClass m;
    m.pImportMusic(file("c.GMD", musicDataFile({{"P1", "the long and/winding road", "o'BRIEN-smith"},
                                                {"P2", "(live) at wembley", "ac/dc"}})),
                   admin::mikTarnGeneric, music());
    // The second round works on the result of the first. In proper case a letter after a space,
    // slash, hyphen or opening bracket becomes a capital, but not one after an apostrophe:
    // "o'BRIEN-smith" turns into "O'brien-Smith".
    const struct {
        int mode;
        QStringList expected;
        QString line;
    } cases[] = {
        {0,
         {"P1|The Long And/Winding Road|O'brien-Smith|Added:", "P2|(Live) At Wembley|Ac/Dc|Added:"},
         "Music Proper-Cased. 2 records processed. [pCapitalizeMusic]"},
        {1,
         {"P1|THE LONG AND/WINDING ROAD|O'BRIEN-SMITH|Added:", "P2|(LIVE) AT WEMBLEY|AC/DC|Added:"},
         "Music UPPER-CASED. 2 records processed. [pCapitalizeMusic]"},
    };
    for (const auto& c : cases) {
        TnxMusicImportClass change;
        change.pCapitalizeMusic(c.mode, music());
        EXPECT_EQ(rows(music()), c.expected);
        EXPECT_EQ(logTexts(change).last(), c.line);
        EXPECT_EQ(change.ErrorCount, 0);
    }
    TnxMusicImportClass empty;
    // Set by hand so that the check below shows the emptying resets the count.
    empty.ErrorCount = 3;
    EXPECT_TRUE(empty.fEmptyMusicTable(music(), true));
    EXPECT_EQ(empty.ErrorCount, 0);
    EXPECT_TRUE(rows(music()).isEmpty());
    // The import log is saved whole, replacing an earlier file.
    const QString saved = m.pSaveImportLog(db.home.path());
    EXPECT_EQ(saved, db.home.filePath("MusicImport_EventLog.Txt"));
    // Each log entry is one line of the file. Empty parts are skipped so that a line break at the
    // end does not count as an entry.
    EXPECT_EQ(QString::fromLatin1(readFile(saved)).split("\r\n", Qt::SkipEmptyParts).size(),
              m.ImportLog.size());
}

TEST_F(MusicImport, RepeatedCartIsRefusedAloneOnTheEmbeddedDatabase) {
    TnxMusicImportClass m;
    m.pImportMusic(
        file("r.GMD", musicDataFile({{"R1", "First", "A"}, {"R1", "Second", "B"}, {"R2", "Third", "C"}})),
        admin::mikTarnGeneric, music());
    // The first R1 stays, the second is refused, and R2 after it still goes in.
    EXPECT_EQ(rows(music()), (QStringList{"R1|First|A|Added:", "R2|Third|C|Added:"}));
    EXPECT_EQ(m.ErrorCount, 1);
    // The reason is the database's own wording, so only the text before it and the mark after it
    // are checked.
    EXPECT_TRUE(logTexts(m)[1].startsWith("Record insert failed.  CartNo: R1 Reason: "))
        << logTexts(m)[1].toStdString();
    EXPECT_TRUE(logTexts(m)[1].endsWith(" [pImportTarnVer01]"));
}

TEST_F(MusicImport, NotADatabaseTableIsRefused) {
    // Built by hand and not taken from the database module, which is enough for both calls to
    // refuse it.
    database::TDbTable loose("nxTblLoose", "Music");
    TnxMusicImportClass m;
    m.pImportMusic(file("x.GMD", musicDataFile({{"A", "B", "C"}})), admin::mikTarnGeneric, loose);
    EXPECT_EQ(m.ErrorCount, 1);
    // One line in the log, without "Import Start": the table is checked before the import begins.
    EXPECT_EQ(logTexts(m), QStringList{"Dataset nxTblLoose is not a NexusDB table."});
    EXPECT_FALSE(m.fEmptyMusicTable(loose, true));
}

// On the PostgreSQL test server: a refused row does not abort the rest, and a deferred check that
// fails at the commit leaves the table as it was.
TEST(MusicImportPostgres, RefusedRowsAndAFailedCommit) {
    CV_REQUIRE_PG_SERVER();
    AppFirst app;
    testsupport::EmbeddedNexus db;
    const QString ini = db.nexus->DBIniFileName;
    QString stored;
    // The login has to be in the ini file before fActivateDatabase is called, because the module
    // reads it from there.
    ASSERT_TRUE(database::protectPassword(database::test::PgServer::Password, ini, stored));
    settings::TpvIniFile(ini).WriteString("Database", "DefRemSrvrUserName", database::test::PgServer::User);
    settings::TpvIniFile(ini).WriteString("Database", "DefRemSrvrPassword", stored);
    QString message;
    ASSERT_TRUE(db.nexus->fActivateDatabase(database::test::PgServer::instance().serverName(), false,
                                            QString(), false, message))
        << message.toStdString();
    Questions dialogs;
    platform::setDialogService(&dialogs);
    database::TDbTable& music = db.nexus->nxTblMusicData;
    const QString path = db.home.filePath("r.GMD");
    ASSERT_TRUE(
        writeFile(path, musicDataFile({{"R1", "First", "A"}, {"R1", "Second", "B"}, {"R2", "Third", "C"}})));
    TnxMusicImportClass m;
    m.pImportMusic(path, admin::mikTarnGeneric, music);
    // In PostgreSQL a failed statement blocks the rest of its transaction until a rollback, at
    // least to a savepoint. R2 being there shows that the second R1 did not take the following
    // rows with it.
    EXPECT_EQ(rows(music), (QStringList{"R1|First|A|Added:", "R2|Third|C|Added:"}));
    EXPECT_EQ(m.ErrorCount, 1);

    // An initially deferred constraint trigger fires at the commit. Both rows of the next file are
    // therefore inserted without an error, and 'Bad' is refused only when the whole import is
    // about to be kept.
    ASSERT_TRUE(database::test::PgServer::instance().psql(
        "CREATE FUNCTION refuse_bad() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
        "IF NEW.\"Title\" = 'Bad' THEN RAISE EXCEPTION 'bad title'; END IF; RETURN NEW; END $$; "
        "CREATE CONSTRAINT TRIGGER music_bad AFTER INSERT OR UPDATE ON \"Music\" "
        "DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION refuse_bad();",
        "Corvane"));
    const QString bad = db.home.filePath("bad.GMD");
    ASSERT_TRUE(writeFile(bad, musicDataFile({{"S1", "Good", "A"}, {"S2", "Bad", "B"}})));
    dialogs.answer = platform::mrNo; // replace: the emptying is undone with the rest
    TnxMusicImportClass failed;
    failed.pImportMusic(bad, admin::mikTarnGeneric, music);
    EXPECT_EQ(rows(music), (QStringList{"R1|First|A|Added:", "R2|Third|C|Added:"}));
    // The failed commit counts as one error for the whole import, not one for each row.
    EXPECT_EQ(failed.ErrorCount, 1);
    EXPECT_TRUE(logTexts(failed).join('\n').contains("the music table is as it was"))
        << logTexts(failed).join('\n').toStdString();
    platform::setDialogService(nullptr);
}

TEST(MusicSystemSelection, SortedListPreselectionAndTheEmptyChoice) {
    AppFirst app;
    Questions dialogs;
    platform::setDialogService(&dialogs);
    {
        // Built without a kind, so no system is selected and OK starts disabled.
        admin::TfrmSelectMusicSystemCX none;
        EXPECT_EQ(none.windowTitle(), "Music System Selection");
        QStringList names;
        for (int i = 0; i < none.SystemList->count(); ++i)
            names << none.SystemList->item(i)->text();
        EXPECT_EQ(names, (QStringList{"MusicMaster (Ribo Export)", "POWERGOLD", "Selector (Ribo Export)",
                                      "tarnTools Generic"}));
        EXPECT_FALSE(none.OKButton->isEnabled());
        // The dialog must be shown before accept() is called; otherwise its being visible
        // afterwards would not prove that it refused to close.
        none.show();
        none.accept();
        EXPECT_EQ(dialogs.asked, QStringList{"Select a Music Scheduling System."});
        EXPECT_TRUE(none.isVisible());
        none.SystemList->setCurrentRow(1);
        EXPECT_TRUE(none.OKButton->isEnabled());
        // The list is sorted by name, so the kind has to come from the chosen entry and not from
        // its row number.
        EXPECT_EQ(none.selectedKind(), admin::mikPowerGold);
        EXPECT_EQ(none.DescriptionLabel->text(), "POWERGOLD music database (SONG.DAT file).");
    }
    admin::TfrmSelectMusicSystemCX last(admin::mikTarnGeneric);
    EXPECT_TRUE(last.OKButton->isEnabled());
    EXPECT_EQ(last.selectedKind(), admin::mikTarnGeneric);
    EXPECT_EQ(last.DescriptionLabel->text(), "A music data file created by a tarnTools utility.");
    platform::setDialogService(nullptr);
}

TEST_F(MusicImport, ImportCommandRemembersTheKindAndOffersTheLog) {
    // The repeated cart makes one row fail, which is what brings up the question about the
    // details.
    const QString path = file("dup.GMD", musicDataFile({{"D1", "One", "A"}, {"D1", "Two", "B"}}));
    settings::TpvIniFile ini(db.home.filePath("CorvaneSetup.ini"));
    // The stored kind is what the selection dialog preselects, so accepting it without a choice
    // imports a tarnTools file.
    ini.WriteInteger("MusicData", "LastImpType", admin::mikTarnGeneric);
    QStringList logged, viewed;
    std::vector<bool> busy;
    // The callbacks record what the command reports, the file it opens and its busy state, in
    // place of the setup window.
    const admin::TMusicDataPage page{
        &music(),
        &ini,
        nullptr,
        db.home.path(),
        [&](const QString& t, int level) { logged << t + "/" + QString::number(level); },
        [&](const QString& f) { viewed << f; },
        [&](bool b) { busy.push_back(b); }};
    // The file request goes through the headless presets of this service.
    dialogs.presets().add("Open", path);
    // Queued before the command starts, because the command waits in the modal dialog until
    // something closes it.
    uitest::whenModal([](QDialog* d) { d->accept(); }); // the preselected system
    admin::pImportMusicData(page);
    EXPECT_EQ(ini.ReadString("MusicData", "LastImpType", ""), "3");
    EXPECT_EQ(ini.ReadString("MusicData", "LastImpFolder", ""), db.home.path());
    // The import is logged as done, with level 0, although one of its rows was refused; the errors
    // are reported by the question instead.
    EXPECT_EQ(logged, QStringList{"Music data imported from: " + path + "./0"});
    // Busy is switched on once and off once, also when the import had errors.
    EXPECT_EQ(busy, (std::vector<bool>{true, false}));
    EXPECT_EQ(dialogs.asked, QStringList{"Errors occurred during import.\r\nView details?"});
    // The default answer is Yes, so the saved log goes to the viewer.
    EXPECT_EQ(viewed, QStringList{db.home.filePath("MusicImport_EventLog.Txt")});
    EXPECT_TRUE(readFile(viewed.value(0)).contains("Record insert failed.  CartNo: D1"));
    EXPECT_EQ(rows(music()), QStringList{"D1|One|A|Added:"});
}

// The server list's saved login is the one the database module logs in with.
TEST(ServerListPostgres, TheSavedDefaultLoginConnects) {
    CV_REQUIRE_PG_SERVER();
    AppFirst app;
    testsupport::EmbeddedNexus db;
    const QString server = database::test::PgServer::instance().serverName();
    settings::TpvIniFile ini(db.nexus->DBIniFileName);
    const admin::TServerEntry login{
        server, database::test::PgServer::User, database::test::PgServer::Password, {}, true};
    // The same entry is passed as the list's only server and as the default login.
    ASSERT_TRUE(admin::saveServerList(ini, {login}, login));
    // The password must not stand in the file as plain text.
    EXPECT_FALSE(readFile(ini.FileName()).contains(database::test::PgServer::Password));
    QString message;
    // Nothing but saveServerList has written a login for this test, so a connection proves that
    // the module can read back what the list saved.
    EXPECT_TRUE(db.nexus->fActivateDatabase(server, false, QString(), false, message))
        << message.toStdString();
    EXPECT_TRUE(db.nexus->DatabaseActive());
}
