/*
 * Starts one private PostgreSQL server on first use and stops it when the process ends. The
 * constructor does the whole start in a fixed order: it checks the binaries, makes the folder,
 * runs initdb, tries ports until pg_ctl succeeds, then creates the role and the database. A step
 * that fails returns early with reason_ filled, so available_ becomes true only after the last
 * step. Every command goes through run(), which replaces reason_ on failure, and through
 * asPostgres(), which changes the user when the tests run as root.
 */
#include "pgServer.h"

#include "tests/testPorts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace database::test {

void ensureApp() {
    // QCoreApplication keeps references to argc and argv, so they must live as long as it does.
    // The application is never deleted, since the server's destructor still uses QProcess at exit.
    static int argc = 1;
    static char name[] = "cv_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
}

const char* const PgServer::User = "cvuser";
const char* const PgServer::Password = "cv-secret";

// reservePort() reports failure as 0; callers get port 1 instead, which is still a valid number.
int unusedPort() {
    const int port = testports::reservePort();
    return port > 0 ? port : 1;
}

PgServer& PgServer::instance() {
    static PgServer server;
    return server;
}

// initdb and pg_ctl refuse to run as root, hence the switch of user.
QStringList PgServer::asPostgres(const QStringList& command) const {
    if (!root_)
        return command;
    return QStringList{"runuser", "-u", "postgres", "--"} + command;
}

bool PgServer::run(const QStringList& command, QString* output, int timeoutMs) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setWorkingDirectory(dir_ ? dir_->path() : QDir::tempPath());
    QStringList args = command;
    QString program = args.takeFirst();
    p.start(program, args);
    // Also false when the program could not be started, so that case takes the same failure path.
    bool finished = p.waitForFinished(timeoutMs);
    QString out = QString::fromLocal8Bit(p.readAll());
    if (output)
        *output = out;
    if (!finished) {
        p.kill();
        p.waitForFinished(5000);
        reason_ = program + " did not finish: " + out;
        return false;
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        reason_ = command.join(' ') + " failed: " + out;
        return false;
    }
    return true;
}

PgServer::PgServer() {
    ensureApp();
    bin_ = QStringLiteral("/usr/lib/postgresql/15/bin/");
    for (const char* tool : {"initdb", "pg_ctl", "psql"})
        if (!QFileInfo(bin_ + tool).isExecutable()) {
            missing_ = true;
            reason_ = QStringLiteral("PostgreSQL server binaries are not installed in ") + bin_;
            return;
        }
    root_ = geteuid() == 0;
    passwd* pg = root_ ? getpwnam("postgres") : nullptr;
    if (root_ && !pg) {
        reason_ = QStringLiteral("the tests run as root and there is no postgres user to run the server");
        return;
    }
    // The name is kept short because a Unix socket path, which starts with this folder, is limited
    // to about 100 bytes.
    dir_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/cvpg-XXXXXX");
    if (!dir_->isValid()) {
        reason_ = QStringLiteral("no temporary folder for the server");
        return;
    }
    data_ = dir_->path() + "/data";
    socket_ = dir_->path() + "/sock";
    QDir().mkpath(socket_);
    if (root_) {
        for (const QString& p : {dir_->path(), socket_})
            if (::chown(QFile::encodeName(p).constData(), pg->pw_uid, pg->pw_gid) != 0) {
                reason_ = QStringLiteral("cannot hand the folder to the postgres user");
                return;
            }
    }
    if (!run(asPostgres({bin_ + "initdb", "-D", data_, "-U", "postgres", "--auth-local=trust",
                         "--auth-host=scram-sha-256", "--no-sync", "-E", "UTF8", "--locale=C.UTF-8"})))
        return;
    // Another test process may take the same free port first: then the next one is tried.
    for (int attempt = 0; attempt < 5 && !started_; ++attempt) {
        port_ = unusedPort();
        QString options = QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off "
                                         "-c full_page_writes=off -c synchronous_commit=off")
                              .arg(port_)
                              .arg(socket_);
        started_ = run(asPostgres({bin_ + "pg_ctl", "-D", data_, "-l", dir_->path() + "/server.log", "-o",
                                   options, "-w", "-t", "60", "start"}));
    }
    if (!started_) {
        QFile log(dir_->path() + "/server.log");
        if (log.open(QIODevice::ReadOnly))
            reason_ += "\n" + QString::fromLocal8Bit(log.readAll());
        return;
    }
    if (!psql(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2'").arg(User, Password)) ||
        !recreateDatabase())
        return;
    available_ = true;
}

// The body runs before the members are destroyed, so the server is down before dir_ deletes its
// files. An immediate stop skips the clean shutdown, which data about to be deleted does not need.
PgServer::~PgServer() {
    if (started_)
        run(asPostgres({bin_ + "pg_ctl", "-D", data_, "-m", "immediate", "-w", "stop"}), nullptr, 30000);
}

// ON_ERROR_STOP turns an SQL error into a failing exit code that run() notices; -At leaves bare
// values in the output, without headers or alignment.
bool PgServer::psql(const QString& sql, const QString& database, QString* output) {
    return run(asPostgres({bin_ + "psql", "-X", "-q", "-v", "ON_ERROR_STOP=1", "-h", socket_, "-p",
                           QString::number(port_), "-U", "postgres", "-d", database, "-At", "-c", sql}),
               output);
}

// FORCE closes sessions that an earlier test left open; without it they would block the drop.
bool PgServer::dropDatabase() {
    return psql("DROP DATABASE IF EXISTS \"Corvane\" WITH (FORCE)");
}

bool PgServer::recreateDatabase() {
    return dropDatabase() && psql(QStringLiteral("CREATE DATABASE \"Corvane\" OWNER %1").arg(User));
}

std::shared_ptr<const TDbEngine> PgServer::engine(std::shared_ptr<TDbEngineLog> log) const {
    TDbServerAddress address;
    TDbServerAddress::parse(serverName(), address);
    return TDbEngine::remote(address, User, Password, std::move(log));
}

} // namespace database::test
