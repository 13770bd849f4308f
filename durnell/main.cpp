// Durnell, the audio engine: one window without an operator, serving text commands over TCP.

#include "durnell/shell/TY2.h"
#include "durnell/shell/dmSerial.h"
#include "durnell/shell/engineLog.h"
#include "durnell/shell/enginePlays.h"
#include "durnell/shell/instanceGuard.h"
#include "durnell/shell/playRoad.h"
#include "durnell/shell/signalExit.h"
#include "platform/files.h"

#include <QApplication>

int main(int argc, char** argv) {
    platform::setProgramHomeVariable("DURNELL_HOME");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Durnell"));
    QApplication::setApplicationVersion(QStringLiteral(DURNELL_VERSION));

    // A second start asks the running engine of this folder to come to the front and ends.
    durnell::TSingleInstanceGuard guard;
    if (!guard.Acquire()) {
        guard.NotifyRunning();
        return 0;
    }

    // The engine's process-wide objects, made before the window and released after it.
    durnell::TEngineLog log;
    durnell::setEngineLog(&log);
    durnell::TdmSerial serial;
    durnell::TEnginePlays players(serial);
    durnell::TSignalExit signals_;
    signals_.Install();

    int result = 0;
    {
        durnell::TY2 window(serial, players, log, QApplication::arguments());
        // The players show themselves in the window and read its settings; the play commands
        // take the play road.
        players.Attach(&window);
        durnell::TPlayRoad road(window, serial, players);
        window.messagePump().SetPlayRoad(
            [&road](const durnell::TPlayCommand& command) { road.Run(command); });
        QObject::connect(&guard, &durnell::TSingleInstanceGuard::raiseRequested, &window,
                         &durnell::TY2::BringToFront);

        // The quit request of the main program ends the message loop without the close handler.
        durnell::TEngineControl control;
        QString error;
        if (!control.Listen(&error))
            durnell::pLogMsg(QStringLiteral("[ WinMain ] - Unable to open the control socket ") +
                             control.Name() + QStringLiteral(": ") + error);
        // (exit, not quit: quit would ask the window to close, which it refuses.)
        QObject::connect(&control, &durnell::TEngineControl::quitRequested, &app,
                         [] { QCoreApplication::exit(0); });

        // SIGTERM (and SIGINT) is the menu's Exit; one that came during start-up waits for the loop.
        QObject::connect(&signals_, &durnell::TSignalExit::exitRequested, &window, &durnell::TY2::Exit2Click);

        window.show();
        result = QApplication::exec();
        window.messagePump().SetPlayRoad(nullptr);
        players.Attach(nullptr);
    }
    log.Stop();
    durnell::setEngineLog(nullptr);
    return result;
}
