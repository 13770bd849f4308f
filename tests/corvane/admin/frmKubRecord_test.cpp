/*
 * Drives the .Kub header dialog through its edits and Commit button and checks what a commit does
 * to the file, byte by byte. Fixture writes a cart file, sets its time back, keeps its bytes in
 * before and loads it into the dialog. A test then changes edits, commits and compares the file
 * with a copy of before that is patched at the expected offsets. Messages and log lines are
 * collected on the way, so a refusal can be told from a write. The dialog's tag() gives the
 * outcome: 1 after a write, 0 after a refusal.
 */
#include "corvane/admin/frmKubRecord.h"

#include "common/formats/kubFixture.h"
#include "common/ui/uiTestApp.h"
#include "corvane/admin/adminTestDialogs.h"
#include "platform/dialogservice.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

using admin::TfrmKubRecord;
using namespace kubtest;

namespace {

// Size of the audio behind the header. The file size of 6,144 expected below is these 4096 bytes
// plus a header of 2048.
constexpr int kAudioBytes = 4096;

// A failed open is recorded but does not stop the test: the array is then empty, and the caller
// goes on to compare it.
QByteArray readAll(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

// Sets the file's modification time seconds from now.
void touch(const QString& path, int secondsFromNow) {
    struct utimbuf t;
    t.actime = t.modtime = time(nullptr) + secondsFromNow;
    // ASSERT_EQ returns from the function it stands in, so touch() has to be void. A failure
    // leaves touch() alone; the caller carries on.
    ASSERT_EQ(::utime(QFile::encodeName(path).constData(), &t), 0);
}

// The offsets at which two images differ.
std::vector<int> differences(const QByteArray& a, const QByteArray& b) {
    // Offsets come out in ascending order. When the lengths differ, -1 is added at the end,
    // because no offset in the shared part would show that. An empty result therefore means same
    // bytes and same length, and {130} means that this one byte changed.
    std::vector<int> out;
    for (int i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] != b[i])
            out.push_back(i);
    if (a.size() != b.size())
        out.push_back(-1);
    return out;
}

// One cart file and the dialog that was loaded from it. The file name is a parameter because it
// decides the kind of cart: TEST01.Kub is a whole cart, TEST01-1.Kub is a cut.
struct Fixture {
    explicit Fixture(const KubFixture& kub, const QString& name = QStringLiteral("TEST01.Kub")) {
        path = dir.path() + "/" + name;
        EXPECT_TRUE(kub.write(path, kAudioBytes));
        // The time has to be set before the load, since a commit compares the file's stamp with
        // the one found when the edit began. If the stamp changed after the load, the commit would
        // ask for confirmation.
        touch(path, -100); // well before any commit
        before = readAll(path);
        // Installed ahead of the load, so lines logged while loading would be caught as well.
        dlg.LogWriter = [this](const QString& line) { log << line; };
        // A constructor cannot return the result, so it is kept in ok for the test to assert
        // before it uses the dialog.
        ok = dlg.fLoadKubRecord(path, true);
    }
    // click() does nothing on a disabled button, so a commit blocked in that way would leave
    // tag(), the messages and the file as they were.
    void commit() { dlg.CommitButton->click(); }
    QByteArray now() const { return readAll(path); }
    bool logHas(const QString& part) const {
        for (const QString& l : log)
            if (l.contains(part))
                return true;
        return false;
    }

    // The order of the members counts. The application and the dialog answers are in place before
    // dlg is constructed, and log is declared ahead of dlg so that it still exists while dlg is
    // destroyed, as LogWriter appends to it.
    admintest::AppFirst app;
    admintest::Dialogs dialogs;
    QTemporaryDir dir;
    QString path;
    QByteArray before;
    QStringList log;
    TfrmKubRecord dlg;
    bool ok = false;
};

} // namespace

TEST(KubRecordDialog, ShowsTheHeaderOfASingleCart) {
    Fixture t(singleCart(V12, "MORNING SHOW OPEN", 4000));
    ASSERT_TRUE(t.ok);
    EXPECT_EQ(t.dlg.CartLabel->text(), QStringLiteral("Cart Number: TEST01"));
    EXPECT_EQ(t.dlg.DescriptionEdit->text(), QStringLiteral("MORNING SHOW OPEN"));
    EXPECT_EQ(t.dlg.AgencyEdit->text(), QStringLiteral("AGENCY"));
    EXPECT_EQ(t.dlg.LogLengthEdit->text(), QStringLiteral("3:30"));
    ASSERT_EQ(t.dlg.DistributionList->count(), 16);
    EXPECT_EQ(t.dlg.DistributionList->item(0)->text(), QStringLiteral("Station Node 01"));
    EXPECT_EQ(t.dlg.DistributionList->item(15)->text(), QStringLiteral("Station Node 16"));
    // Bits 0 and 2 are set in the fixture's distribution word, 0x0005, so the first and the third
    // node are ticked.
    std::vector<int> checked;
    for (int i = 0; i < 16; ++i)
        if (t.dlg.DistributionList->item(i)->checkState() == Qt::Checked)
            checked.push_back(i);
    EXPECT_EQ(checked, (std::vector<int>{0, 2}));
    EXPECT_EQ(t.dlg.OwnerSpin->value(), 2);
    EXPECT_EQ(t.dlg.OwnerSpin->maximum(), 15);
    // The three trims fit the rule (25 - level) / 4: level 25 is 0 dB, level 1 gives 24 / 4 = +6
    // dB and level 49 gives -24 / 4 = -6 dB.
    EXPECT_EQ(t.dlg.AnalogTrimCombo->currentText(), QStringLiteral("0 dB"));   // level 25
    EXPECT_EQ(t.dlg.DigitalTrimCombo->currentText(), QStringLiteral("+6 dB")); // level 1
    EXPECT_EQ(t.dlg.FactoryAnalogValue->text(), QStringLiteral("-6 dB"));      // level 49
    EXPECT_TRUE(t.dlg.LengthEdit->isEnabled());
    // The dialog has not been shown yet, so isVisible() would be false for any child.
    // isVisibleTo() tells whether the image would appear together with the dialog.
    EXPECT_FALSE(t.dlg.MultiCutImage->isVisibleTo(&t.dlg));
    // Hidden and disabled are different states here: the extension text page is hidden for a 1.2
    // cart, while the multi-cut page is disabled for a single cart.
    EXPECT_FALSE(t.dlg.Pages->isTabVisible(t.dlg.Pages->indexOf(t.dlg.ExtTextTab)));
    EXPECT_FALSE(t.dlg.Pages->isTabEnabled(t.dlg.Pages->indexOf(t.dlg.MultiCutTab)));
    EXPECT_TRUE(t.dlg.Pages->isTabEnabled(t.dlg.Pages->indexOf(t.dlg.TrimTab)));
    EXPECT_EQ(t.dlg.FileSizeValue->text(), QStringLiteral("6,144"));
    EXPECT_EQ(t.dlg.Pages->currentIndex(), 0);
    EXPECT_EQ(t.dlg.DescriptionEdit->property("helpContext").toInt(), 264);
    EXPECT_EQ(t.dlg.OwnerSpin->property("helpContext").toInt(), 274);
    t.dlg.show();
    EXPECT_EQ(t.dlg.SaveTypeLabel->text(), QStringLiteral("(as .Kub)"));
    EXPECT_EQ(t.dlg.SaveTypeLabel->toolTip(), QStringLiteral("Edited carts will be saved as .Kub files"));
}

TEST(KubRecordDialog, UnreadableFileIsRefused) {
    admintest::AppFirst app;
    QTemporaryDir dir;
    TfrmKubRecord dlg;
    // The same dialog object takes both bad files, so a refused load must leave it able to take
    // another call.
    EXPECT_FALSE(dlg.fLoadKubRecord(dir.path() + "/MISSING.Kub", true));
    const QString shortFile = dir.path() + "/SHORT.Kub";
    ASSERT_TRUE(singleCart(V12, "X", 10).write(shortFile, 0, 1000));
    EXPECT_FALSE(dlg.fLoadKubRecord(shortFile, true));
    // The function that wraps the dialog has to pass the failed load on as its own result value,
    // Unreadable.
    EXPECT_EQ(admin::pvShowKubRecord(nullptr, shortFile, true, {}), admin::TKubRecordResult::Unreadable);
}

TEST(KubRecordDialog, CommitsWriteTheChangedFieldsOnly) {
    Fixture t(singleCart(V12, "MORNING SHOW OPEN", 4000));
    ASSERT_TRUE(t.ok);
    // Two characters lie outside ASCII. The euro sign has a place in the file's one-byte character
    // set, 0x80; the Cyrillic letter has none and is stored as a question mark.
    t.dlg.DescriptionEdit->setText(QStringLiteral("NEW OPEN \u20AC\u0416"));
    t.dlg.AgencyEdit->setText(QStringLiteral("  ACME  "));
    t.dlg.LogLengthEdit->setText(QStringLiteral("123:45"));
    t.dlg.OwnerSpin->setValue(9);
    t.dlg.DistributionList->item(0)->setCheckState(Qt::Unchecked);
    t.dlg.DistributionList->item(15)->setCheckState(Qt::Checked);
    t.dlg.DigitalTrimCombo->setCurrentIndex(8); // "-2 dB"
    t.dlg.StartDateEdit->setDate(platform::EncodeDate(2026, 1, 2));
    t.commit();
    ASSERT_EQ(t.dlg.tag(), 1);
    const QByteArray after = t.now();
    QByteArray expected = t.before;
    // Patches a text field and fills its rest with zeros, so leftovers of a longer old text would
    // show as differences. bytes must not be longer than width, or the replacement would shift
    // everything behind it.
    auto put = [&](int offset, int width, const QByteArray& bytes) {
        expected.replace(offset, width, bytes + QByteArray(width - bytes.size(), '\0'));
    };
    // The three text fields lie end to end: 37 + 26 = 63 and 63 + 17 = 80. The blanks around the
    // agency are kept, not trimmed.
    put(37, 26, QByteArray("NEW OPEN \x80?"));
    put(63, 17, QByteArray("  ACME  "));
    put(80, 7, QByteArray("123:45"));
    expected[126] = 9;
    // The distribution word is stored low byte first. 0x0005 without bit 0 is 0x0004, and with bit
    // 15 added it is 0x8004, so the bytes are 04 and 80.
    expected[124] = char(0x04);
    expected[125] = char(0x80);
    expected[241] = char(formats::TKubHeaderClass::fDBToLevel(-2));
    const std::uint16_t day = formats::TKubHeaderClass::fDateToWord(platform::EncodeDate(2026, 1, 2));
    // The start date is a 16-bit number, low byte first. Its value comes from fDateToWord()
    // itself, so this checks the place and the byte order, not the conversion.
    expected[111] = char(day & 0xFF);
    expected[112] = char(day >> 8);
    // The revision byte, which a commit of a cart raises by one, here from 0 to 1.
    expected[130] = char(1);
    EXPECT_EQ(differences(after, expected), std::vector<int>{});
    EXPECT_TRUE(t.dialogs.messages.contains(QStringLiteral("Cart Number: TEST01 updated.")));
    EXPECT_TRUE(t.logHas(QStringLiteral("Commit success, direct write. (Cart Number: TEST01) Msg: ")));
    EXPECT_TRUE(t.log.first().startsWith(QStringLiteral("[Kub Header Edit] ")));
}

TEST(KubRecordDialog, TwoCommitsInOneShowingRaiseTheRevisionTwice) {
    Fixture t(singleCart(V12, "SPOT", 4000).u8(130, 254));
    ASSERT_TRUE(t.ok);
    // Three commits without an edit in between take the one-byte revision from 254 to 255, then 0,
    // then 1.
    t.commit();
    t.commit();
    t.commit();
    const QByteArray after = t.now();
    // 254, 255, then round to 0; nothing else moves.
    EXPECT_EQ(std::uint8_t(after[130]), 1);
    QByteArray expected = t.before;
    expected[130] = char(1);
    EXPECT_EQ(differences(after, expected), std::vector<int>{});
    // The first commit gives the file a later stamp than the load saw. The dialog must take its
    // own write as the new starting point, or the next commit would ask about a newer file.
    for (const QString& m : t.dialogs.messages)
        EXPECT_FALSE(m.contains(QStringLiteral("Commit anyway?"))) << m.toStdString();
}

TEST(KubRecordDialog, VersionTextChangesOnlyWhereTheAudioStaysPut) {
    struct Case {
        const char* name;
        KubFixture kub;
        int nodes;
        QByteArray versionAfter; // 35 bytes
        bool keptLine;
    };
    // Builds the whole version field: the text, then zeros up to 35 bytes. The text may not be
    // longer than that, as the fill would get a negative length.
    auto padded = [](const char* text, const char* rest = "") {
        QByteArray b(text);
        b += rest;
        return b + QByteArray(35 - b.size(), '\0');
    };
    // Byte 117 is 1 for a cart with 64 nodes. Text 1.2 goes with 16 nodes and 1.3 with 64; in the
    // two cases that break this pairing the text stays as it is and a log line says why. In the
    // third case the junk at offset 21 must be replaced by zeros.
    const Case cases[] = {
        {"1.2, 16 nodes", singleCart(V12, "A", 4000), 16, padded(V12), false},
        {"1.3, 16 nodes", singleCart(V13, "A", 4000), 16, padded(V13), true},
        {"1.3, 64 nodes, junk after the text", singleCart(V13, "A", 4000).u8(117, 1).bytes(21, "xyz"), 64,
         padded(V13), false},
        {"1.2, 64 nodes", singleCart(V12, "A", 4000).u8(117, 1), 64, padded(V12), true},
    };
    for (const Case& c : cases) {
        Fixture t(c.kub);
        ASSERT_TRUE(t.ok) << c.name;
        EXPECT_EQ(t.dlg.DistributionList->count(), c.nodes) << c.name;
        // The owner is a node index counted from zero, so its maximum is one less than the number
        // of nodes.
        EXPECT_EQ(t.dlg.OwnerSpin->maximum(), c.nodes == 16 ? 15 : 63) << c.name;
        t.commit();
        const QByteArray after = t.now();
        EXPECT_EQ(after.left(35), c.versionAfter) << c.name;
        EXPECT_EQ(std::uint8_t(after[117]), c.nodes == 16 ? 0 : 1) << c.name;
        EXPECT_EQ(t.logHas(QStringLiteral("would move the start of its audio")), c.keptLine) << c.name;
        // From offset 256 on, nothing may differ: the rest of the header and the audio keep their
        // bytes and their place.
        EXPECT_EQ(after.mid(256), t.before.mid(256)) << c.name;
    }
}

TEST(KubRecordDialog, SixtyFourNodesGoIntoTheirThreeFields) {
    // Nodes 0 to 15 are in the word at 124, 16 to 31 in the word at 118 and 32 to 63 in the four
    // bytes at 120. Bit 0 at 118 is thus item 16, and bit 31 at 120 is item 63.
    Fixture t(singleCart(V13, "A", 4000).u8(117, 1).u16(118, 0x0001).u32(120, 0x80000000u));
    ASSERT_TRUE(t.ok);
    ASSERT_EQ(t.dlg.DistributionList->count(), 64);
    EXPECT_EQ(t.dlg.DistributionList->item(16)->checkState(), Qt::Checked);
    EXPECT_EQ(t.dlg.DistributionList->item(63)->checkState(), Qt::Checked);
    t.dlg.DistributionList->item(16)->setCheckState(Qt::Unchecked);
    t.dlg.DistributionList->item(31)->setCheckState(Qt::Checked);
    t.dlg.DistributionList->item(32)->setCheckState(Qt::Checked);
    t.commit();
    const QByteArray after = t.now();
    // The first word was not edited and keeps 0x0005. Item 31 is bit 31 - 16 = 15 of the second
    // field, giving 0x8000, and item 32 is bit 0 of the third, next to the bit 31 that was already
    // there.
    EXPECT_EQ(formats::getLE(reinterpret_cast<const std::uint8_t*>(after.constData()) + 124, 2), 0x0005u);
    EXPECT_EQ(formats::getLE(reinterpret_cast<const std::uint8_t*>(after.constData()) + 118, 2), 0x8000u);
    EXPECT_EQ(formats::getLE(reinterpret_cast<const std::uint8_t*>(after.constData()) + 120, 4), 0x80000001u);
}

TEST(KubRecordDialog, ACutKeepsItsDistributionAndAMasterItsLengths) {
    {
        Fixture t(singleCart(V12, "CUT", 4000), QStringLiteral("TEST01-1.Kub"));
        ASSERT_TRUE(t.ok);
        EXPECT_FALSE(t.dlg.DistributionList->isEnabled());
        EXPECT_FALSE(t.dlg.OwnerSpin->isEnabled());
        // Called from code, so the disabled list does not prevent it. Whatever happens to the
        // ticks, the commit must not write the distribution of a cut, and only the revision moves.
        t.dlg.checkAllNodes(true);
        t.commit();
        QByteArray expected = t.before;
        expected[130] = char(1);
        EXPECT_EQ(differences(t.now(), expected), std::vector<int>{});
    }
    {
        Fixture t(masterCart(V12, "MASTER", 2, {1, 2, 3}));
        ASSERT_TRUE(t.ok);
        EXPECT_TRUE(t.dlg.MultiCutImage->isVisibleTo(&t.dlg));
        EXPECT_FALSE(t.dlg.LengthEdit->isEnabled());
        EXPECT_FALSE(t.dlg.AuxMarkEdit->isEnabled());
        EXPECT_FALSE(t.dlg.StartDateEdit->isEnabled());
        EXPECT_FALSE(t.dlg.Pages->isTabEnabled(t.dlg.Pages->indexOf(t.dlg.TrimTab)));
        EXPECT_EQ(t.dlg.MultiCutWarning->text(),
                  QStringLiteral("Cut rotations cannot be edited in single-cart mode."));
        t.dlg.DescriptionEdit->setText(QStringLiteral("MASTER 2"));
        t.commit();
        QByteArray expected = t.before;
        // The old text MASTER is followed by zeros, so replacing eight bytes by eight is enough
        // and nothing behind them shifts.
        expected.replace(37, 8, QByteArray("MASTER 2"));
        // No revision, no lengths, no trims: only the description.
        EXPECT_EQ(differences(t.now(), expected), std::vector<int>{});
    }
}

TEST(KubRecordDialog, LengthAndAuxMarkChecks) {
    Fixture t(singleCart(V12, "SPOT", 4000).u32(132, 2000));
    ASSERT_TRUE(t.ok);
    const QString full = t.dlg.LengthEdit->text();
    const QString aux = t.dlg.AuxMarkEdit->text();
    // Longer than the audio: refused, the edit comes back.
    t.dlg.LengthEdit->setText(QStringLiteral("23:00:00.000"));
    t.commit();
    EXPECT_EQ(t.dlg.tag(), 0);
    EXPECT_EQ(t.dialogs.messages.last(), QStringLiteral("Cart Length cannot be longer than ") + full);
    EXPECT_EQ(t.dlg.LengthEdit->text(), full);
    // The aux mark past the new end.
    t.dlg.LengthEdit->setText(QStringLiteral("00:00:01.000"));
    t.commit();
    EXPECT_EQ(t.dialogs.messages.last(), QStringLiteral("Aux Mark cannot be set beyond end of audio."));
    // Neither of the two refusals may have written anything, not even the revision.
    EXPECT_EQ(t.now(), t.before);
    // Equal to the audio: accepted; an aux mark shown as the length is not written.
    t.dlg.LengthEdit->setText(full);
    t.dlg.AuxMarkEdit->setText(full);
    t.commit();
    EXPECT_EQ(t.dlg.tag(), 1);
    QByteArray expected = t.before;
    expected[130] = char(1);
    EXPECT_EQ(differences(t.now(), expected), std::vector<int>{});
    // A new aux mark goes in as blocks.
    t.dlg.AuxMarkEdit->setText(QStringLiteral("00:00:01.000"));
    t.commit();
    // The mark is stored in blocks of 256 bytes. Milliseconds times kbit/s gives bits, divided by
    // 8 bytes, divided by 256 blocks. At 256 kbit/s, one second would be 1000 * 256 / 8 / 256 =
    // 125 blocks.
    const int kbps = formats::TKubHeaderClass::fGetBitRate(t.dlg.fileRecord().Header);
    EXPECT_EQ(formats::getLE(reinterpret_cast<const std::uint8_t*>(t.now().constData()) + 132, 4),
              std::uint32_t(std::lround(1000.0 * kbps / 8 / 256)));
    (void)aux;
}

TEST(KubRecordDialog, EditChecksTellAndReset) {
    Fixture t(singleCart(V12, "SPOT", 4000));
    ASSERT_TRUE(t.ok);
    const QString length = t.dlg.LengthEdit->text();
    t.dlg.LengthEdit->setText(QStringLiteral("25:00:00.000"));
    // A failed check does three things: it returns false, shows one message with the typed text,
    // and puts the loaded value back into the edit.
    EXPECT_FALSE(t.dlg.checkTimeEdit(t.dlg.LengthEdit));
    EXPECT_EQ(t.dialogs.messages.last(),
              QStringLiteral("Length: 25:00:00.000 Invalid input value.\r\nThe value must be in "
                             "hh:mm:ss.xxx\r\nLength reset to original value"));
    EXPECT_EQ(t.dlg.LengthEdit->text(), length);
    t.dlg.AuxMarkEdit->setText(QStringLiteral("1:2:3"));
    EXPECT_FALSE(t.dlg.checkTimeEdit(t.dlg.AuxMarkEdit));
    EXPECT_TRUE(t.dialogs.messages.last().startsWith(QStringLiteral("AuxMark: 1:2:3 ")));
    EXPECT_TRUE(t.dialogs.messages.last().endsWith(QStringLiteral("AuxMark reset to original value")));
    // A single digit for the hour is enough, while 1:2:3 above fails.
    t.dlg.AuxMarkEdit->setText(QStringLiteral("0:00:05.250"));
    EXPECT_TRUE(t.dlg.checkTimeEdit(t.dlg.AuxMarkEdit));

    t.dlg.DescriptionEdit->clear();
    t.commit();
    EXPECT_EQ(t.dialogs.messages.last(), QStringLiteral("You must enter a cart description."));
    EXPECT_EQ(t.now(), t.before);

    // Dates: the short date order of the program, the range 1970 to 2037.
    platform::formatSettings().shortDateFormat = QStringLiteral("mm/dd/yyyy");
    struct DateCase {
        const char* typed;
        const char* message; // empty: taken
    };
    // The two dates out of range are the nearest ones outside, one day before 01/01/1970 and one
    // day after 12/31/2037. An empty text is accepted without a message.
    const DateCase dates[] = {
        {"13/40/2026", "13/40/2026 : is not a valid date\r\nDate reset to original value."},
        {"12/31/1969", "12/31/1969 is prior to the minimum date allowed.\r\nMinimum Date: 01/01/1970\r\nDate "
                       "reset to original "
                       "value."},
        {"01/01/2038", "01/01/2038 is past than the maximum date allowed.\r\nMaximum Date: "
                       "12/31/2037\r\nDate reset to original "
                       "value."},
        {"", ""},
        {"02/03/2030", ""},
    };
    for (const DateCase& d : dates) {
        // Taken afresh for each case, because an accepted date becomes the value that the next
        // refusal must leave in place.
        const platform::TDateTime previous = t.dlg.EndDateEdit->date();
        t.dialogs.messages.clear();
        t.dlg.EndDateEdit->edit()->setText(QString::fromLatin1(d.typed));
        const bool taken = t.dlg.EndDateEdit->checkText();
        EXPECT_EQ(taken, *d.message == 0) << d.typed;
        if (*d.message) {
            EXPECT_EQ(t.dialogs.messages, QStringList{QString::fromLatin1(d.message)}) << d.typed;
            EXPECT_EQ(t.dlg.EndDateEdit->date(), previous);
        }
    }
    EXPECT_EQ(t.dlg.EndDateEdit->date(), platform::EncodeDate(2030, 2, 3));
    // The format settings are shared by the whole program, so the defaults are put back for the
    // tests that follow. An ASSERT added between the change and this line could skip it.
    platform::formatSettings() = platform::FormatSettings();
}

TEST(KubRecordDialog, NewerFileIsWrittenOnlyAfterConfirmation) {
    Fixture t(singleCart(V12, "SPOT", 4000));
    ASSERT_TRUE(t.ok);
    // The content stays the same and only the stamp moves, from 100 to 10 seconds ago. The
    // question therefore depends on the time alone.
    touch(t.path, -10); // changed on disk after the dialog read it
    const QByteArray changedOnDisk = t.now();
    t.dlg.DescriptionEdit->setText(QStringLiteral("MINE"));
    t.dialogs.answerYes = false;
    t.commit();
    EXPECT_TRUE(t.dialogs.messages.last().endsWith(QStringLiteral("\r\nCommit anyway?")));
    EXPECT_TRUE(t.dialogs.messages.last().startsWith(
        QStringLiteral("The file ") + t.path + " has a time stamp later than it was when the edit began. "));
    EXPECT_TRUE(t.logHas(QStringLiteral("User canceled commit operation.")));
    EXPECT_EQ(t.now(), changedOnDisk);
    t.dialogs.answerYes = true;
    t.commit();
    EXPECT_TRUE(t.logHas(QStringLiteral("User confirmed commit over newer-dated file.")));
    EXPECT_EQ(t.now().mid(37, 4), QByteArray("MINE"));
}

TEST(KubRecordDialog, AShortenedOrVanishedFileIsNeverWritten) {
    {
        Fixture t(singleCart(V12, "SPOT", 4000));
        ASSERT_TRUE(t.ok);
        ASSERT_TRUE(QFile::resize(t.path, 1000));
        // Resizing stamps the file with the present time. Setting it back keeps the question about
        // a newer file out of the way, so that the missing bytes make the commit fail.
        touch(t.path, -100);
        t.commit();
        EXPECT_EQ(t.dlg.tag(), 0);
        EXPECT_EQ(t.now(), t.before.left(1000));
        EXPECT_TRUE(t.dialogs.messages.last().startsWith(
            QStringLiteral("Cart change direct commit failed with error: \r\n")));
        EXPECT_TRUE(t.logHas(QStringLiteral("Cart change direct commit failed with error: ")));
    }
    {
        Fixture t(singleCart(V12, "SPOT", 4000));
        ASSERT_TRUE(t.ok);
        ASSERT_TRUE(QFile::remove(t.path));
        // The commit needs the stamp of the file first and stops when there is none. It must not
        // create the file anew.
        t.commit();
        EXPECT_EQ(t.dialogs.messages.last(),
                  QStringLiteral("Commit aborted. Unable to retrieve time stamp of file: ") + t.path);
        EXPECT_TRUE(t.logHas(QStringLiteral("when committing changes. Commit operation aborted.")));
        EXPECT_FALSE(QFile::exists(t.path));
    }
}

TEST(KubRecordDialog, VersionOneFourExtensionFields) {
    KubFixture kub = singleCart(V14, "EXT", 4000);
    // The 1.4 extension starts at offset 256, and its fields are given relative to that. Times in
    // it are milliseconds: 1500 is shown as 00:00:01.500.
    kub.bytes(256 + 0, "OLD ARTIST").u32(256 + 220, 1500).bytes(256 + 1092, "tag");
    Fixture t(kub);
    ASSERT_TRUE(t.ok);
    for (QWidget* tab : {t.dlg.ExtTextTab, t.dlg.ExtTimesTab, t.dlg.ExtRotationTab})
        EXPECT_TRUE(t.dlg.Pages->isTabVisible(t.dlg.Pages->indexOf(tab)));
    EXPECT_EQ(t.dlg.ArtistEdit->text(), QStringLiteral("OLD ARTIST"));
    EXPECT_EQ(t.dlg.IntroEdit->text(), QStringLiteral("00:00:01.500"));
    EXPECT_EQ(t.dlg.TagTextEdit->toPlainText(), QStringLiteral("tag"));
    t.dlg.ArtistEdit->setText(QStringLiteral("NEW"));
    // Sixteen characters fill this field exactly, so it is stored without a closing zero. The 600
    // characters of the tag text are cut to the 512 that its field holds.
    t.dlg.SpotIdEdit->setText(QString(16, QLatin1Char('S')));
    t.dlg.OutroEdit->setText(QStringLiteral("00:01:02.345"));
    t.dlg.TagTextEdit->setPlainText(QString(600, QLatin1Char('t')));
    t.commit();
    const QByteArray after = t.now();
    QByteArray expected = t.before;
    expected.replace(256 + 0, 64, QByteArray("NEW") + QByteArray(61, '\0'));
    expected.replace(256 + 256, 16, QByteArray(16, 'S'));
    // 1 minute, 2 seconds and 345 ms are 60000 + 2000 + 345 = 62345, or 0xF389, stored low byte
    // first as 89 F3 00 00.
    const std::uint32_t outro = 62345;
    for (int i = 0; i < 4; ++i)
        expected[256 + 224 + i] = char(outro >> (8 * i));
    expected.replace(256 + 1092, 512, QByteArray(512, 't'));
    expected[130] = char(1);
    EXPECT_EQ(differences(after, expected), std::vector<int>{});
    EXPECT_EQ(after.mid(2048), t.before.mid(2048));
}

TEST(KubRecordDialog, LogLengthMask) {
    Fixture t(singleCart(V12, "SPOT", 4000));
    ASSERT_TRUE(t.ok);
    struct Case {
        const char* text;
        bool taken;
    };
    // Up to three digits of minutes, which may be missing, and exactly two digits of seconds. 60
    // seconds are still accepted, 61 are not.
    const Case cases[] = {{"3:30", true},  {"123:59", true},   {":60", true},
                          {"1:61", false}, {"1234:00", false}, {"3:3", false}};
    for (const Case& c : cases) {
        t.dialogs.messages.clear();
        t.dlg.LogLengthEdit->setText(QString::fromLatin1(c.text));
        // setText() does not emit editingFinished, so the signal that starts the check is sent by
        // hand.
        emit t.dlg.LogLengthEdit->editingFinished();
        EXPECT_EQ(t.dialogs.messages.isEmpty(), c.taken) << c.text;
        // A refused text goes back to the loaded 3:30, not to the last accepted one, which was :60
        // by then.
        EXPECT_EQ(t.dlg.LogLengthEdit->text(), c.taken ? QString::fromLatin1(c.text) : QStringLiteral("3:30"))
            << c.text;
    }
}

TEST(KubRecordDialog, DistributionPopupChecksAndClearsEveryNode) {
    Fixture t(singleCart(V12, "SPOT", 4000));
    ASSERT_TRUE(t.ok);
    t.dlg.checkAllNodes(true);
    t.commit();
    EXPECT_EQ(formats::getLE(reinterpret_cast<const std::uint8_t*>(t.now().constData()) + 124, 2), 0xFFFFu);
    t.dlg.checkAllNodes(false);
    t.commit();
    EXPECT_EQ(formats::getLE(reinterpret_cast<const std::uint8_t*>(t.now().constData()) + 124, 2), 0u);
    EXPECT_EQ(std::uint8_t(t.now()[130]), 2);
}

TEST(KubRecordDialog, CommitWithoutChangesOfEveryVersionAndKind) {
    struct Case {
        const char* version;
        char kind; // 'S', 'C' or 'M'
        std::vector<int> changed;
    };
    // Carts and cuts get a new revision even when nothing was edited. For a master the file stays
    // the same byte for byte, yet the commit still counts as done and tag() is 1.
    const Case cases[] = {
        {V12, 'S', {130}}, {V12, 'C', {130}}, {V12, 'M', {}},    {V13, 'S', {130}}, {V13, 'C', {130}},
        {V13, 'M', {}},    {V14, 'S', {130}}, {V14, 'C', {130}}, {V14, 'M', {}},
    };
    for (const Case& c : cases) {
        const KubFixture kub =
            c.kind == 'M' ? masterCart(c.version, "MASTER", 1, {1, 2}) : singleCart(c.version, "ONE", 4000);
        Fixture t(kub, c.kind == 'C' ? QStringLiteral("TEST01-2.Kub") : QStringLiteral("TEST01.Kub"));
        ASSERT_TRUE(t.ok) << c.version << " " << c.kind;
        EXPECT_EQ(t.dlg.displayRecord().Kind, c.kind);
        t.commit();
        EXPECT_EQ(t.dlg.tag(), 1) << c.version << " " << c.kind;
        EXPECT_EQ(differences(t.now(), t.before), c.changed) << c.version << " " << c.kind;
    }
}
