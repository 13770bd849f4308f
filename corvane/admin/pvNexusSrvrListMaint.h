#pragma once
// "Server List Maintenance": the known remote database servers with the login of each and the
// default server, kept in a settings file ([Database] and [DBServerList]). Passwords are never
// shown and are stored protected; a clear-text value of an older file is taken as the password
// and written protected at the next save; a protected value that cannot be opened is kept as it
// was stored and never sent anywhere.

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace settings {
class TCustomIniFile;
}

namespace admin {

struct TServerEntry {
    QString name;
    QString userName;
    QString password; // in clear while the dialog is open
    QString stored;   // the value as read, kept when it cannot be opened
    bool opened = true;
};

class TfrmNxServerMaintDlg : public QDialog {
    Q_OBJECT
public:
    explicit TfrmNxServerMaintDlg(QWidget* owner = nullptr);

    // Filled by pMaintainServerList, read back on OK.
    void setEntries(const std::vector<TServerEntry>& rows, const TServerEntry& defaultServer);
    std::vector<TServerEntry> entries() const { return rows_; }
    const TServerEntry& defaultServer() const { return default_; }
    // The retrieval of server names (set only where a database module exists).
    std::function<bool(QStringList&)> GetServerList;

    // The commands, on the focused row where they need one.
    void addServer();
    void deleteServer();
    void setDefault();
    void clearDefault();
    void getServerList();
    // The user-name panel of the focused row; returns true when it closed with changes taken.
    void editLogin();
    // The panel's check: empty when it may close, else the information text.
    static QString loginPanelProblem(const QString& user, const QString& password, const QString& confirm);

    QLabel* DefaultServerLabel;
    QPushButton* SetDefaultButton;
    QPushButton* ClearDefaultButton;
    QTableWidget* ServerGrid;
    QPushButton* AddButton;
    QPushButton* DeleteButton;
    QPushButton* GetListButton;
    QPushButton* OKButton;
    QPushButton* CancelButton;

    void showEvent(QShowEvent* e) override;

private:
    void fillGrid(int focus);
    void renewMarks();
    void changed();
    std::vector<TServerEntry> rows_;
    TServerEntry default_;
    bool filling_ = false;
};

// Load, show and save on "&OK" (false when cancelled). The dialog is shown through show, which
// defaults to exec().
bool pMaintainServerList(settings::TCustomIniFile& ini, QWidget* owner,
                         std::function<bool(QStringList&)> getServerList = {},
                         std::function<int(TfrmNxServerMaintDlg&)> show = {});
// The menu command: the dialog, then, when [Database] DefRemoteServer changed to a name, the
// question whether to connect to it; connect runs on Yes.
void pMaintainServerListCommand(settings::TCustomIniFile& ini, QWidget* owner,
                                const std::function<void(const QString& server)>& connect,
                                std::function<bool(QStringList&)> getServerList = {},
                                std::function<int(TfrmNxServerMaintDlg&)> show = {});

// The names of [DBServerList] in list order ("* Unknown Server *" where a name is missing).
QStringList listedServerNames(const settings::TCustomIniFile& ini);
// The list and the default as the settings file holds them, passwords opened where they can be.
void loadServerList(const settings::TCustomIniFile& ini, std::vector<TServerEntry>& rows,
                    TServerEntry& defaultServer);
bool saveServerList(settings::TCustomIniFile& ini, const std::vector<TServerEntry>& rows,
                    const TServerEntry& defaultServer);

} // namespace admin
