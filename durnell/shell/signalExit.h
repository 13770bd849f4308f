#pragma once
// SIGTERM and SIGINT as the engine menu's Exit: the signal handler only writes a byte to a pipe;
// the main thread's event loop reads it and asks for the exit.

#include <QObject>

class QSocketNotifier;

namespace durnell {

class TSignalExit : public QObject {
    Q_OBJECT
public:
    explicit TSignalExit(QObject* parent = nullptr);
    ~TSignalExit() override; // restores the default handlers

    // Installs the handlers; false when the pipe cannot be made.
    bool Install();

signals:
    void exitRequested(int signalNumber);

private:
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace durnell
