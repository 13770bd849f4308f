#pragma once
// The single-instance guard of the main program. Only one Corvane runs per user and program
// folder: the first start holds a lock file and serves a local socket, both named from the
// program, the user and the folder (so that stations in different folders, and parallel tests,
// never meet). A later start finds the lock held, asks the running instance to come to the
// front and ends. A lock left by an instance that died is taken over.
//
// The local socket stands in for the messages another process may send the main window: a
// request is everything a client writes before it closes, at most MaxRequestSize bytes; its
// first line names the message:
//     "WM_CV_ACTIVATE"          bring the main window to the front;
//     "WM_COPYDATA <count>"     the rest of the request is a parameter text (count parameters,
//                               several of them each ended by CR LF).
// Requests are taken from this user only.

#include <QByteArray>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>

class QLocalServer;
class QLocalSocket;

namespace onair {

class TOnceOnly : public QObject {
    Q_OBJECT
public:
    static constexpr int MaxRequestSize = 16 * 1024;

    // The instance name (the program's): lock and socket are named from it.
    explicit TOnceOnly(const QString& instanceName, QObject* parent = nullptr);
    ~TOnceOnly() override;

    // True when another instance already holds the guard. The first instance takes the lock and
    // starts serving requests. May be called once. When the lock cannot be made at all (the
    // temporary folder cannot be written), the result is false and Failed() tells it: the
    // program must not start, for it could not keep a second instance out.
    bool AlreadyRunning();
    bool Failed() const { return !error_.isEmpty(); }
    // "Error creating shared memory <name> (<code>)".
    QString ErrorText() const { return error_; }
    // A later instance: asks the running one to come to the front (nothing else is forwarded).
    bool ActivateRunningInstance();

    QString ServerName() const { return name_; }

signals:
    void activateRequested();
    void copyDataReceived(std::uint32_t count, const QString& text);
    // A request that was refused (another user, too large, unknown), for the event log.
    void requestRefused(const QString& reason);

private:
    void onNewConnection();
    void handleRequest(const QByteArray& request);

    QString name_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer* server_ = nullptr;
    bool called_ = false;
    QString error_;
};

} // namespace onair
