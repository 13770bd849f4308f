#pragma once
// The engine's single-instance guard and its local control socket.
//
// Both are named from a prefix, the user and the program's folder, so that engines of different
// station folders, and parallel tests, never meet:
//     prefix + "-" + user name + "-" + the first 16 hexadecimal digits (lower case) of the SHA-1
//     of the folder's canonical absolute path (UTF-8, without a trailing "/").
// The guard uses the prefix "Durnell" (a lock file of that name + ".lock" in the temporary
// folder, and a local server); the control socket uses the engine window's class "TY2". Both
// local servers are open to this user only.
//
// The guard's server takes the line "raise": the running engine brings its window to the front.
// The control socket takes the line "WM_QUIT": the engine ends its message loop (the close
// handler does not run; the window's destruction closes everything in order).

#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;

namespace durnell {

inline constexpr const char* kControlSocketPrefix = "TY2";
inline constexpr const char* kQuitRequest = "WM_QUIT";
inline constexpr const char* kRaiseRequest = "raise";

class TSingleInstanceGuard : public QObject {
    Q_OBJECT
public:
    explicit TSingleInstanceGuard(const QString& program = QStringLiteral("Durnell"),
                                  QObject* parent = nullptr);
    ~TSingleInstanceGuard() override;

    // True for the first instance: it holds the lock (a lock left by an instance that died is
    // taken over) and serves the raise request.
    bool Acquire();
    // A later instance: asks the running one to raise its window; true when the request went.
    bool NotifyRunning();

signals:
    void raiseRequested();

private:
    QString name_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer* server_ = nullptr;
};

// The local control socket of the engine window.
class TEngineControl : public QObject {
    Q_OBJECT
public:
    explicit TEngineControl(QObject* parent = nullptr);
    bool Listen(QString* error = nullptr);
    QString Name() const { return name_; }

signals:
    void quitRequested();

private:
    QString name_;
    QLocalServer* server_ = nullptr;
};

} // namespace durnell
