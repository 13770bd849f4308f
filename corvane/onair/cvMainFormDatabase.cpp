// The main window's database module: made at the window's creation, started by the start-up
// message (the embedded engine, or the station's remote server), freed at destruction.

#include "corvane/onair/cvMainForm.h"

#include "common/database/DMNexus.h"
#include "common/eventlog/pvAppEventLog.h"
#include "common/settings/settingsFiles.h"
#include "common/ui/dxBusy.h"
#include "platform/dialogservice.h"

#include <QApplication>

#include <exception>

namespace onair {

// Owns the database module from creation to release. fCreateDatabaseModule builds it and hands it
// the event log, the settings file name and a cursor callback; pConnectToDB then activates the
// local or remote database and shows the outcome. If creation fails, dmNexus_ stays null and the
// other methods cope with that, so the program can go on without a database.
bool TfrmCVMainForm::fCreateDatabaseModule() {
    try {
        dmNexus_ = std::make_unique<database::TDMNexus>(this);
    } catch (const std::exception&) {
        dmNexus_.reset();
    }
    if (!dmNexus_) {
        logLine(QStringLiteral("Unable to create database module."));
        return false;
    }
    dmNexus_->LogThread = eventlog::appEventLog();
    dmNexus_->DBVerbose = eventlog::DebugMode();
    dmNexus_->DBIniFileName = settings::fGetIniFileName();
    // Qt keeps override cursors on a stack, so each call with true needs one with false to bring
    // the normal cursor back.
    dmNexus_->BusyCursor = [](bool busy) {
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    };
    return true;
}

bool TfrmCVMainForm::fDatabaseModuleExists() const {
    return dmNexus_ != nullptr;
}

// True only when the module exists and also reports an active database; creation alone is not
// enough.
bool TfrmCVMainForm::fDatabaseActive() const {
    return dmNexus_ && dmNexus_->DatabaseActive();
}

void TfrmCVMainForm::pConnectToDB() {
    if (!dmNexus_)
        return;
    ui::TfrmdxBusy busy(this);
    busy.SetMessage(QString::fromLatin1(AppTitle), QStringLiteral("... Starting Database ..."));
    busy.show();
    logLine(QStringLiteral("Starting database. [pConnectToDB]"));
    dmNexus_->pSetupNexusDBLogging(eventlog::DebugMode(), false);
    const QString section = QStringLiteral("Database");
    QString message;
    // UseRemoteServer is passed inverted: with the key absent it reads as false, so the second
    // argument is true.
    const bool started = dmNexus_->fActivateDatabase(
        ini_.ReadStr(section, QStringLiteral("DefRemoteServer"), QString()),
        !ini_.ReadBool(section, QStringLiteral("UseRemoteServer"), false),
        ini_.ReadStr(section, QStringLiteral("LocalServerName"), QString()),
        ini_.ReadBool(section, QStringLiteral("AllowRemoteConnections"), false), message);
    busy.hide();
    // The busy window is already hidden here, so it does not compete with the warning. The module
    // is kept after a failure.
    if (!started) {
        platform::TimedMessageDlg("Unable to start database engine\r\nError: " + message,
                                  platform::MsgDlgType::mtWarning, platform::mbOK, 0, platform::mrOk, this,
                                  10000);
        logLine("Unable to start database engine. Error: " + message);
        return;
    }
    const QString text = dmNexus_->LocalEngineActive()
                             ? "Connected to local database: " + dmNexus_->LocalServerName()
                             : "Connected to remote database: " + dmNexus_->TransportServerName();
    pSetStatusPanel(0, -1, text);
    logLine(text);
}

void TfrmCVMainForm::pFreeDatabaseModule() {
    dmNexus_.reset();
}

} // namespace onair
