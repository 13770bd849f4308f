/*
 * Checks the password that guards the preferences, from its stored text up to the prompt that asks
 * for it. A new password is folded to lower case and kept as a salted hash; an earlier form, an
 * exclusive-or with the key from a file beside the settings, is still accepted and turned into a
 * hash at a save. The two dialogs are driven through their edits and buttons, and the security
 * rows through load, setEnabled, validate and save on a settings file in a temporary program
 * folder. The last test runs the prompt itself and searches the event log for the password.
 */
#include "corvane/admin/cvConfigPassword.h"

#include "common/eventlog/pvAppEventLog.h"
#include "common/formats/logFixtures.h"
#include "common/programFolder.h"
#include "common/settings/pvIniFile.h"
#include "common/ui/uiTestApp.h"
#include "common/ui/widgetDialogService.h"
#include "corvane/admin/PwdDlgDX.h"
#include "corvane/admin/PwdOnlyDlgDX.h"
#include "corvane/admin/adminTestDialogs.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace admin;

namespace {

using fixtures::readFile;
using fixtures::writeFile;

// The key is used from its end backwards, so the first characters of a password meet T, E, R, C, E
// and S in that order.
const QString kKey = QStringLiteral("K3C9UHNYQDQNYHWE5ZEZGBX"); // 23 characters, ends with 'T'

// A settings file holding the given [General] lines.
QString corvaneIni(const testsupport::ProgramFolder& home, const QByteArray& general) {
    // Each call replaces the whole file, so a block of a test starts from just the lines it
    // passes; these must bring their own line ends.
    const QString path = home.filePath("Corvane.ini");
    writeFile(path, "[General]\r\n" + general);
    return path;
}

} // namespace

TEST(ConfigPassword, StoredFormIsASaltedHashOfTheFoldedText) {
    QString a, b;
    ASSERT_TRUE(hashConfigPassword("Studio-B 7", a));
    // The same text is hashed twice on purpose: as the results differ, two stored values cannot be
    // compared with each other, and a check has to go through verifyConfigPassword.
    ASSERT_TRUE(hashConfigPassword("Studio-B 7", b));
    EXPECT_TRUE(a.startsWith("$argon2id$")) << a.toStdString();
    EXPECT_NE(a, b); // a salt of its own per value
    EXPECT_FALSE(a.contains("studio", Qt::CaseInsensitive));
    // Case is the one difference that is forgiven. A dropped space, a space added at the end and
    // an empty entry are each refused, so the typed text is not trimmed before the check.
    const struct {
        const char* typed;
        bool accepted;
    } cases[] = {{"studio-b 7", true}, {"STUDIO-B 7", true},   {"Studio-B 7", true},
                 {"studio-b7", false}, {"studio-b 7 ", false}, {"", false}};
    for (const auto& c : cases)
        EXPECT_EQ(verifyConfigPassword(c.typed, a, QString()), c.accepted) << c.typed;
    // Only A to Z are folded.
    EXPECT_EQ(foldConfigPassword(QString::fromUtf8("ÄbC-Zz9")), QString::fromUtf8("Äbc-zz9"));
}

// The scrambling is worked out by hand first, then checked through verifyConfigPassword with
// different contents of the key file.
TEST(ConfigPassword, EarlierFormNeedsTheInstallationKey) {
    // The first character goes with the key's last, the second with the one before it; a
    // character equal to its key character stays.
    EXPECT_EQ(scrambleEarlierConfigPassword("a", kKey), QString(QChar('a' ^ 'T')));
    // Both characters differ from their key characters in case only, so each gives 0x20: 0x74 ^
    // 0x54 for the first and 0x65 ^ 0x45 for the second.
    EXPECT_EQ(scrambleEarlierConfigPassword("te", kKey), QString(QChar('t' ^ 'T')) + QChar('e' ^ 'E'));
    // An exclusive-or of equal characters would give a zero character, which text in a settings
    // file could not hold; hence '0' against the key's last '0' stays as it is.
    EXPECT_EQ(scrambleEarlierConfigPassword("0", "ABCDEFGHIJKLMNOPQRSTUV0"), "0");
    // Sixty characters are more than twice the key's 23, so the key has to be started again at
    // positions 23 and 46.
    const QString longText(60, QChar('q'));
    const QString scrambled = scrambleEarlierConfigPassword(longText, kKey);
    EXPECT_EQ(scrambled.at(23), scrambled.at(0)); // wraps round to the key's last character
    // Scrambling twice with the same key gives the text back, because an exclusive-or undoes
    // itself and a character that was left alone meets the same key character again.
    EXPECT_EQ(scrambleEarlierConfigPassword(scrambled, kKey), longText);

    testsupport::ProgramFolder home;
    const QString ini = home.filePath("Corvane.ini");
    // The text is scrambled in lower case, as the check folds what is typed before it compares;
    // that is why "OnAir" matches below.
    const QString stored = scrambleEarlierConfigPassword("onair", kKey);
    EXPECT_FALSE(verifyConfigPassword("onair", stored, ini)) << "no key file";
    // The key is the first line of its file, and what follows is ignored. It counts exactly as
    // written: in lower case, or one character short at 22, it no longer opens the password.
    const struct {
        QByteArray keyFile;
        bool accepted;
    } cases[] = {{kKey.toLatin1() + "\r\nsecond line\r\n", true},
                 {kKey.toLatin1().toLower(), false},
                 {kKey.toLatin1().left(22), false},
                 {"", false}};
    for (const auto& c : cases) {
        // The file is rewritten for each case within one run, so the check has to read it afresh
        // each time rather than keep a key from before.
        ASSERT_TRUE(writeFile(home.filePath("CorvaneSecPwd.key"), c.keyFile));
        EXPECT_EQ(verifyConfigPassword("OnAir", stored, ini), c.accepted) << c.keyFile.constData();
        // A text that is merely the beginning of the password is refused whatever the key file
        // holds.
        EXPECT_FALSE(verifyConfigPassword("onai", stored, ini));
    }
}

TEST(ConfigPassword, PwdOnlyClosesOnlyOnTwoEqualEntries) {
    // Declared before the dialogs so that it is destroyed after them.
    admintest::AppFirst app;
    // The blank check comes before the comparison: an empty first entry with "abc" as confirmation
    // is reported as blank, not as a mismatch, while an empty confirmation is a mismatch.
    const struct {
        const char* first;
        const char* confirm;
        const char* message; // null: closes
    } cases[] = {{"abc", "abc", nullptr},
                 {"abc", "abd", "Passwords do not match. Try again."},
                 {"abc", "", "Passwords do not match. Try again."},
                 {"", "", "The password cannot be blank."},
                 {"", "abc", "The password cannot be blank."}};
    for (const auto& c : cases) {
        // New for each case, so the recorded messages belong to this one click.
        admintest::Dialogs dialogs;
        TfrmPwdOnly dlg;
        EXPECT_EQ(dlg.windowTitle(), "Enter/Confirm Password");
        EXPECT_EQ(dlg.PasswordEdit->echoMode(), QLineEdit::Password);
        EXPECT_EQ(dlg.ConfirmEdit->echoMode(), QLineEdit::Password);
        dlg.show();
        dlg.PasswordEdit->setText(c.first);
        dlg.ConfirmEdit->setText(c.confirm);
        dlg.OKButton->click();
        if (c.message) {
            EXPECT_EQ(dialogs.messages, QStringList{c.message}) << c.first << "/" << c.confirm;
            // A refusal leaves the window open for another try; only the equal pair sets the
            // Accepted result.
            EXPECT_TRUE(dlg.isVisible());
        } else {
            EXPECT_TRUE(dialogs.messages.isEmpty());
            EXPECT_EQ(dlg.result(), QDialog::Accepted);
            EXPECT_EQ(dlg.password(), "abc");
        }
    }
}

TEST(ConfigPassword, PwdDXRequiresAnEntryOnlyWhenTold) {
    admintest::AppFirst app;
    // The flag starts false, so a caller that needs an entry must set it before showing the
    // window. With it set, OK on an empty edit gives the message and stays open; without it the
    // same click closes silently.
    for (bool required : {true, false}) {
        admintest::Dialogs dialogs;
        TfrmPwdDX dlg;
        EXPECT_EQ(dlg.windowTitle(), "Password Required");
        EXPECT_EQ(dlg.PromptLabel->text(), "Please enter a password");
        EXPECT_TRUE(dlg.PasswordEdit->font().bold());
        EXPECT_FALSE(dlg.EntryRequired);
        dlg.EntryRequired = required;
        dlg.show();
        dlg.OKButton->click();
        EXPECT_EQ(dialogs.messages, required ? QStringList{"You must enter a password!"} : QStringList{});
        EXPECT_EQ(dlg.isVisible(), required);
    }
}

// Each block writes its own settings file, loads the rows from it and looks at what the save
// leaves behind.
TEST(ConfigPassword, SecurityRowsSaveAsTheBoxSays) {
    admintest::AppFirst app;
    testsupport::ProgramFolder home;
    admintest::Dialogs dialogs;

    // Checking the box for the first time and cancelling leaves it clear; the save writes False
    // and deletes a key left over.
    {
        const QString path = corvaneIni(home, "SecEnb=False\r\nSecPwd=left over\r\n");
        settings::TpvMemIniFile ini(path);
        TConfigSecurity sec;
        sec.load(ini);
        // The reaction is set up before the call that opens the dialog, because that call does not
        // return until the dialog is closed.
        uitest::whenModal([](QDialog* d) { d->reject(); });
        EXPECT_FALSE(sec.setEnabled(true, nullptr));
        // With the box clear no password is needed, so validation passes although none was
        // entered.
        EXPECT_TRUE(sec.validate());
        // save() fills the in-memory file and UpdateFile() writes it to disk; the order matters,
        // and a failed save skips the write.
        ASSERT_TRUE(sec.save(ini) && ini.UpdateFile());
        EXPECT_EQ(readFile(path), "[General]\r\nSecEnb=False\r\n");
    }
    // A new password typed with capitals: stored hashed, never in clear, accepted in any case.
    {
        const QString path = corvaneIni(home, "SecEnb=False\r\n");
        settings::TpvMemIniFile ini(path);
        TConfigSecurity sec;
        sec.load(ini);
        uitest::whenModal([](QDialog* d) {
            auto* p = static_cast<TfrmPwdOnly*>(d);
            p->PasswordEdit->setText("NightShift");
            p->ConfirmEdit->setText("NightShift");
            p->OKButton->click();
        });
        EXPECT_TRUE(sec.setEnabled(true, nullptr));
        ASSERT_TRUE(sec.save(ini) && ini.UpdateFile());
        const QByteArray text = readFile(path);
        // The file is folded to lower case before the search, so the password would be found in
        // whatever case it had been written.
        EXPECT_FALSE(text.toLower().contains("nightshift")) << text.constData();
        // A second object reads the file again, so the values below come from disk and not from
        // the one that wrote them.
        settings::TpvIniFile back(path);
        EXPECT_EQ(back.ReadString("General", "SecEnb", ""), "True");
        const QString stored = back.ReadString("General", "SecPwd", "");
        EXPECT_TRUE(verifyConfigPassword("nightSHIFT", stored, path));

        // Cancelling a later check keeps the password already set.
        TConfigSecurity again;
        again.load(back);
        EXPECT_TRUE(again.passwordSet());
        // Here a password is already stored, so cancelling the dialog leaves the box checked,
        // unlike the first block, where there was none to fall back on.
        uitest::whenModal([](QDialog* d) { d->reject(); });
        EXPECT_TRUE(again.setEnabled(true, nullptr));
        ASSERT_TRUE(again.save(back));
        // The same string, not merely one that verifies: hashing again would have brought a new
        // salt and so a different text.
        EXPECT_EQ(back.ReadString("General", "SecPwd", ""), stored) << "left as it is";
        // Clearing the box deletes the key at the save.
        EXPECT_FALSE(again.setEnabled(false, nullptr));
        ASSERT_TRUE(again.save(back));
        EXPECT_FALSE(back.ValueExists("General", "SecPwd"));
        EXPECT_EQ(back.ReadString("General", "SecEnb", ""), "False");
    }
    // Checked without a password: the save is refused.
    {
        // A checked box with no SecPwd key is a state that a file can bring in by itself;
        // validate() has to catch it without any dialog having been opened.
        const QString path = corvaneIni(home, "SecEnb=True\r\n");
        settings::TpvMemIniFile ini(path);
        TConfigSecurity sec;
        sec.load(ini);
        EXPECT_FALSE(sec.validate());
        EXPECT_EQ(dialogs.messages.last(),
                  "User Interface: There is a problem with your password settings.\r\nRe-do them.");
    }
}

TEST(ConfigPassword, EarlierFormIsConvertedAtTheSaveOnlyWithItsKey) {
    testsupport::ProgramFolder home;
    // Traced through the key, "relief" becomes "& >* 5": r with T gives '&', e with E a space, l
    // with R '>', i with C '*', and f with S '5'. The spaces are inside, so the value survives
    // being read from a settings line.
    const QByteArray earlier = scrambleEarlierConfigPassword("relief", kKey).toLatin1();
    for (bool withKey : {false, true}) {
        // Removed at the start of each round so that the round without a key cannot find one.
        QFile::remove(home.filePath("CorvaneSecPwd.key"));
        if (withKey) {
            ASSERT_TRUE(writeFile(home.filePath("CorvaneSecPwd.key"), kKey.toLatin1() + "\n"));
        }
        const QString path = corvaneIni(home, "SecEnb=True\r\nSecPwd=" + earlier + "\r\n");
        settings::TpvIniFile ini(path);
        TConfigSecurity sec;
        sec.load(ini);
        // Nothing was edited between load and save: the conversion comes from saving alone, not
        // from a new password.
        ASSERT_TRUE(sec.save(ini));
        const QString stored = ini.ReadString("General", "SecPwd", "");
        if (withKey) {
            EXPECT_TRUE(isStoredConfigPassword(stored));
            // With the key gone, the check can succeed only through the hash.
            QFile::remove(home.filePath("CorvaneSecPwd.key"));
            EXPECT_TRUE(verifyConfigPassword("RELIEF", stored, path)) << "no key needed any more";
        } else {
            // Without its key the old text cannot be turned into the password, so the save must
            // keep it byte for byte; otherwise the password would be lost for good.
            EXPECT_EQ(stored.toLatin1(), earlier) << "kept as stored";
            EXPECT_FALSE(verifyConfigPassword("relief", stored, path));
        }
    }
}

TEST(ConfigPassword, PromptChecksTheTypedTextAndLogsNoPassword) {
    admintest::AppFirst app;
    testsupport::ProgramFolder home;
    QString stored;
    ASSERT_TRUE(hashConfigPassword("OnAir", stored));
    // Detail level and log are set before the first prompt so that its lines are recorded; both
    // are put back at the end for the tests that follow.
    eventlog::SetLogDetailLevel(3);
    eventlog::pStartAppEventLogDays(14);
    // The expected text lists each question with its answer, joined by a bar; a typed password
    // appears as four asterisks, while Cancel is shown as it is. A disabled check opens without
    // asking. An enabled one with no password, or with a stored text that is no valid form,
    // refuses, even when the typed text equals the stored one.
    const struct {
        QByteArray general;
        const char* answer; // null: no preset
        bool opens;
        QString seen;
    } cases[] = {
        {"SecEnb=False\r\nSecPwd=" + stored.toLatin1() + "\r\n", nullptr, true, ""},
        {"SecEnb=True\r\nSecPwd=" + stored.toLatin1() + "\r\n", "oNaIr", true,
         "Please enter a password=****"},
        {"SecEnb=True\r\nSecPwd=" + stored.toLatin1() + "\r\n", "onair!", false,
         "Please enter a password=****|Invalid Password=OK"},
        {"SecEnb=True\r\nSecPwd=" + stored.toLatin1() + "\r\n", "Cancel", false,
         "Please enter a password=Cancel"},
        {"SecEnb=True\r\n", "onair", false, "Please enter a password=****|Invalid Password=OK"},
        {"SecEnb=True\r\nSecPwd=garbage\r\n", "garbage", false,
         "Please enter a password=****|Invalid Password=OK"},
    };
    for (const auto& c : cases) {
        const QString path = corvaneIni(home, c.general);
        std::unique_ptr<uitest::Answers> answers =
            c.answer ? std::make_unique<uitest::Answers>(std::initializer_list<std::pair<QString, QString>>{
                           {"Please enter a password", c.answer}})
                     : std::make_unique<uitest::Answers>();
        settings::TpvIniFile ini(path);
        EXPECT_EQ(pCheckConfigPassword(nullptr, ini), c.opens) << c.general.constData() << c.answer;
        EXPECT_EQ(answers->seen.join('|'), c.seen);
    }
    // The window itself when no preset answers.
    {
        // The real dialog is used here in place of a preset answer, which shows that the prompt
        // itself turns EntryRequired on.
        const QString path = corvaneIni(home, "SecEnb=True\r\nSecPwd=" + stored.toLatin1() + "\r\n");
        ui::WidgetDialogService service;
        platform::setDialogService(&service);
        uitest::whenModal([](QDialog* d) {
            auto* p = qobject_cast<TfrmPwdDX*>(d);
            ASSERT_NE(p, nullptr);
            EXPECT_TRUE(p->EntryRequired);
            QTest::keyClicks(p->PasswordEdit, "ONAIR");
            p->OKButton->click();
        });
        settings::TpvIniFile ini(path);
        EXPECT_TRUE(pCheckConfigPassword(nullptr, ini));
        // The service is a local object, so it has to be unregistered before the block ends and
        // destroys it.
        platform::setDialogService(nullptr);
    }
    eventlog::pStopAppEventLog();
    eventlog::SetLogDetailLevel(0);
    const QStringList files = QDir(home.path()).entryList({"*_Corvane_EventLog.Txt"}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    const QByteArray log = readFile(home.filePath(files[0]));
    // Five of the six cases have the check enabled, and the window block adds one more; the
    // disabled case shows no dialog and logs no line.
    EXPECT_EQ(log.count("pDoPreferences: Password dialog displayed."), 6) << log.constData();
    // The search covers the refused "onair!" as well as the right password in its different cases.
    EXPECT_FALSE(log.toLower().contains("onair")) << log.constData();
}
