#pragma once
// TDMNexus: the main program's database module. It starts either the embedded engine (an SQLite
// file in the station's "Data" folder, for this work station alone) or a remote PostgreSQL server
// that the station's work stations share, falling back to the embedded engine; it then creates,
// verifies or restructures the tables and opens one table component per table. The module and its
// components belong to the main thread; threads that need the database open their own sessions
// on ServerEngine() with AliasName() and AliasPath(), with stampRecord as their BeforePost.
//
// Failures are result values: the routines return false with the message set and write their
// lines through DBLog. The remote login's password never reaches a line, a report or a message.

#include "common/database/dbDataSource.h"
#include "common/database/dbEngine.h"
#include "common/database/dbSession.h"
#include "common/database/dbTable.h"
#include "platform/datetime.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QObject;

namespace eventlog {
class TpvLogThread;
}

namespace database {

class TnxCheckServerConnection;

// The text of a client compression level ("0 = No Compression" ... "10 = RLE Compression");
// levels outside 0 to 10 read as 0.
QString compressionLevelText(int level);
// "Log Splice" for 0, "Saved Status" for 1, empty otherwise.
QString DataTypeText(int dataType);
// "<None>" for 0, "COM1" to "COM8" for 1 to 8, empty otherwise.
QString PortString(int devicePort);

class TDMNexus {
public:
    // DataModuleCreate: the owner is the main window (dialogs are centred on it).
    explicit TDMNexus(QObject* owner = nullptr);
    ~TDMNexus();
    TDMNexus(const TDMNexus&) = delete;
    TDMNexus& operator=(const TDMNexus&) = delete;

    // Module state, assigned by the main window after creation.
    eventlog::TpvLogThread* LogThread = nullptr;
    bool DBVerbose = false;
    QString DBIniFileName;
    int ProbeTimeOut = 10000;        // milliseconds
    int SelectServerTimeOut = 60000; // milliseconds the server choice waits for a person
    int ServerListTimeOut = 3000;    // milliseconds the server list waits for answers
    platform::TDateTime MusicChangedAt = 0;
    // Shows (true) and restores (false) the hourglass cursor; none without a window.
    std::function<void(bool busy)> BusyCursor;

    bool LocalEngineActive() const { return localEngineActive_; }
    bool DatabaseActive() const { return databaseActive_; }
    // The embedded engine's server name and the transport's server name.
    const QString& LocalServerName() const { return localServerName_; }
    const QString& TransportServerName() const { return transport_.serverName; }

    bool fActivateDatabase(const QString& remoteServerName, bool useLocalEngine,
                           const QString& localServerName, bool allowRemoteConnections, QString& message);
    bool fStartNxLocalEngine(QString& message, bool allowRemoteConnections, const QString& localServerName);
    bool fStartNxRemoteEngine(const QString& serverName, QString& message);
    // The configured servers of [DBServerList] that accept a connection, in list order.
    bool fGetNXServerNameList(QStringList& list);
    bool fSelectRemoteServer(bool setTransport, bool presetDefault);
    void pSetupNexusDBLogging(bool enabled, bool includeCommandHandler);
    void pDBReport(const QString& caller);
    QString DBReadIni(const QString& section, const QString& key, const QString& def);
    void DBWriteIni(const QString& section, const QString& key, const QString& value);
    void DBLog(const QString& source, const QString& text);

    // What a thread needs to open its own session on the same database.
    std::shared_ptr<const TDbEngine> ServerEngine() const { return nxSessionMain.Engine(); }
    QString AliasName() const { return nxSessionMain.AliasName(); }
    QString AliasPath() const { return nxSessionMain.AliasPath(); }

    // Components, in the module's order.
    TDbSession nxSessionMain;
    TDbTable nxTblTasks;
    TDbTable nxTblExtDevices;
    TDbTable nxTblActions;
    TDbTable nxTblWrkStns;
    TDbTable nxTblEvents;
    TDbTable nxTblLogData;
    TDbTable nxTblMusicData;
    TDbTable nxTblActionsSearch;
    TDbDataSource DSTasks;
    TDbDataSource DSExtDevices;
    TDbDataSource DSActions;
    TDbDataSource DSWrkStns;
    TDbDataSource DSEvents;
    TDbDataSource DSLogData;
    TDbDataSource DSMusicData;

    QObject* Owner() const { return owner_; }
    // The engine's own event log file ("_DB_EventLog.Txt" in the program's folder).
    QString EngineLogFileName() const { return engineLog_->fileName(); }

private:
    struct Transport {
        bool active = false;
        QString serverName;
        int compression = 0;
    };
    std::vector<TDbTable*> tables();
    void closeTables();
    void log(const QString& text) { DBLog(QStringLiteral("DMNexus"), text); }
    void busy(bool on);
    bool openSessionWith(std::shared_ptr<const TDbEngine> engine, const QString& aliasPath, TDbError* error);
    QString remotePassword(const QString& userName);
    bool probe(const QString& serverName, int timeoutMs);
    void reapProbes();

    QObject* owner_;
    std::shared_ptr<TDbEngineLog> engineLog_;
    bool localEngineActive_ = false;
    bool databaseActive_ = false;
    bool aliasKnown_ = true;
    QString localServerName_ = QStringLiteral("Corvane");
    Transport transport_;
    std::vector<std::unique_ptr<TnxCheckServerConnection>> probes_;
};

} // namespace database
