#pragma once
// What a session opens: the embedded engine (an SQLite file in the station's "Data" folder, for
// this work station alone) or a remote PostgreSQL server that the station's work stations share.
// An engine is an immutable description handed to every thread that opens its own session; the
// remote login's password lives only inside it and is never part of a text it gives out.

#include <QString>

#include <memory>
#include <mutex>

namespace database {

enum class TDbDialect { SQLite, PostgreSQL };

QString dialectName(TDbDialect dialect); // "SQLite", "PostgreSQL"

constexpr int DefaultServerPort = 5432;

// A server name of the server list: "host" or "host:port" ("[v6 address]:port" for IPv6).
struct TDbServerAddress {
    QString host;
    int port = DefaultServerPort;

    // False for an empty name, an empty host or a port that is not 1 to 65535.
    static bool parse(const QString& serverName, TDbServerAddress& out);
    QString text() const;
};

// The engine's own event log ("_DB_EventLog.Txt"): sessions opened and closed, tables created and
// restructured, statements that failed (their text only: every value is bound, none is written).
// Written only while switched on. Any thread.
class TDbEngineLog {
public:
    explicit TDbEngineLog(QString fileName) : fileName_(std::move(fileName)) {}
    const QString& fileName() const { return fileName_; }
    void setEnabled(bool on);
    bool enabled() const;
    void setCommandHandlerLogging(bool on);
    bool commandHandlerLogging() const;
    void write(const QString& text);

private:
    QString fileName_;
    mutable std::mutex mutex_;
    bool enabled_ = false;
    bool commandHandler_ = false;
};

class TDbEngine {
public:
    // The embedded engine over the folder that holds its database files.
    static std::shared_ptr<const TDbEngine> embedded(const QString& dataFolder,
                                                     std::shared_ptr<TDbEngineLog> log = {});
    // A remote server; an empty user name logs in as the operating system's user.
    static std::shared_ptr<const TDbEngine> remote(const TDbServerAddress& address, const QString& userName,
                                                   const QString& password,
                                                   std::shared_ptr<TDbEngineLog> log = {},
                                                   int connectTimeoutSecs = 10);

    TDbDialect dialect() const { return dialect_; }
    const QString& dataFolder() const { return dataFolder_; }
    const TDbServerAddress& address() const { return address_; }
    const QString& userName() const { return userName_; }
    int connectTimeoutSecs() const { return connectTimeoutSecs_; }
    TDbEngineLog* log() const { return log_.get(); }
    // The file of a database of the embedded engine: the alias path (or the engine's folder)
    // and the alias name + ".db".
    QString databaseFile(const QString& aliasName, const QString& aliasPath) const;
    // For the log: the engine and where it is; never the password.
    QString describe() const;
    // Replaces every occurrence of the password in a text (a driver's error text) by "****".
    QString scrub(const QString& text) const;

private:
    friend class TDbSession;
    TDbEngine() = default;
    TDbDialect dialect_ = TDbDialect::SQLite;
    QString dataFolder_;
    TDbServerAddress address_;
    QString userName_;
    QString password_;
    int connectTimeoutSecs_ = 10;
    std::shared_ptr<TDbEngineLog> log_;
};

} // namespace database
