// Loading and saving play-log files.
#include "common/formats/pvRiboGenLog.h"

#include "logFixtures.h"
#include "platform/clock.h"
#include "tests/support/privateTmpfs.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace formats;
using namespace fixtures;

namespace {

// Eight lines of 69 bytes: 67 columns and the CR LF pair. They mix upper-case and lower-case
// letters, an open avail and a blank line, so that a byte comparison after saving covers many line
// forms at once.
QByteArray dayLog() {
    QByteArray b;
    b += infoLine();
    b += logLine('P', "0600", QByteArray("MORNING SHOW").leftJustified(31, ' ') + "06000    SHOW");
    b += cart("0600", "01", "AB12", "FIRST SPOT", "00030");
    b += cart("0600", "02", "****", "OPEN AVAIL", "00060");
    b += logLine('L', "0601", "CALL THE NEWSROOM");
    b += logLine('D', "0602", QByteArray("PV01").leftJustified(26, ' ') + "$RUN FUNCTION");
    b += logLine('c', "0602", cartBody("01", "cd34", "lower case cart", "00330"));
    b += logLine('B', "0603", "");
    return b;
}

// Collects the load and save events as short texts, so that one list comparison checks their
// order, percent and flags. The handlers capture this, so the object must stay alive, and must not
// be copied or moved, as long as the component can still fire them.
struct Events {
    QStringList seen;
    QStringList errors;
    void attach(TpvRiboGenLog& g) {
        g.OnLoadBegin = [this](QObject*, int p, bool saving, const QString&) {
            // The bool is formatted as a number: "load begin 0 0" means percent 0 and saving
            // false.
            seen << QString("load begin %1 %2").arg(p).arg(saving);
        };
        g.OnLoadEnd = [this](QObject*, int p, bool ok) { seen << QString("load end %1 %2").arg(p).arg(ok); };
        // The list replaces the earlier one, so errors holds the lines of the last report and
        // stays empty if no report arrives.
        g.OnLogLoadError = [this](QObject*, const QStringList& list) { errors = list; };
        g.OnSaveBegin = [this](QObject*, int p, bool saving, const QString&) {
            seen << QString("save begin %1 %2").arg(p).arg(saving);
        };
        g.OnSaveEnd = [this](QObject*, int p, bool ok) { seen << QString("save end %1 %2").arg(p).arg(ok); };
    }
};

} // namespace

// Each test gets its own folder, component and dialog recorder. The questions a save would put to
// the user end up in dialogs.questions, where their number, text and order can be checked.
class LogFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    TpvRiboGenLog genLog;
    RecordingDialogs dialogs;
    QString path(const char* name) const { return dir.path() + "/" + name; }
};

// Loads a log and saves it over its own file. The bytes must come back unchanged although the
// elements in memory differ from the file lines, for instance in body column 62.
TEST_F(LogFileTest, DayLogRoundTripsByteForByte) {
    const QByteArray bytes = dayLog();
    ASSERT_TRUE(writeFile(path("0305.LOG"), bytes));
    TRiboLogArray log;
    Events ev;
    ev.attach(genLog);
    ASSERT_TRUE(genLog.fLoadLog(path("0305.LOG"), log, 100));
    ASSERT_EQ(log.size(), 8u);
    EXPECT_TRUE(ev.errors.isEmpty());
    EXPECT_EQ(log[0].RecordID, 100);
    EXPECT_EQ(log[7].RecordID, 107);
    EXPECT_EQ(log[2].Body[61], 0); // body column 62 is a zero byte in memory
    EXPECT_EQ(log[2].AiredOK, 0);
    EXPECT_EQ(TpvRiboGenLog::fGetItemType(log[3]), litOpenAvail);

    // The third argument asks for four-digit cart lengths and the fourth for a beep along with the
    // overwrite question. Both are off here, so the lengths are written as they were read.
    ASSERT_TRUE(genLog.fSaveLog(path("0305.LOG"), log, false, false));
    EXPECT_EQ(readFile(path("0305.LOG")), bytes);
    EXPECT_EQ(ev.seen, QStringList({"load begin 0 0", "load end 100 1", "save begin 0 1", "save end 100 1"}));
    // The overwrite was asked, answered Yes, and nothing but the log is left in the folder.
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_EQ(dialogs.questions[0].message,
              "The log " + path("0305.LOG").toUpper() + " already exists.\nOverwrite it?");
    EXPECT_EQ(dialogs.questions[0].type, platform::MsgDlgType::mtWarning);
    EXPECT_EQ(dialogs.questions[0].buttons, platform::mbYesNo);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"0305.LOG"}));

    // The replaced file keeps its permissions.
    const auto mode = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(path("0305.LOG"), mode));
    ASSERT_TRUE(genLog.fSaveLog(path("0305.LOG"), log, false, false));
    // QFile::permissions also reports the rights of the current user, which are not part of mode.
    // The mask keeps the owner, group and other bits, so the comparison does not depend on who
    // runs the test.
    const auto ownerGroupOther = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                 QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther |
                                 QFile::ExeOther;
    EXPECT_EQ(QFile::permissions(path("0305.LOG")) & ownerGroupOther, mode);
}

// Puts one irregular line form after another into a single file, so that a loader losing its place
// on one of them would also spoil the lines behind it.
TEST_F(LogFileTest, ShortLinesArePaddedLongLinesCutAndUnknownLettersReported) {
    QByteArray bytes = infoLine();
    bytes += "L0700SHORT NOTE\r\n";                      // padded with spaces
    bytes += "L0701" + QByteArray(70, 'x') + "TAIL\r\n"; // cut at 68 characters
    bytes += "X0702UNKNOWN LETTER\r\n";                  // skipped, reported
    // The length 16 has to be given, because a QByteArray built from the bare text would end at
    // the zero byte. It counts 5 for type and time, 9 for the body with its zero, and 2 for the
    // line end.
    bytes += QByteArray("L0703ZERO\0BYTE\r\n", 16);      // zero read as space
    bytes += QByteArray("L0704NEXT\r\n");
    bytes += QByteArray("L0705CUT AT A PARTIAL LINE WITH NO LINE END"); // the file ends mid-line
    ASSERT_TRUE(writeFile(path("cut.log"), bytes));

    TRiboLogArray log;
    Events ev;
    ev.attach(genLog);
    ASSERT_TRUE(genLog.fLoadLog(path("cut.log"), log, 1));
    // Seven lines are in the file and the "X" line is dropped, which leaves six. The last line
    // counts although it has no line end.
    ASSERT_EQ(log.size(), 6u);
    EXPECT_EQ(log[1].bodyBytes(1, 61), QByteArray("SHORT NOTE").leftJustified(61, ' '));
    EXPECT_EQ(log[2].bodyBytes(1, 61), QByteArray(61, 'x'));
    EXPECT_EQ(log[2].Body[61], 0);
    EXPECT_EQ(log[3].bodyBytes(1, 10), "ZERO BYTE ");
    EXPECT_EQ(log[4].logTimeText(), "0704");
    EXPECT_EQ(log[5].bodyBytes(1, 61),
              QByteArray("CUT AT A PARTIAL LINE WITH NO LINE END").leftJustified(61, ' '));
    // Record IDs follow the stored elements, not the file's lines.
    EXPECT_EQ(log[4].RecordID, 5);
    ASSERT_EQ(ev.errors.size(), 1);
    EXPECT_EQ(ev.errors[0], "Line 4: \"" + QString("X0702UNKNOWN LETTER").leftJustified(69, ' ') + "\"");
}

TEST_F(LogFileTest, LineFeedOnlyFileGrowsPastItsEstimate) {
    QByteArray bytes;
    for (int i = 0; i < 40; ++i)
        bytes += "L1000NOTE\n"; // ten bytes a line: the size estimate is 5 lines
    ASSERT_TRUE(writeFile(path("lf.log"), bytes));
    // The 400 bytes divided by 69 give an estimate of 5 elements, but 40 arrive, so the array must
    // grow while loading.
    TRiboLogArray log;
    QList<int> progress;
    genLog.OnLoadProgress = [&](QObject*, int p) { progress << p; };
    ASSERT_TRUE(genLog.fLoadLog(path("lf.log"), log, 0));
    EXPECT_EQ(log.size(), 40u);
    // The one event comes at element 30. Against the estimate of 5 it would be 30 * 100 / 5 = 600
    // percent, which is held at 100.
    EXPECT_EQ(progress, QList<int>({100})); // every 30 elements, never past 100
}

// The two failures treat the caller's array differently. A file that opens but is too short
// empties it, while a file that cannot be opened leaves it alone. Neither length may be taken as a
// sign of success.
TEST_F(LogFileTest, FilesShorterThanOneLineOrMissingFail) {
    // One byte less than a full line of 69, the longest file that must still be refused.
    ASSERT_TRUE(writeFile(path("short.log"), QByteArray(68, 'L')));
    TRiboLogArray log(3);
    Events ev;
    ev.attach(genLog);
    EXPECT_FALSE(genLog.fLoadLog(path("short.log"), log, 0));
    EXPECT_TRUE(log.empty());
    // The length is judged before any event goes out, so a listener sees neither a begin nor an
    // end for such a file.
    EXPECT_TRUE(ev.seen.isEmpty());

    TRiboLogArray kept(2);
    EXPECT_FALSE(genLog.fLoadLog(path("missing.log"), kept, 0));
    EXPECT_EQ(kept.size(), 2u); // a file that cannot be opened leaves the caller's array alone
}

// The log is loaded, changed in memory and saved with the four-digit option on, and the output is
// then checked by byte position. Line n starts at n * 69, and the cart length stands at offset 38
// of its line: 5 columns of type and time, then body column 34.
TEST_F(LogFileTest, SaveWritesLineRulesAndTheFourDigitOption) {
    TRiboLogArray log;
    ASSERT_TRUE(writeFile(path("in.log"), infoLine() + cart("1000", "01", "AB12", "SPOT", "00330") +
                                              logLine('c', "1000", cartBody("02", "AB13", "LOWER", "00330")) +
                                              cart("1000", "03", "AB14", "LONG", "10330") +
                                              cart("1000", "04", "AB15", "SPACES", "330  ")));
    ASSERT_TRUE(genLog.fLoadLog(path("in.log"), log, 0));
    // Index 61 is body column 62, and with the 5 columns before the body it falls on offset 66 of
    // the line.
    log[0].Body[61] = 'Z'; // whatever body column 62 holds, line column 67 is written as a space
    log[1].AiredOK = 1;    // run-time state never reaches the file
    log[1].setTitleText("TITLE");

    ASSERT_TRUE(genLog.fSaveLog(path("out.log"), log, true, true));
    // The beep was asked for in the call, but it goes with the overwrite question and stays silent
    // without one.
    EXPECT_TRUE(dialogs.questions.empty()); // a new file is not asked about
    EXPECT_EQ(dialogs.beeps, 0);
    const QByteArray out = readFile(path("out.log"));
    ASSERT_EQ(out.size(), 5 * 69);
    EXPECT_EQ(out.mid(0 * 69 + 66, 3), " \r\n");
    EXPECT_EQ(out.mid(1 * 69 + 38, 5), "0330 "); // upper-case "C": four digits and a space
    EXPECT_EQ(out.mid(2 * 69 + 38, 5), "00330"); // lower-case "c" keeps its five digits
    EXPECT_EQ(out.mid(3 * 69 + 38, 5), "10330"); // 103 minutes have no four-digit form
    EXPECT_EQ(out.mid(4 * 69 + 38, 5), "330  "); // not five characters: left as it stands
    // Comparing the whole line of element 1 shows that neither AiredOK nor the title set above has
    // changed any column; the length is the one field that differs from the input.
    EXPECT_EQ(out.mid(69, 69), cart("1000", "01", "AB12", "SPOT", "0330 "));
}

// Answering No must stop the save before anything is touched: the call returns false, the old
// contents stay, and no save event is fired.
TEST_F(LogFileTest, OverwriteQuestionBeepAndRefusal) {
    ASSERT_TRUE(writeFile(path("day.log"), "old contents"));
    TRiboLogArray log(1);
    // fromBytes() gets a bare pointer without a length, so the buffer has to supply as many bytes
    // as the record reads.
    log[0] = TRiboLogRec::fromBytes(QByteArray(172, ' ').constData());
    Events ev;
    ev.attach(genLog);
    dialogs.answers = {platform::mrNo};
    EXPECT_FALSE(genLog.fSaveLog(path("day.log"), log, false, true));
    EXPECT_EQ(dialogs.beeps, 1);
    EXPECT_EQ(readFile(path("day.log")), "old contents");
    EXPECT_TRUE(ev.seen.isEmpty());
}

TEST_F(LogFileTest, SaveFailuresAreShownAndLeaveTheOldFile) {
    TRiboLogArray log(1);
    // The folder does not exist, so there is no file to ask about and the error is the one dialog
    // shown.
    EXPECT_FALSE(genLog.fSaveLog(path("no/such/folder/x.log"), log, false, false));
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_EQ(dialogs.questions[0].message,
              "Unable to create the file: \n" + path("no/such/folder/x.log") + ".");
    EXPECT_EQ(dialogs.questions[0].type, platform::MsgDlgType::mtError);

    // A folder in the log's place cannot be replaced.
    ASSERT_TRUE(QDir(dir.path()).mkdir("taken.log"));
    // Clearing the list drops the message of the first failure, so the count and the index below
    // belong to this save alone. The error is the second dialog here, not the first as above.
    dialogs.questions.clear();
    EXPECT_FALSE(genLog.fSaveLog(path("taken.log"), log, false, false));
    ASSERT_EQ(dialogs.questions.size(), 2u);
    EXPECT_EQ(dialogs.questions[1].message,
              "Unable to open " + path("taken.log") + ".\nAccess to the file was denied.");
    EXPECT_TRUE(QFileInfo(path("taken.log")).isDir());
}

TEST_F(LogFileTest, SavedFileCarriesTheSaveTime) {
    // The clock is declared before the ScopedClock that refers to it, so it is destroyed after it.
    // With the time held still, the stamp on the file can be compared exactly.
    platform::ManualClock clock(platform::EncodeDate(2024, 3, 5) + platform::EncodeTime(10, 20, 30, 0));
    platform::ScopedClock use(clock);
    TRiboLogArray log(1);
    ASSERT_TRUE(genLog.fSaveLog(path("stamp.log"), log, false, false));
    const QDateTime expected = platform::toQDateTime(clock.now());
    EXPECT_EQ(QFileInfo(path("stamp.log")).lastModified(), expected);
    // The file is not read before this check, because reading it could move its last access time.
    EXPECT_EQ(QFileInfo(path("stamp.log")).lastRead(), expected);
    EXPECT_FALSE(TpvRiboGenLog::fSetFileDateTime(path("missing.log"), clock.now()));
}

TEST_F(LogFileTest, FileSizeDiskFreeAndStrings) {
    ASSERT_TRUE(writeFile(path("a.log"), dayLog()));
    // Eight lines of 69 bytes make 552. A missing file gives 0, so a size of 0 does not tell an
    // empty file from an absent one.
    EXPECT_EQ(TpvRiboGenLog::fGetFileSize(path("a.log")), 8 * 69);
    EXPECT_EQ(TpvRiboGenLog::fGetFileSize(path("none.log")), 0);
    // The path names a file, and the figure is for the drive that holds it. A folder that does not
    // exist gives 0 rather than an error.
    EXPECT_GT(TpvRiboGenLog::fGetDiskFree(path("a.log")), 0);
    EXPECT_EQ(TpvRiboGenLog::fGetDiskFree("/no/such/folder/a.log"), 0);

    TRiboLogArray log;
    // Starts with an entry so that the next two checks show the list being emptied even when the
    // call fails for an empty log.
    QStringList list{"stale"};
    EXPECT_FALSE(genLog.fLogToStrings(log, list));
    EXPECT_TRUE(list.isEmpty());
    ASSERT_TRUE(genLog.fLoadLog(path("a.log"), log, 0));
    // Index 10 is body column 11, so "CALL THE N" remains and the rest of the string is filled
    // with spaces. The length stays at 67, a file line without its CR LF.
    log[4].Body[10] = 0; // the body ends at its first zero byte
    ASSERT_TRUE(genLog.fLogToStrings(log, list));
    ASSERT_EQ(list.size(), 8);
    for (const QString& s : list)
        EXPECT_EQ(s.size(), 67);
    EXPECT_EQ(list[0], QString::fromLatin1(infoLine().left(67)));
    EXPECT_EQ(list[4], QString("L0601CALL THE N").leftJustified(67, ' '));
}

// Starts from five elements, the first one marked with a letter, to show that the old contents are
// dropped and the remaining element equals a default record.
TEST_F(LogFileTest, NewLogArrayHoldsOneClearedElement) {
    TRiboLogArray log(5);
    log[0].LineType = 'C';
    ASSERT_TRUE(genLog.fNewLogArray(log));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], TRiboLogRec());
    EXPECT_EQ(TpvRiboGenLog::Version(), "2.13 (11/16/2008)");
}

TEST_F(LogFileTest, RefusesWhenTheDiskLacksRoom) {
    // A 64 KB file system over the folder.
    CV_ON_PRIVATE_TMPFS(dir.path(), "64k", [&] {
        // At 69 bytes an element this is more than twice the 65,536 bytes of the file system,
        // while the ten elements below need 690 and fit.
        TRiboLogArray log(2000); // 138,000 bytes
        const bool saved = genLog.fSaveLog(path("big.log"), log, false, false);
        // Taken before the small save, so that the count covers the refused save alone. The checks
        // are gathered into the one bool the lambda returns, and a new check has to join that
        // expression to have an effect.
        const bool told = dialogs.questions.size() == 1 &&
                          dialogs.questions[0].message ==
                              "There's not enough disk space on the target drive to save the finished log." &&
                          dialogs.questions[0].type == platform::MsgDlgType::mtError;
        TRiboLogArray small(10);
        const bool smallSaved = genLog.fSaveLog(path("small.log"), small, false, false);
        return !saved && told && !QFileInfo::exists(path("big.log")) && smallSaved;
    });
}
