/*
 * Loads, edits and saves the list of database servers and the default server kept in an ini file.
 * pMaintainServerList reads both into entries, lets the dialog edit its own copies and writes them
 * back only when it is accepted; pMaintainServerListCommand adds the offer to connect when the
 * default has changed. In the dialog rows_ is the data and the grid its picture: every edit alters
 * rows_ or default_, calls changed() to enable OK, and redraws by fillGrid or renewMarks.
 * Passwords that could not be opened keep their stored text, so saving the list does not lose
 * them.
 */
#include "corvane/admin/pvNexusSrvrListMaint.h"

#include "common/database/storedPassword.h"
#include "common/settings/pvIniFile.h"
#include "corvane/admin/dialogButtons.h"
#include "platform/dialogservice.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace admin {

namespace {

const QString kDatabase = QStringLiteral("Database");
const QString kList = QStringLiteral("DBServerList");

// Pads the index to two digits: entryKey("RemoteServer_%2.2d", 3) gives RemoteServer_03, while
// index 100 gives RemoteServer_100. Loading and saving must use the same formats and count from 0.
QString entryKey(const char* format, int index) {
    return QString::asprintf(format, index);
}

// A stored password opened: a protected value with its key, or the clear text of an older file.
TServerEntry readLogin(const settings::TCustomIniFile& ini, const QString& name, const QString& user,
                       const QString& stored) {
    // Starts as opened with an empty password, and the stored text is kept beside it. Only a
    // protected value that fails to open turns opened to false; storedForm depends on that flag.
    TServerEntry e{name, user, QString(), stored, true};
    if (!database::isProtectedPassword(stored))
        e.password = stored;
    else
        e.opened = database::unprotectPassword(stored, ini.FileName(), e.password);
    return e;
}

// Turns an entry's password into the text to write. False means that it could not be protected;
// out is then still fit to write, and the caller reports the failure.
bool storedForm(const settings::TCustomIniFile& ini, const TServerEntry& e, QString& out) {
    // The password is unknown here, so the text read from the file goes back unchanged.
    if (!e.opened) {
        out = e.stored;
        return true;
    }
    // An empty password is written as empty text and not as a protected empty value.
    if (e.password.isEmpty()) {
        out.clear();
        return true;
    }
    // The file name passed here must match the one readLogin passes when it opens the value.
    if (database::protectPassword(e.password, ini.FileName(), out))
        return true;
    out = database::isProtectedPassword(e.stored) ? e.stored : QString(); // never written in clear
    return false;
}

} // namespace

// Gives just the names, in file order, without opening any password. The count decides the length:
// a numbered name missing below it appears as the placeholder, and a count that is missing or 0
// gives an empty list.
QStringList listedServerNames(const settings::TCustomIniFile& ini) {
    QStringList names;
    const int count = ini.ReadInteger(kList, QStringLiteral("ServerCount"), 0);
    for (int i = 0; i < count; ++i)
        names << ini.ReadString(kList, entryKey("RemoteServer_%2.2d", i),
                                QStringLiteral("* Unknown Server *"));
    return names;
}

void loadServerList(const settings::TCustomIniFile& ini, std::vector<TServerEntry>& rows,
                    TServerEntry& defaultServer) {
    // The default server has a login of its own in the Database section. It is a separate copy, so
    // it need not appear in the list at all.
    defaultServer = readLogin(ini, ini.ReadString(kDatabase, QStringLiteral("DefRemoteServer"), QString()),
                              ini.ReadString(kDatabase, QStringLiteral("DefRemSrvrUserName"), QString()),
                              ini.ReadString(kDatabase, QStringLiteral("DefRemSrvrPassword"), QString()));
    // Earlier contents of rows are dropped, so the result mirrors the file.
    rows.clear();
    const int count = ini.ReadInteger(kList, QStringLiteral("ServerCount"), 0);
    for (int i = 0; i < count; ++i)
        rows.push_back(readLogin(
            ini,
            ini.ReadString(kList, entryKey("RemoteServer_%2.2d", i), QStringLiteral("* Unknown Server *")),
            ini.ReadString(kList, entryKey("RemSrvrUserName_%2.2d", i), QString()),
            ini.ReadString(kList, entryKey("RemSrvrPassword_%2.2d", i), QString())));
}

// Carries on after a failure and writes as much as it can; the result is true only if every step
// succeeded.
bool saveServerList(settings::TCustomIniFile& ini, const std::vector<TServerEntry>& rows,
                    const TServerEntry& defaultServer) {
    QString stored;
    bool ok = storedForm(ini, defaultServer, stored);
    // The write stands before "&& ok" on purpose: the other way round, one failure would skip all
    // the writes after it.
    ok = ini.WriteString(kDatabase, QStringLiteral("DefRemoteServer"), defaultServer.name) && ok;
    ok = ini.WriteString(kDatabase, QStringLiteral("DefRemSrvrUserName"), defaultServer.userName) && ok;
    ok = ini.WriteString(kDatabase, QStringLiteral("DefRemSrvrPassword"), stored) && ok;
    // Clears numbered keys left from a longer list. Going from 5 servers to 3, the entries _03 and
    // _04 would otherwise stay in the file with their logins.
    ini.EraseSection(kList);
    ok = ini.WriteInteger(kList, QStringLiteral("ServerCount"), int(rows.size())) && ok;
    for (int i = 0; i < int(rows.size()); ++i) {
        const TServerEntry& e = rows[std::size_t(i)];
        // Called before ok is tested, so stored is renewed for this row even after an earlier
        // failure and never carries over another row's password.
        ok = storedForm(ini, e, stored) && ok;
        ok = ini.WriteString(kList, entryKey("RemoteServer_%2.2d", i), e.name) && ok;
        ok = ini.WriteString(kList, entryKey("RemSrvrUserName_%2.2d", i), e.userName) && ok;
        ok = ini.WriteString(kList, entryKey("RemSrvrPassword_%2.2d", i), stored) && ok;
    }
    return ok;
}

TfrmNxServerMaintDlg::TfrmNxServerMaintDlg(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmNxServerMaintDlg"));
    setWindowTitle(QStringLiteral("Server List Maintenance"));
    auto* layout = new QVBoxLayout(this);
    auto* defGroup = new QGroupBox(QStringLiteral(" Default Server "), this);
    auto* defLayout = new QHBoxLayout(defGroup);
    DefaultServerLabel = new QLabel(defGroup);
    SetDefaultButton = new QPushButton(QStringLiteral("&Set Default"), defGroup);
    SetDefaultButton->setToolTip(QStringLiteral("Set selected server as the default server"));
    // Set Default and Delete act on the current row, so they stay disabled until the grid reports
    // one.
    SetDefaultButton->setEnabled(false);
    ClearDefaultButton = new QPushButton(QStringLiteral("Clea&r Default"), defGroup);
    ClearDefaultButton->setToolTip(QStringLiteral("Clear the Default Server Setting"));
    defLayout->addWidget(DefaultServerLabel, 1);
    defLayout->addWidget(SetDefaultButton);
    defLayout->addWidget(ClearDefaultButton);
    layout->addWidget(defGroup);

    auto* listGroup = new QGroupBox(QStringLiteral(" Database Server LIst "), this);
    auto* listLayout = new QVBoxLayout(listGroup);
    ServerGrid = new QTableWidget(0, 3, listGroup);
    ServerGrid->setHorizontalHeaderLabels(
        {QStringLiteral("Server Name"), QStringLiteral("Login User Name"), QStringLiteral("Password")});
    // The column is filled with asterisks only, and hidden.
    ServerGrid->setColumnHidden(2, true);
    ServerGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    ServerGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    ServerGrid->horizontalHeader()->setStretchLastSection(true);
    listLayout->addWidget(ServerGrid);
    auto* listButtons = new QHBoxLayout;
    AddButton = new QPushButton(QStringLiteral("&Add Server"), listGroup);
    AddButton->setToolTip(QStringLiteral("Manually add a server to the list"));
    DeleteButton = new QPushButton(QStringLiteral("&Delete Server"), listGroup);
    DeleteButton->setToolTip(QStringLiteral("Delete the selected server"));
    DeleteButton->setEnabled(false);
    GetListButton = new QPushButton(QStringLiteral("&Get Srvr List"), listGroup);
    GetListButton->setToolTip(QStringLiteral("Retrieve a list of available servers"));
    listButtons->addWidget(AddButton);
    listButtons->addWidget(DeleteButton);
    listButtons->addWidget(GetListButton);
    listLayout->addLayout(listButtons);
    layout->addWidget(listGroup);

    const TDialogButtons buttons = addDialogButtons(this, layout, QStringLiteral("&OK"));
    OKButton = buttons.ok;
    // OK opens up with the first call of changed(); until then there is nothing to save.
    OKButton->setEnabled(false);
    CancelButton = buttons.cancel;

    connect(SetDefaultButton, &QPushButton::clicked, this, &TfrmNxServerMaintDlg::setDefault);
    connect(ClearDefaultButton, &QPushButton::clicked, this, &TfrmNxServerMaintDlg::clearDefault);
    connect(AddButton, &QPushButton::clicked, this, &TfrmNxServerMaintDlg::addServer);
    connect(DeleteButton, &QPushButton::clicked, this, &TfrmNxServerMaintDlg::deleteServer);
    connect(GetListButton, &QPushButton::clicked, this, &TfrmNxServerMaintDlg::getServerList);
    // The row is -1 when the grid has no current cell, for example once its last row is gone, and
    // both buttons are then disabled.
    connect(ServerGrid, &QTableWidget::currentCellChanged, this, [this](int row) {
        SetDefaultButton->setEnabled(row >= 0);
        DeleteButton->setEnabled(row >= 0);
    });
    // Names are edited in place in column 0; a double click in the login column opens the login
    // panel instead.
    connect(ServerGrid, &QTableWidget::cellDoubleClicked, this, [this](int, int column) {
        if (column == 1)
            editLogin();
    });
    connect(ServerGrid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        // Filling and marking the grid also raise itemChanged. Without the filling_ test those
        // writes would be taken for the operator's edits and would start another fill in the
        // middle of the first.
        if (filling_ || item->column() != 0)
            return;
        // Grid row and index in rows_ are the same number, a rule that fillGrid upholds by sorting
        // rows_ itself. The refill then moves the renamed server to its sorted place.
        rows_[std::size_t(item->row())].name = item->text();
        changed();
        fillGrid(item->row());
    });
}

void TfrmNxServerMaintDlg::showEvent(QShowEvent* e) {
    // Tested at show time, because GetServerList is assigned after the dialog is constructed.
    GetListButton->setEnabled(bool(GetServerList));
    QDialog::showEvent(e);
}

// Takes copies, so the caller's entries stay as they are until it reads the results back. The fill
// may reorder the rows, but that alone does not count as a change, and OK ends up disabled.
void TfrmNxServerMaintDlg::setEntries(const std::vector<TServerEntry>& rows,
                                      const TServerEntry& defaultServer) {
    rows_ = rows;
    default_ = defaultServer;
    fillGrid(-1);
    OKButton->setEnabled(false);
}

// Sorts rows_ and redraws the grid from it. focus is an index from before the sort, or -1 for
// none; any index or reference into rows_ that a caller holds may mean another entry afterwards.
void TfrmNxServerMaintDlg::fillGrid(int focus) {
    // The name is noted before sorting in order to find the row again. With alpha and gamma
    // listed, a new Beta comes in at index 2, sorts to 1, and row 1 becomes current.
    const QString focusedName =
        focus >= 0 && focus < int(rows_.size()) ? rows_[std::size_t(focus)].name : QString();
    // Ignores case, and entries whose names differ in case alone keep their relative order.
    std::stable_sort(rows_.begin(), rows_.end(), [](const TServerEntry& a, const TServerEntry& b) {
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
    filling_ = true;
    ServerGrid->setRowCount(int(rows_.size()));
    int newFocus = -1;
    for (int r = 0; r < int(rows_.size()); ++r) {
        const TServerEntry& e = rows_[std::size_t(r)];
        ServerGrid->setItem(r, 0, new QTableWidgetItem(e.name));
        auto* user = new QTableWidgetItem(e.userName);
        // Not editable in place, as the login is checked by the panel of editLogin.
        user->setFlags(user->flags() & ~Qt::ItemIsEditable);
        ServerGrid->setItem(r, 1, user);
        auto* pass = new QTableWidgetItem(QString(e.password.size(), QChar('*')));
        pass->setFlags(pass->flags() & ~Qt::ItemIsEditable);
        ServerGrid->setItem(r, 2, pass);
        if (newFocus < 0 && !focusedName.isNull() && e.name == focusedName)
            newFocus = r;
    }
    filling_ = false;
    // Comes after the loop, since it needs every item in place and resets filling_ to false when
    // it finishes.
    renewMarks();
    if (newFocus >= 0)
        ServerGrid->setCurrentCell(newFocus, 0);
}

void TfrmNxServerMaintDlg::renewMarks() {
    // Setting the font and data of an item raises itemChanged as well, hence the guard.
    filling_ = true;
    DefaultServerLabel->setText(default_.name);
    for (int r = 0; r < ServerGrid->rowCount(); ++r) {
        QTableWidgetItem* item = ServerGrid->item(r, 0);
        // The match is exact, including case, unlike the sorting. An empty default marks no row,
        // not even one with an empty name.
        const bool isDefault = !default_.name.isEmpty() && rows_[std::size_t(r)].name == default_.name;
        QFont f = item->font();
        f.setBold(isDefault);
        item->setFont(f);
        item->setData(Qt::UserRole, isDefault);
    }
    filling_ = false;
}

void TfrmNxServerMaintDlg::changed() {
    OKButton->setEnabled(true);
}

// Cancelling leaves the list alone. The new server has no login; that is entered later through
// editLogin.
void TfrmNxServerMaintDlg::addServer() {
    platform::InputRequest r;
    r.caption = QStringLiteral("Add Server");
    r.prompt = QStringLiteral("Enter the server name:");
    if (!platform::dialogs().inputQuery(r))
        return;
    if (r.value.isEmpty()) {
        platform::ShowInformation(QStringLiteral("You must enter a server name."), this);
        return;
    }
    rows_.push_back({r.value, QString(), QString(), QString(), true});
    changed();
    // The new entry is the last one until fillGrid sorts, so its index is passed to make it the
    // current row.
    fillGrid(int(rows_.size()) - 1);
}

void TfrmNxServerMaintDlg::deleteServer() {
    const int row = ServerGrid->currentRow();
    if (row < 0 || row >= int(rows_.size()))
        return;
    // default_ is a copy, so deleting the row does not touch it. Yes clears it as well; No keeps
    // it as the default although it is no longer listed. The row goes in both cases.
    if (rows_[std::size_t(row)].name == default_.name &&
        platform::MessageDlg(
            QStringLiteral(
                "You are about to delete the default server.\r\nDo you want to clear the Default Server "
                "setting, too?"),
            platform::MsgDlgType::mtConfirmation, platform::mbYesNo) == platform::mrYes)
        clearDefault();
    rows_.erase(rows_.begin() + row);
    changed();
    fillGrid(-1);
}

void TfrmNxServerMaintDlg::setDefault() {
    const int row = ServerGrid->currentRow();
    if (row < 0 || row >= int(rows_.size()))
        return;
    // Copies the whole entry with its login, which is why editLogin has to pass later login
    // changes on to default_.
    default_ = rows_[std::size_t(row)];
    // The order of the rows is unchanged, so renewing the marks is enough and the current row
    // stays put.
    renewMarks();
    changed();
}

void TfrmNxServerMaintDlg::clearDefault() {
    // Saving an empty entry writes empty text to the three default keys.
    default_ = TServerEntry{};
    renewMarks();
    changed();
}

// Merges the names found by the callback into the list; existing entries and their logins are not
// touched.
void TfrmNxServerMaintDlg::getServerList() {
    if (!GetServerList) {
        platform::ShowInformation(
            QStringLiteral("Unable to retrieve server list - GetServerList method not assigned."), this);
        return;
    }
    QStringList names;
    if (!GetServerList(names)) {
        platform::ShowInformation(
            QStringLiteral("Unable to retrieve server list - GetServerList method failed."), this);
        return;
    }
    if (names.isEmpty()) {
        platform::ShowInformation(QStringLiteral("No servers found."), this);
        return;
    }
    int added = 0;
    for (const QString& n : names) {
        // Tested against rows_ as it grows, so a name found twice is added once: with A listed,
        // finding A, B and B adds 1. Case counts, so NX1 and nx1 are two servers.
        const bool known =
            std::any_of(rows_.begin(), rows_.end(), [&](const TServerEntry& e) { return e.name == n; });
        if (known)
            continue;
        rows_.push_back({n, QString(), QString(), QString(), true});
        ++added;
    }
    if (added > 0) {
        changed();
        fillGrid(-1);
        platform::ShowInformation(QString::number(added) + QStringLiteral(" server(s) added to the list."),
                                  this);
    } else {
        platform::ShowInformation(
            QStringLiteral("No servers added - all found servers are already in the list."), this);
    }
}

// Gives the message to show, or empty text when the input is acceptable. A user name without a
// password passes; a password without a user name does not, and that is checked before the two
// passwords are compared.
QString TfrmNxServerMaintDlg::loginPanelProblem(const QString& user, const QString& password,
                                                const QString& confirm) {
    if (!password.isEmpty() && user.isEmpty())
        return QStringLiteral("You must enter a User Name if a password is entered.");
    if (password != confirm)
        return QStringLiteral(
            "Password and Confirm Password do not match.\r\nRe-enter password information.");
    return {};
}

void TfrmNxServerMaintDlg::editLogin() {
    const int row = ServerGrid->currentRow();
    if (row < 0 || row >= int(rows_.size()))
        return;
    // A reference into rows_, valid only until the list is sorted or resized, so the refill comes
    // last in this function.
    TServerEntry& e = rows_[std::size_t(row)];
    QDialog panel(this);
    panel.setObjectName(QStringLiteral("LoginPanel"));
    auto* form = new QFormLayout(&panel);
    auto* user = new QLineEdit(e.userName, &panel);
    user->setObjectName(QStringLiteral("UserName"));
    auto* pass = new QLineEdit(e.password, &panel);
    pass->setObjectName(QStringLiteral("Password"));
    pass->setEchoMode(QLineEdit::Password);
    auto* confirm = new QLineEdit(e.password, &panel);
    confirm->setObjectName(QStringLiteral("ConfirmPassword"));
    confirm->setEchoMode(QLineEdit::Password);
    auto* close = new QPushButton(QStringLiteral("C&lose"), &panel);
    form->addRow(QStringLiteral("User Name"), user);
    form->addRow(QStringLiteral("Password"), pass);
    form->addRow(QStringLiteral("Confirm Password"), confirm);
    form->addRow(close);
    // Capturing by reference works because the panel runs and ends inside this function. Only this
    // button accepts; leaving the panel any other way discards the input. On a problem the panel
    // stays open with what was typed.
    connect(close, &QPushButton::clicked, &panel, [&] {
        const QString problem = loginPanelProblem(user->text(), pass->text(), confirm->text());
        if (!problem.isEmpty()) {
            platform::ShowInformation(problem, &panel);
            return;
        }
        panel.accept();
    });
    if (panel.exec() != QDialog::Accepted)
        return;
    // Taken by name, since default_ holds no link to its row.
    const bool wasDefault = !default_.name.isEmpty() && e.name == default_.name;
    bool any = false;
    if (user->text() != e.userName) {
        e.userName = user->text();
        any = true;
    }
    if (pass->text() != e.password || !e.opened) {
        // An unopened password that is left alone stays unopened, so storedForm writes its old
        // text back. Typing a new one sets opened, and from then on the typed password is what
        // gets saved.
        if (pass->text() != e.password) {
            e.password = pass->text();
            e.opened = true;
            any = true;
        }
    }
    // Without this the Database section would keep the old login while the list had the new one.
    if (wasDefault) {
        default_.userName = e.userName;
        default_.password = e.password;
        default_.opened = e.opened;
        default_.stored = e.stored;
    }
    if (any) {
        changed();
        fillGrid(row);
    }
}

// Returns true when the dialog was accepted, even if saving then failed; the operator gets a
// warning for that. A show function, when given, runs the dialog in place of exec() and must
// return QDialog::Accepted for the list to be saved.
bool pMaintainServerList(settings::TCustomIniFile& ini, QWidget* owner,
                         std::function<bool(QStringList&)> getServerList,
                         std::function<int(TfrmNxServerMaintDlg&)> show) {
    std::vector<TServerEntry> rows;
    TServerEntry def;
    loadServerList(ini, rows, def);
    TfrmNxServerMaintDlg dlg(owner);
    // Must be set before the dialog is shown, as showEvent uses it to enable the Get button.
    dlg.GetServerList = std::move(getServerList);
    dlg.setEntries(rows, def);
    const int result = show ? show(dlg) : dlg.exec();
    if (result != QDialog::Accepted)
        return false;
    if (!saveServerList(ini, dlg.entries(), dlg.defaultServer()))
        platform::ShowWarning(QStringLiteral("Unable to save the server list to ") + ini.FileName(), owner);
    return true;
}

void pMaintainServerListCommand(settings::TCustomIniFile& ini, QWidget* owner,
                                const std::function<void(const QString& server)>& connect,
                                std::function<bool(QStringList&)> getServerList,
                                std::function<int(TfrmNxServerMaintDlg&)> show) {
    // Read before the dialog and again after it, so the comparison rests on what is in the
    // settings; a cancelled dialog leaves both equal.
    const QString before = ini.ReadString(kDatabase, QStringLiteral("DefRemoteServer"), QString());
    pMaintainServerList(ini, owner, std::move(getServerList), std::move(show));
    const QString after = ini.ReadString(kDatabase, QStringLiteral("DefRemoteServer"), QString());
    // Only the name is compared: a new login for the same default asks nothing, and neither does
    // clearing the default.
    if (after != before && !after.isEmpty() &&
        platform::MessageDlg(
            QStringLiteral("The default server has changed.\r\nConnect to the new default server?"),
            platform::MsgDlgType::mtConfirmation, platform::mbYesNo) == platform::mrYes &&
        connect)
        connect(after);
}

} // namespace admin
