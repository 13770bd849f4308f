/*
 * Brings up the main session and opens the table components on it, and carries the log, the ini
 * access and the server search this needs. fActivateDatabase is the entry: it tries the remote
 * engine, falls back to the embedded one, then creates, checks or restructures the tables before
 * it opens them. Both engine starters configure the one shared nxSessionMain and record their
 * state in transport_, which pDBReport later writes to the log. Connection probes that outlast
 * their wait are parked in probes_ and dropped once finished. Tables have to be closed before the
 * session under them changes, so activation and destruction both begin with closeTables.
 */
#include "common/database/DMNexus.h"

#include "common/database/dbSchema.h"
#include "common/database/nxServerProbe.h"
#include "common/database/recordStamps.h"
#include "common/database/storedPassword.h"
#include "common/eventlog/pvLogThread.h"
#include "common/settings/pvIniFile.h"
#include "platform/clock.h"
#include "platform/dialogservice.h"
#include "platform/files.h"

#include <QDir>
#include <QElapsedTimer>

namespace database {

namespace {

const char* const DatabaseSection = "Database";
const char* const ServerListSection = "DBServerList";
const char* const DatabaseName = "Corvane";

// Brings a log source to at least ten characters so that the texts after short tags line up:
// "DMNexus" gets three spaces. A longer source is kept, up to 255 characters.
QString pad10(const QString& source) {
    QString tag = source.left(255);
    return tag.size() < 10 ? tag.leftJustified(10, ' ') : tag;
}

} // namespace

QString compressionLevelText(int level) {
    static const char* const texts[] = {
        "0 = No Compression",          "1 = Fastest Zip Compression", "2 = Fast Zip Compression",
        "3 = Fast Zip Compression",    "4 = Medium Zip Compression",  "5 = Medium Zip Compression",
        "6 = Medium Zip Compression",  "7 = High Zip Compression",    "8 = High Zip Compression",
        "9 = Highest Zip Compression", "10 = RLE Compression",
    };
    // Keeps the index inside the eleven texts.
    if (level < 0 || level > 10)
        level = 0;
    return QString::fromLatin1(texts[level]);
}

QString DataTypeText(int dataType) {
    switch (dataType) {
    case 0:
        return QStringLiteral("Log Splice");
    case 1:
        return QStringLiteral("Saved Status");
    default:
        return QString();
    }
}

QString PortString(int devicePort) {
    if (devicePort == 0)
        return QStringLiteral("<None>");
    if (devicePort >= 1 && devicePort <= 8)
        return QStringLiteral("COM%1").arg(devicePort);
    return QString();
}

// The tables keep a pointer to nxSessionMain and the data sources one to their table, so the
// declaration order in the class matters: members are destroyed in reverse, and a data source
// still calls its table in its destructor.
TDMNexus::TDMNexus(QObject* owner)
    : nxTblTasks("nxTblTasks", "Tasks", &nxSessionMain),
      nxTblExtDevices("nxTblExtDevices", "ExtDevices", &nxSessionMain),
      nxTblActions("nxTblActions", "Actions", &nxSessionMain),
      nxTblWrkStns("nxTblWrkStns", "WorkStns", &nxSessionMain),
      nxTblEvents("nxTblEvents", "Events", &nxSessionMain),
      nxTblLogData("nxTblLogData", "LogData", &nxSessionMain),
      nxTblMusicData("nxTblMusicData", "Music", &nxSessionMain),
      nxTblActionsSearch("nxTblActionsSearch", "Actions", &nxSessionMain), DSTasks("DSTasks", &nxTblTasks),
      DSExtDevices("DSExtDevices", &nxTblExtDevices), DSActions("DSActions", &nxTblActions),
      DSWrkStns("DSWrkStns", &nxTblWrkStns), DSEvents("DSEvents", &nxTblEvents),
      DSLogData("DSLogData", &nxTblLogData), DSMusicData("DSMusicData", &nxTblMusicData), owner_(owner) {
    // The embedded engine's temporary store and the engine's own event log.
    QDir().mkpath(platform::programFolder() + "TempData");
    // Made here once and never replaced, because the report and the logging switch use it without
    // a null check, and both engine starters hand this same log to the engine.
    engineLog_ = std::make_shared<TDbEngineLog>(platform::programFolder() + "_DB_EventLog.Txt");

    // Set on every component, the search one included, so that no post through this module goes
    // without its stamp.
    for (TDbTable* t : tables())
        t->BeforePost = stampRecord;
    // The hook belongs to this one component; a post through another component or session does not
    // move the time.
    nxTblMusicData.AfterPost = [this](TDbTable&) { MusicChangedAt = platform::Now(); };
    nxTblLogData.SetBlobsOnDemand(true);
    // Computed from the open Actions component, which tables() lists ahead of Events, so it has
    // been opened by the time the events are.
    nxTblEvents.AddCalcField("EventActionDesc", [this](const TDbTable& t) {
        return nxTblActions.Lookup("ActionID", t.FieldValue("EventActionID"), "ActionName");
    });
    nxTblLogData.AddCalcField("DataTypeText", [](const TDbTable& t) {
        QVariant v = t.FieldValue("DataType");
        // A null has to be caught first: toInt() would make it 0, and a row without a type would
        // read "Log Splice".
        return v.isNull() ? QVariant(QString()) : QVariant(DataTypeText(v.toInt()));
    });
    nxTblExtDevices.AddCalcField("PortString", [](const TDbTable& t) {
        QVariant v = t.FieldValue("DevicePort");
        // The same guard as for DataType: a null port would otherwise turn into 0 and show as
        // "<None>".
        return v.isNull() ? QVariant(QString()) : QVariant(PortString(v.toInt()));
    });
}

// Goes from the users down to what they use: tables, then the session. The probes come last, and
// clearing them can hold up the destructor until the slowest one gives up.
TDMNexus::~TDMNexus() {
    closeTables();
    nxSessionMain.Close();
    probes_.clear(); // joins probes still trying
}

// Also the order of opening and closing. There are eight components for seven tables, since
// nxTblActions and nxTblActionsSearch both stand on "Actions". A component left out here would get
// no stamp and would be neither opened nor closed by the module.
std::vector<TDbTable*> TDMNexus::tables() {
    return {&nxTblTasks,  &nxTblExtDevices, &nxTblActions,   &nxTblWrkStns,
            &nxTblEvents, &nxTblLogData,    &nxTblMusicData, &nxTblActionsSearch};
}

void TDMNexus::closeTables() {
    for (TDbTable* t : tables())
        t->Close();
}

// The callback is optional, so callers can switch the cursor without asking whether there is a
// window.
void TDMNexus::busy(bool on) {
    if (BusyCursor)
        BusyCursor(on);
}

// Lines are dropped while LogThread is null, as it is until the owner assigns it. A line comes out
// as "[DMNexus   ] Database activated."
void TDMNexus::DBLog(const QString& source, const QString& text) {
    if (LogThread)
        LogThread->PushLine('[' + pad10(source) + "] " + text);
}

QString TDMNexus::DBReadIni(const QString& section, const QString& key, const QString& def) {
    // Without a file name the result is an empty string and not def. The callers here that want a
    // number then end up with 0, because toInt() fails on empty text.
    if (DBIniFileName.isEmpty()) {
        log(QStringLiteral("No ini filename, read ini entry aborted."));
        return QString();
    }
    return settings::TpvIniFile(DBIniFileName).ReadString(section, key, def);
}

void TDMNexus::DBWriteIni(const QString& section, const QString& key, const QString& value) {
    if (DBIniFileName.isEmpty()) {
        log(QStringLiteral("No ini filename, write ini entry aborted."));
        return;
    }
    // A failed write is only logged; callers get no sign of it and carry on.
    if (!settings::TpvIniFile(DBIniFileName).WriteString(section, key, value))
        log(QStringLiteral("Unable to write %1 of [%2] to %3. [DBWriteIni]")
                .arg(key, section, DBIniFileName));
}

void TDMNexus::pSetupNexusDBLogging(bool enabled, bool includeCommandHandler) {
    engineLog_->setEnabled(enabled);
    // Command handler logging depends on the main switch: with enabled false it goes off whatever
    // the second argument says.
    engineLog_->setCommandHandlerLogging(enabled && includeCommandHandler);
    if (enabled) {
        log(QStringLiteral("Database event logging enabled. [pSetupNexusDBLogging]"));
        log(includeCommandHandler
                ? QStringLiteral("CommandHandler event logging enabled. [pSetupNexusDBLogging]")
                : QStringLiteral("CommandHandler event logging disabled. [pSetupNexusDBLogging]"));
    } else {
        log(QStringLiteral("Database event logging disabled. [pSetupNexusDBLogging]"));
    }
}

// Returns true only with a session open and each table that exists opened; databaseActive_ is set
// to the same result on every way out. It can be called again to change engines, as it resets its
// state and closes the tables first.
bool TDMNexus::fActivateDatabase(const QString& remoteServerName, bool useLocalEngine,
                                 const QString& localServerName, bool allowRemoteConnections,
                                 QString& message) {
    localEngineActive_ = false;
    message.clear();
    closeTables();
    bool started = false;
    if (!useLocalEngine)
        started = fStartNxRemoteEngine(remoteServerName, message);
    // Reached when the embedded engine was asked for and also when the remote start failed, for
    // instance because no server was chosen. The local start then overwrites the message of the
    // remote one, which remains in the log.
    if (!started) {
        started = fStartNxLocalEngine(message, allowRemoteConnections, localServerName);
        localEngineActive_ = started;
    }
    if (!started) {
        databaseActive_ = false;
        return false;
    }

    // A server that answers without having the database counts as started, so it ends here with a
    // message and does not fall back to local data. The first test matters because aliasKnown_ is
    // reset only by a remote start and may still be false from an earlier one.
    if (!localEngineActive_ && !aliasKnown_) {
        log(QStringLiteral("Database Corvane does not exist."));
        message = QStringLiteral(
            "Database Corvane does not exist.\r\nContact your administrator to correct the problem.");
        databaseActive_ = false;
        return false;
    }

    TDbError e;
    // The names decide what follows: none means a new database, so all tables are created;
    // otherwise they are verified, and restructured only if that fails. An error while listing
    // skips all three, so that an unreadable database is not taken for an empty one.
    QStringList existing = nxSessionMain.tableNames(&e);
    bool prepared = !e.isSet();
    if (prepared && existing.isEmpty()) {
        log(QStringLiteral("Creating database tables. Table version: ") + GetSchemaVersion());
        prepared = CreateAllTables(nxSessionMain, false, {}, &e);
    } else if (prepared && VerifyAllTables(nxSessionMain, {}, {})) {
        log(QStringLiteral("Database tables are up-to-date. Version: ") + GetSchemaVersion());
    } else if (prepared) {
        log(QStringLiteral("Restructuring database tables. Updating to v ") + GetSchemaVersion());
        prepared = EvolveAllTables(nxSessionMain, rmByName, {}, {}, {}, &e);
    }
    // Read again because creating or restructuring may have changed the set, and the loop below
    // opens only names found in it.
    if (prepared)
        existing = nxSessionMain.tableNames(&e);
    if (!prepared || e.isSet()) {
        message = QStringLiteral("Unable to prepare the database tables: ") + e.text;
        log(message + " [fActivateDatabase]");
        databaseActive_ = false;
        return false;
    }

    for (TDbTable* t : tables()) {
        // A table the database does not have is passed over and stays closed without failing the
        // activation; one that exists but will not open does fail it.
        if (!existing.contains(t->TableName()))
            continue;
        if (!t->Open()) {
            message = QStringLiteral("Activation of ") + t->TableName() + " failed.";
            log(message);
            log(t->LastError().text + " [fActivateDatabase]");
            databaseActive_ = false;
            return false;
        }
    }
    databaseActive_ = true;
    return true;
}

// Opens the session on the embedded engine. allowRemoteConnections changes only the transport's
// server name and the log lines; the engine is set up the same way in both cases.
bool TDMNexus::fStartNxLocalEngine(QString& message, bool allowRemoteConnections,
                                   const QString& localServerName) {
    transport_.active = false;
    // An empty name falls back to the database's own name, "Corvane".
    localServerName_ = localServerName.isEmpty() ? QString::fromLatin1(DatabaseName) : localServerName;
    if (allowRemoteConnections) {
        transport_.serverName = localServerName_;
        log(QStringLiteral("Remote Administration enabled. [fStartNxLocalEngine]"));
        log(QStringLiteral(
            "The embedded database serves this work station only; work stations share a database "
            "through a PostgreSQL server (UseRemoteServer and DefRemoteServer of [Database]). "
            "[fStartNxLocalEngine]"));
    } else {
        log(QStringLiteral("Remote Administration disabled. [fStartNxLocalEngine]"));
    }

    QString dataFolder = platform::programFolder() + "Data/";
    TDbError e;
    // mkpath also succeeds when the folder is already there, so only a folder that cannot be made
    // stops the start.
    bool ok = QDir().mkpath(dataFolder);
    // Filled by hand so that the failure branch below has a text to log, whichever step failed.
    if (!ok)
        e = {DBERR_GENERAL, QStringLiteral("The folder %1 cannot be made.").arg(dataFolder)};
    if (ok) {
        // Engine, alias name and path have to be in place before Open, which works from them.
        nxSessionMain.SetEngine(TDbEngine::embedded(dataFolder, engineLog_));
        nxSessionMain.SetAliasName(QString::fromLatin1(DatabaseName));
        nxSessionMain.SetAliasPath(dataFolder);
        ok = nxSessionMain.Open(&e);
    }
    if (!ok) {
        // The caller gets the general sentence; the cause goes to the log alone.
        message = QStringLiteral("Unable to start local database engine");
        log(message);
        log(e.text + " [fStartNxLocalEngine]");
        return false;
    }
    message = QStringLiteral("Local database engine started.");
    log(message);
    pDBReport(QStringLiteral("fStartNxLocalEngine"));
    return true;
}

// Waits on the calling thread for at most about timeoutMs. Each step is cut to the time left, with
// 1 ms as the least: a limit of 250 gives waits of up to 100, 100 and 50 ms.
bool TDMNexus::probe(const QString& serverName, int timeoutMs) {
    reapProbes();
    auto p = std::make_unique<TnxCheckServerConnection>(serverName, timeoutMs);
    QElapsedTimer clock;
    clock.start();
    // Polled in steps of 100 ms; a probe that has its answer ends the wait at once.
    while (!p->Connected() && !p->Finished() && clock.elapsed() < timeoutMs)
        p->WaitFor(int(std::min<qint64>(100, std::max<qint64>(1, timeoutMs - clock.elapsed()))));
    bool connected = p->Connected();
    // Kept even when it has not finished: destroying it here would join it and hold the caller
    // beyond the time limit. reapProbes removes it later.
    probes_.push_back(std::move(p));
    return connected;
}

// Takes only finished probes, so erasing does not wait for a connection attempt. It runs before
// new probes are made, which keeps the list from growing with each try.
void TDMNexus::reapProbes() {
    std::erase_if(probes_, [](const std::unique_ptr<TnxCheckServerConnection>& p) { return p->Finished(); });
}

// Returns the password ready for use, or an empty string when none is stored or the protected one
// cannot be read; the login is then tried without it. The user name plays no part, as the ini file
// holds a single password.
QString TDMNexus::remotePassword(const QString& userName) {
    Q_UNUSED(userName);
    QString stored = DBReadIni(DatabaseSection, "DefRemSrvrPassword", QString());
    if (stored.isEmpty())
        return stored;
    QString error;
    if (isProtectedPassword(stored)) {
        QString password;
        if (unprotectPassword(stored, DBIniFileName, password, &error))
            return password;
        log(QStringLiteral("The stored password of the remote database user cannot be read: ") + error +
            " [fStartNxRemoteEngine]");
        return QString();
    }
    // A clear-text value of an older file: used, and stored protected from now on.
    QString protectedText;
    // If protecting fails, the ini entry stays as it was and the value is still returned, so the
    // login goes on and the next call tries again.
    if (protectPassword(stored, DBIniFileName, protectedText, &error)) {
        DBWriteIni(DatabaseSection, "DefRemSrvrPassword", protectedText);
        log(QStringLiteral("The stored password of the remote database user was in clear text; it is stored "
                           "protected now. [fStartNxRemoteEngine]"));
    } else {
        log(QStringLiteral("The stored password of the remote database user could not be protected: ") +
            error + " [fStartNxRemoteEngine]");
    }
    return stored;
}

// Finds a server, by the given name or by the person's choice, and opens the session on it. True
// means that the server answered, not that the database exists: the caller must look at
// aliasKnown_ as well.
bool TDMNexus::fStartNxRemoteEngine(const QString& serverName, QString& message) {
    nxSessionMain.Close();
    transport_.active = false;
    // Cleared of an earlier verdict, since this attempt may go to another server.
    aliasKnown_ = true;
    bool ok = false;
    int level = DBReadIni(DatabaseSection, "ClientDataCompression", "0").trimmed().toInt(&ok);
    // Text that is no number and levels outside the range both give 0: "6" stays 6, while "11" and
    // "abc" become 0.
    transport_.compression = ok && level >= 0 && level <= 10 ? level : 0;
    // The folder path belongs to the embedded engine; one left from an earlier local start must
    // not stay with a remote session.
    nxSessionMain.SetAliasPath(QString());
    nxSessionMain.SetAliasName(QString::fromLatin1(DatabaseName));

    bool connected = false;
    // An empty name skips the probe and goes straight to the server list.
    if (!serverName.isEmpty()) {
        busy(true);
        connected = probe(serverName, ProbeTimeOut);
        busy(false);
        if (connected) {
            transport_.serverName = serverName;
            message = QStringLiteral("Connected to remote server ") + serverName;
        } else {
            message = QStringLiteral("Unable to connect to remote server ") + serverName;
        }
        // Logged at once, because after a failed probe the next block replaces the message.
        log(message);
    }
    if (!connected) {
        message = QStringLiteral("Getting list of available remote servers.");
        log(message);
        // Passing true makes the choice set transport_.serverName, which is parsed below; the
        // serverName argument is not used again.
        if (!fSelectRemoteServer(true, false))
            return false;
    }

    QString user = DBReadIni(DatabaseSection, "DefRemSrvrUserName", QString());
    QString password = user.isEmpty() ? QString() : remotePassword(user);
    TDbServerAddress address;
    TDbError e;
    if (!TDbServerAddress::parse(transport_.serverName, address)) {
        e = {DBERR_GENERAL,
             QStringLiteral("The server name \"%1\" is not valid.").arg(transport_.serverName)};
    } else {
        // Milliseconds rounded up to whole seconds, with 1 as the least: 10000 gives 10, 1500
        // gives 2 and 0 gives 1.
        int timeoutSecs = std::max(1, (ProbeTimeOut + 999) / 1000);
        nxSessionMain.SetEngine(TDbEngine::remote(address, user, password, engineLog_, timeoutSecs));
        if (nxSessionMain.Open(&e)) {
            transport_.active = true;
            if (DBVerbose)
                log(QStringLiteral("Database activated."));
            pDBReport(QStringLiteral("fStartNxRemoteEngine"));
            return true;
        }
        if (nxSessionMain.DatabaseMissing()) {
            // The server answers but has no database of that name.
            transport_.active = true;
            aliasKnown_ = false;
            pDBReport(QStringLiteral("fStartNxRemoteEngine"));
            return true;
        }
    }
    message = QStringLiteral("Unable to activate database");
    log(message);
    log(e.text + " [fStartNxRemoteEngine]");
    return false;
}

// Asks all configured servers side by side, so the wait is bounded by ServerListTimeOut as a whole
// and not per server. Returns false when none answered.
bool TDMNexus::fGetNXServerNameList(QStringList& list) {
    busy(true);
    bool wasOpen = transport_.active;
    list.clear();
    reapProbes();
    // A missing or unreadable count gives 0, and then no server is asked.
    int count = DBReadIni(ServerListSection, "ServerCount", "0").trimmed().toInt();
    std::vector<std::unique_ptr<TnxCheckServerConnection>> asked;
    for (int i = 0; i < count; ++i) {
        // Entries are numbered from 00 with at least two digits: a count of 3 reads
        // RemoteServer_00 to RemoteServer_02.
        QString name =
            DBReadIni(ServerListSection, QString::asprintf("RemoteServer_%2.2d", i), "* Unknown Server *")
                .trimmed();
        TDbServerAddress address;
        if (!TDbServerAddress::parse(name, address))
            continue;
        // A name listed twice is asked once, so the choice shows it once. Names are compared as
        // trimmed text, case included.
        bool seen = false;
        for (const auto& p : asked)
            seen = seen || p->ServerName() == name;
        if (!seen)
            asked.push_back(std::make_unique<TnxCheckServerConnection>(name, ServerListTimeOut));
    }
    QElapsedTimer clock;
    clock.start();
    // All waits draw on the same clock: if the first server uses 2900 of 3000 ms, the second gets
    // at most 100, and once the time is up the rest get 0.
    for (auto& p : asked)
        p->WaitFor(int(std::max<qint64>(0, ServerListTimeOut - clock.elapsed())));
    // Walks in the order of the ini file, whatever order the answers came in. Slow probes move to
    // probes_, so returning does not have to join them.
    for (auto& p : asked) {
        if (p->Connected())
            list << p->ServerName();
        probes_.push_back(std::move(p));
    }
    log(QString::number(list.size()) + " server names retrieved. [" + "fGetNXServerNameList" + "]");
    transport_.active = wasOpen;
    busy(false);
    return !list.isEmpty();
}

// Lets a person pick among the servers that answer. False means that none answered or none was
// picked, and then neither the transport nor the ini file has changed.
bool TDMNexus::fSelectRemoteServer(bool setTransport, bool presetDefault) {
    QStringList names;
    if (!fGetNXServerNameList(names))
        return false;
    platform::ChoiceRequest r;
    r.caption = QStringLiteral("Select DB Server");
    r.prompt = QStringLiteral("Select Remote Server");
    r.items = names;
    r.checkText = QStringLiteral("Set as Default Server");
    r.checked = presetDefault;
    r.emptySelectionText = QStringLiteral("You must select a server.");
    r.owner = owner_;
    r.timeoutMs = SelectServerTimeOut;
    // The range test protects the index into names below, even if the dialog reports success.
    if (!platform::dialogs().chooseItem(r) || r.selected < 0 || r.selected >= names.size())
        return false;
    QString name = names[r.selected];
    if (setTransport) {
        transport_.active = false;
        transport_.serverName = name;
    }
    log(QStringLiteral("User selected db server: ") + name);
    // Read after the dialog, so it is the person's tick that counts and not presetDefault. Storing
    // the default does not depend on setTransport.
    if (r.checked) {
        DBWriteIni(DatabaseSection, "DefRemoteServer", name);
        log(QStringLiteral("Default remote server updated to: ") + name);
    }
    return true;
}

// Writes the current state to the log and changes nothing; both engine starters call it once they
// have succeeded, with their own name as caller.
void TDMNexus::pDBReport(const QString& caller) {
    log("--- Start Database Property Report [" + caller + "] ---");
    log(transport_.active ? QStringLiteral("DB Transport active.")
                          : QStringLiteral("DB Transport inactive."));
    if (DBVerbose) {
        log(QStringLiteral("DB Transport Server DesignTimeName: ") + QString::fromLatin1(DatabaseName));
        log(QStringLiteral("DB Transport Server RunTimeName: ") + transport_.serverName);
    }
    log(QStringLiteral("DB Transport Server Name: ") + transport_.serverName);
    // The embedded engine serves no other work station: nothing listens or answers broadcasts.
    log(QStringLiteral("DB Transport CommandHandler not assigned."));
    log(QStringLiteral("DB Transport RespondToBroadcasts = FALSE."));
    log(QStringLiteral("DB Transport Mode: nxtmSend."));
    log(QStringLiteral("DB Transport Data Compression: ") + compressionLevelText(transport_.compression) +
        ".");
    log(QStringLiteral("DB CommandHandler is inactive."));
    log(QStringLiteral("DB CommandHandler is not assigned to a server."));
    log(QStringLiteral("DB Local Server Name: ") + localServerName_);
    log(QStringLiteral("DB Local AliasName: ") + nxSessionMain.AliasName());
    log(QStringLiteral("DB Local AliasPath: ") + nxSessionMain.AliasPath());
    if (engineLog_->enabled()) {
        log(QStringLiteral("DB event logging enabled. File: ") + engineLog_->fileName());
        log(engineLog_->commandHandlerLogging()
                ? QStringLiteral("DB CommandHandler event logging enabled.")
                : QStringLiteral("DB CommandHandler event logging disabled."));
    } else {
        log(QStringLiteral("DB event logging disabled."));
    }
    // Without an active session there is nothing to list, as after a remote start that found no
    // database.
    if (nxSessionMain.Active()) {
        const QString alias = nxSessionMain.AliasName();
        log(QStringLiteral("DB Alias count: 1"));
        log(QStringLiteral("DB Alias 1: ") + alias);
        // Names what the database holds, which may differ from the tables this module opens.
        QStringList names = nxSessionMain.tableNames();
        log(QStringLiteral("DB %1 has %2 tables.").arg(alias).arg(names.size()));
        for (int i = 0; i < names.size(); ++i)
            log(QStringLiteral("DB %1 Table %2: %3").arg(alias).arg(i + 1).arg(names[i]));
    }
    log("--- End Database Property Report [" + caller + "] ---");
}

} // namespace database
