/*
 * Tests the maintenance of the remote server list, from the ini file into the dialog's grid and
 * back into the file. pMaintainServerList loads the entries, hands the dialog to a callback that
 * plays the user, and saves only if the callback returns Accepted. Some tests drive the dialog
 * directly to reach single operations such as adding or retrieving servers. The entries and the
 * default server are stored in separate sections, so many checks look at both. Passwords may
 * arrive as clear text, but are stored protected.
 */
#include "corvane/admin/pvNexusSrvrListMaint.h"

#include "common/database/storedPassword.h"
#include "common/formats/logFixtures.h"
#include "common/programFolder.h"
#include "common/settings/pvIniFile.h"
#include "corvane/admin/adminTestDialogs.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace admin;

namespace {

using fixtures::readFile;
using fixtures::writeFile;

// Three servers, the second the default, with clear-text passwords of an older file.
const QByteArray kThree =
    "[Database]\r\nDefRemoteServer=beta\r\nDefRemSrvrUserName=bob\r\nDefRemSrvrPassword=pb\r\n"
    "[DBServerList]\r\nServerCount=3\r\n"
    "RemoteServer_00=alpha\r\nRemSrvrUserName_00=al\r\nRemSrvrPassword_00=pa\r\n"
    "RemoteServer_01=beta\r\nRemSrvrUserName_01=bob\r\nRemSrvrPassword_01=pb\r\n"
    "RemoteServer_02=gamma\r\nRemSrvrUserName_02=\r\nRemSrvrPassword_02=\r\n";

// The grid is sorted, so its row numbers need not follow the file; tests look rows up by name.
// With duplicate names the first row is returned, and -1 means no such row.
int rowOf(const TfrmNxServerMaintDlg& d, const QString& name) {
    for (int r = 0; r < d.ServerGrid->rowCount(); ++r)
        if (d.ServerGrid->item(r, 0)->text() == name)
            return r;
    return -1;
}

// Members are built in the order of declaration and before the constructor body, so the
// application and the folder exist by the time the ini file is written. Each Fixture starts again
// from the three servers.
struct Fixture {
    Fixture() {
        ini = home.filePath("CorvaneSetup.ini");
        writeFile(ini, kThree);
    }
    admintest::AppFirst app;
    testsupport::ProgramFolder home;
    admintest::Dialogs dialogs;
    QString ini;
};

} // namespace

// Removes beta, the default, from the middle of the list. The entries behind it must move up:
// gamma goes from index 02 to 01, and no key with index 02 may remain.
TEST(ServerList, DeletingTheSecondOfThreeRewritesTheSectionProtected) {
    Fixture t;
    settings::TpvIniFile ini(t.ini);
    t.dialogs.answerYes = false; // keep the default when its row goes
    ASSERT_TRUE(pMaintainServerList(ini, nullptr, {}, [&](TfrmNxServerMaintDlg& d) {
        // OK stays disabled until something has changed, and Delete until a row is selected.
        EXPECT_FALSE(d.OKButton->isEnabled());
        EXPECT_FALSE(d.DeleteButton->isEnabled());
        EXPECT_TRUE(d.ServerGrid->isColumnHidden(2));
        EXPECT_EQ(d.DefaultServerLabel->text(), "beta");
        // The user role of the first column marks the row of the default server.
        EXPECT_TRUE(d.ServerGrid->item(rowOf(d, "beta"), 0)->data(Qt::UserRole).toBool());
        d.ServerGrid->setCurrentCell(rowOf(d, "beta"), 0);
        // A click on a disabled button does nothing in Qt, so this also proves that selecting the
        // row enabled Delete.
        d.DeleteButton->click();
        EXPECT_TRUE(d.OKButton->isEnabled());
        return int(QDialog::Accepted);
    }));
    EXPECT_EQ(
        t.dialogs.messages,
        QStringList{"You are about to delete the default server.\r\nDo you want to clear the Default Server "
                    "setting, too?"});
    EXPECT_EQ(ini.ReadString("DBServerList", "ServerCount", ""), "2");
    // Comparing the whole key list catches leftovers of the old third entry, which checking single
    // values would miss.
    EXPECT_EQ(ini.ReadSection("DBServerList"),
              (QStringList{"ServerCount", "RemoteServer_00", "RemSrvrUserName_00", "RemSrvrPassword_00",
                           "RemoteServer_01", "RemSrvrUserName_01", "RemSrvrPassword_01"}));
    EXPECT_EQ(ini.ReadString("DBServerList", "RemoteServer_01", ""), "gamma");
    EXPECT_EQ(ini.ReadString("Database", "DefRemoteServer", ""), "beta"); // kept, though no longer listed
    // Passwords of the older file are written protected now; empty stays empty.
    const QString stored = ini.ReadString("DBServerList", "RemSrvrPassword_00", "");
    EXPECT_TRUE(database::isProtectedPassword(stored));
    QString back;
    // The stored text is verified by turning it back, with the same ini path, into the password of
    // the older file.
    ASSERT_TRUE(database::unprotectPassword(stored, t.ini, back));
    EXPECT_EQ(back, "pa");
    EXPECT_TRUE(database::isProtectedPassword(ini.ReadString("Database", "DefRemSrvrPassword", "")));
    // The fallback "x" would show up if the key were missing, so this proves that the key is there
    // and empty.
    EXPECT_EQ(ini.ReadString("DBServerList", "RemSrvrPassword_01", "x"), "");
    // Looks at the raw bytes, so a clear-text copy left anywhere in the file as a value would be
    // found.
    EXPECT_FALSE(readFile(t.ini).contains("=pa\r\n"));
}

TEST(ServerList, CancelWritesNothingAndAnUnreadablePasswordIsKept) {
    Fixture t;
    // Must survive loading and saving character for character, since replacing it with an empty
    // text would lose the user's stored password.
    const QByteArray foreign = "$sbx1$AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA";
    // The count says 2, but only entry 00 has keys; the second entry is there to be loaded without
    // a name.
    writeFile(t.ini, "[DBServerList]\r\nServerCount=2\r\nRemoteServer_00=far\r\nRemSrvrUserName_00=u\r\n"
                     "RemSrvrPassword_00=" +
                         foreign + "\r\n");
    settings::TpvIniFile ini(t.ini);
    const QByteArray before = readFile(t.ini);
    EXPECT_FALSE(pMaintainServerList(ini, nullptr, {}, [](TfrmNxServerMaintDlg& d) {
        // Makes a real change before rejecting, so the byte comparison below shows that the change
        // was dropped.
        d.clearDefault();
        return int(QDialog::Rejected);
    }));
    EXPECT_EQ(readFile(t.ini), before);
    ASSERT_TRUE(pMaintainServerList(ini, nullptr, {}, [](TfrmNxServerMaintDlg& d) {
        EXPECT_EQ(d.ServerGrid->item(0, 0)->text(), "* Unknown Server *"); // a missing name
        return int(QDialog::Accepted);
    }));
    // The row without a name sorts ahead of "far", so on saving it takes index 00 and "far" moves
    // to 01 with its password unchanged.
    EXPECT_EQ(ini.ReadString("DBServerList", "RemSrvrPassword_01", "").toLatin1(), foreign);
    EXPECT_EQ(ini.ReadString("DBServerList", "RemoteServer_00", ""), "* Unknown Server *");
}

TEST(ServerList, AddSetDefaultAndTheRetrieval) {
    Fixture t;
    TfrmNxServerMaintDlg d;
    std::vector<TServerEntry> rows;
    TServerEntry def;
    // Loads without pMaintainServerList, so that the dialog can be driven step by step and nothing
    // is written back.
    loadServerList(settings::TpvIniFile(t.ini), rows, def);
    d.setEntries(rows, def);
    d.show();
    EXPECT_FALSE(d.GetListButton->isEnabled()); // no retrieval set
    // Called directly because the button is disabled; the method itself has to cope with a missing
    // callback and reports it.
    d.getServerList();
    // The answer is the text typed at the name prompt. An empty one is refused with a message and
    // adds no row.
    t.dialogs.answer = "";
    d.addServer();
    t.dialogs.answer = "alpha"; // a name already listed is added again
    d.addServer();
    // Three loaded entries and the second alpha; the empty name added none.
    EXPECT_EQ(d.entries().size(), 4u);
    const struct {
        // What the retrieval returns. False reports a failure, while true with no names is a
        // success that found nothing.
        bool ok;
        QStringList names;
        QString message;
    } cases[] = {
        {false, {}, "Unable to retrieve server list - GetServerList method failed."},
        {true, {}, "No servers found."},
        {true, {"gamma", "alpha"}, "No servers added - all found servers are already in the list."},
        {true, {"delta", "Gamma", "delta2"}, "3 server(s) added to the list."}, // exact comparison
    };
    // The cases run on the same dialog, so rows added by one are still there for the next.
    for (const auto& c : cases) {
        d.GetServerList = [&](QStringList& out) {
            out = c.names;
            return c.ok;
        };
        d.getServerList();
        EXPECT_EQ(t.dialogs.messages.last(), c.message);
    }
    // The first two messages come from the calls made before the table: the retrieval without a
    // callback, then the empty name.
    EXPECT_EQ(t.dialogs.messages.mid(0, 2),
              (QStringList{"Unable to retrieve server list - GetServerList method not assigned.",
                           "You must enter a server name."}));
    // Four entries before the loop and three from its last case. "Gamma" counts as new because it
    // differs from gamma in case.
    EXPECT_EQ(d.entries().size(), 7u);
    EXPECT_EQ(d.ServerGrid->item(0, 0)->text(), "alpha"); // sorted
    d.ServerGrid->setCurrentCell(rowOf(d, "delta"), 0);
    d.SetDefaultButton->click();
    EXPECT_EQ(d.DefaultServerLabel->text(), "delta");
    EXPECT_TRUE(d.ServerGrid->item(rowOf(d, "delta"), 0)->data(Qt::UserRole).toBool());
    // The mark has moved: delta carries it now and beta has lost it.
    EXPECT_FALSE(d.ServerGrid->item(rowOf(d, "beta"), 0)->data(Qt::UserRole).toBool());
}

TEST(ServerList, LoginPanelChecksAndCarriesToTheDefault) {
    // A user name without a password is allowed, but not the reverse. The confirmation has to
    // equal the password, and an empty problem text means that the panel may close.
    const struct {
        const char* user;
        const char* password;
        const char* confirm;
        const char* problem;
    } cases[] = {
        {"", "", "", ""},
        {"u", "", "", ""},
        {"", "p", "p", "You must enter a User Name if a password is entered."},
        {"u", "p", "q", "Password and Confirm Password do not match.\r\nRe-enter password information."},
        {"u", "p", "p", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TfrmNxServerMaintDlg::loginPanelProblem(c.user, c.password, c.confirm), c.problem)
            << c.user << c.password;

    Fixture t;
    settings::TpvIniFile ini(t.ini);
    ASSERT_TRUE(pMaintainServerList(ini, nullptr, {}, [&](TfrmNxServerMaintDlg& d) {
        d.ServerGrid->setCurrentCell(rowOf(d, "beta"), 1);
        // Registered before editLogin(), because that call does not return until the panel is
        // closed; the callback works on the panel in the meantime.
        uitest::whenModal([](QDialog* panel) {
            auto* user = panel->findChild<QLineEdit*>("UserName");
            EXPECT_EQ(user->text(), "bob");
            EXPECT_EQ(panel->findChild<QLineEdit*>("Password")->echoMode(), QLineEdit::Password);
            // Beta's password is still in the panel, so clearing the name alone creates the
            // refused combination.
            user->clear();
            QPushButton* close = panel->findChildren<QPushButton*>().value(0);
            close->click(); // a password without a user name: stays
            EXPECT_TRUE(panel->isVisible());
            user->setText("robert");
            panel->findChild<QLineEdit*>("Password")->setText("new");
            panel->findChild<QLineEdit*>("ConfirmPassword")->setText("new");
            close->click();
        });
        d.editLogin();
        // Beta is also the default server, so the login edited in its row has to reach the
        // separate default entry as well.
        EXPECT_EQ(d.defaultServer().userName, "robert");
        EXPECT_EQ(d.defaultServer().password, "new");
        return int(QDialog::Accepted);
    }));
    // Exactly one message: the first click was refused and the second one closed the panel without
    // complaint.
    EXPECT_EQ(t.dialogs.messages, QStringList{"You must enter a User Name if a password is entered."});
    EXPECT_EQ(ini.ReadString("Database", "DefRemSrvrUserName", ""), "robert");
    QString back;
    ASSERT_TRUE(
        database::unprotectPassword(ini.ReadString("Database", "DefRemSrvrPassword", ""), t.ini, back));
    EXPECT_EQ(back, "new");
}

// The offer depends on the default having changed, not on OK alone. Changing to gamma asks one
// question and connects only on Yes; accepting without a change asks nothing, even though the
// answer would be Yes.
TEST(ServerList, AChangedDefaultOffersToConnect) {
    const struct {
        bool change;
        bool yes;
        QStringList connected;
        int questions;
    } cases[] = {{true, true, {"gamma"}, 1}, {true, false, {}, 1}, {false, true, {}, 0}};
    for (const auto& c : cases) {
        // Created anew in each round, so beta is the default again and choosing gamma is a real
        // change.
        Fixture t;
        t.dialogs.answerYes = c.yes;
        settings::TpvIniFile ini(t.ini);
        QStringList connected;
        // The connect callback only collects names, so the test sees which server would be used
        // without opening a connection.
        pMaintainServerListCommand(
            ini, nullptr, [&](const QString& s) { connected << s; }, {},
            [&](TfrmNxServerMaintDlg& d) {
                if (c.change) {
                    d.ServerGrid->setCurrentCell(rowOf(d, "gamma"), 0);
                    d.setDefault();
                }
                return int(QDialog::Accepted);
            });
        EXPECT_EQ(connected, c.connected);
        EXPECT_EQ(t.dialogs.messages.size(), c.questions);
    }
}
