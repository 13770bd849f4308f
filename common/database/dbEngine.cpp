/*
 * Builds the immutable engine description that a session later opens, either a folder of SQLite
 * files or a PostgreSQL server with its login. Server names are parsed into a host and port first,
 * and the result goes into the remote engine. Sessions then ask the engine for the database file,
 * for a description and for error texts with the password masked. The event log is shared by
 * pointer and guards its switches and its writes with one mutex.
 */
#include "common/database/dbEngine.h"

#include "platform/clock.h"
#include "platform/files.h"

#include <QFile>

namespace database {

QString dialectName(TDbDialect dialect) {
    return dialect == TDbDialect::SQLite ? QStringLiteral("SQLite") : QStringLiteral("PostgreSQL");
}

// The output is written only on success. "[::1]:5433" gives host "::1" and port 5433. An
// unbracketed name with two or more colons is taken whole as a host with the default port.
bool TDbServerAddress::parse(const QString& serverName, TDbServerAddress& out) {
    QString name = serverName.trimmed();
    QString host = name;
    QString portText;
    if (name.startsWith('[')) {
        int close = name.indexOf(']');
        if (close < 0)
            return false;
        host = name.mid(1, close - 1);
        QString rest = name.mid(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(':'))
                return false;
            portText = rest.mid(1);
        }
    } else if (name.count(':') == 1) {
        int colon = name.indexOf(':');
        host = name.left(colon);
        portText = name.mid(colon + 1);
    }
    host = host.trimmed();
    if (host.isEmpty())
        return false;
    int port = DefaultServerPort;
    // Null means no port was given. "server:" leaves an empty but non-null text, which fails the
    // number conversion and is refused.
    if (!portText.isNull()) {
        bool ok = false;
        port = portText.trimmed().toInt(&ok);
        if (!ok || port < 1 || port > 65535)
            return false;
    }
    out.host = host;
    out.port = port;
    return true;
}

QString TDbServerAddress::text() const {
    // Brackets around a host with colons let parse() read the text back.
    QString h = host.contains(':') ? '[' + host + ']' : host;
    return port == DefaultServerPort ? h : h + ':' + QString::number(port);
}

void TDbEngineLog::setEnabled(bool on) {
    std::lock_guard lock(mutex_);
    enabled_ = on;
}

bool TDbEngineLog::enabled() const {
    std::lock_guard lock(mutex_);
    return enabled_;
}

void TDbEngineLog::setCommandHandlerLogging(bool on) {
    std::lock_guard lock(mutex_);
    commandHandler_ = on;
}

bool TDbEngineLog::commandHandlerLogging() const {
    std::lock_guard lock(mutex_);
    return commandHandler_;
}

void TDbEngineLog::write(const QString& text) {
    // The lock is held through the file write, so lines from several threads do not mix.
    std::lock_guard lock(mutex_);
    if (!enabled_ || fileName_.isEmpty())
        return;
    QFile f(fileName_);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return;
    QString line = platform::FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", platform::Now()) + ' ' + text + '\n';
    f.write(line.toUtf8());
}

std::shared_ptr<const TDbEngine> TDbEngine::embedded(const QString& dataFolder,
                                                     std::shared_ptr<TDbEngineLog> log) {
    // The constructor is private, so make_shared cannot be used here.
    std::shared_ptr<TDbEngine> e(new TDbEngine);
    e->dialect_ = TDbDialect::SQLite;
    e->dataFolder_ = platform::withTrailingSlash(dataFolder);
    e->log_ = std::move(log);
    return e;
}

std::shared_ptr<const TDbEngine> TDbEngine::remote(const TDbServerAddress& address, const QString& userName,
                                                   const QString& password, std::shared_ptr<TDbEngineLog> log,
                                                   int connectTimeoutSecs) {
    std::shared_ptr<TDbEngine> e(new TDbEngine);
    e->dialect_ = TDbDialect::PostgreSQL;
    e->address_ = address;
    e->userName_ = userName;
    e->password_ = password;
    // Zero or a negative timeout falls back to 10 seconds.
    e->connectTimeoutSecs_ = connectTimeoutSecs > 0 ? connectTimeoutSecs : 10;
    e->log_ = std::move(log);
    return e;
}

QString TDbEngine::databaseFile(const QString& aliasName, const QString& aliasPath) const {
    QString folder = aliasPath.isEmpty() ? dataFolder_ : platform::withTrailingSlash(aliasPath);
    // An empty alias in folder "D:/Data/" gives "D:/Data/Corvane.db".
    QString name = aliasName.isEmpty() ? QStringLiteral("Corvane") : aliasName;
    return folder + name + ".db";
}

QString TDbEngine::describe() const {
    if (dialect_ == TDbDialect::SQLite)
        return QStringLiteral("embedded SQLite engine in ") + dataFolder_;
    QString who = userName_.isEmpty() ? QString() : QStringLiteral(" as ") + userName_;
    return QStringLiteral("PostgreSQL server ") + address_.text() + who;
}

QString TDbEngine::scrub(const QString& text) const {
    // Replacing an empty text would insert the mask between all characters.
    if (password_.isEmpty())
        return text;
    QString t = text;
    t.replace(password_, QStringLiteral("****"));
    return t;
}

} // namespace database
