// The default station, the audit report thread and the session report of the main window.

#include "corvane/onair/cvMainForm.h"

#include "common/eventlog/pvAppEventLog.h"
#include "common/formats/pvRibo_AdtRpt_Thread.h"
#include "common/settings/stations.h"
#include "platform/clock.h"
#include "platform/files.h"

#include <QCoreApplication>

namespace onair {

namespace {
const QString kNoStationGUID = QStringLiteral("{00000000-0000-0000-0000-000000000000}");
}

// Fills the session's station fields from the stations table, loading that table first if it does
// not exist yet. With no records it sets placeholder values; otherwise it looks the record up by
// the stored GUID and settles for the first record when nothing matches.
void TfrmCVMainForm::pSetDefaultStation() {
    using namespace settings;
    if (!StationsDataSet()) {
        createStationsDataSet();
        pLoadStationsInfo(QString(), QStringLiteral("Stations"));
    }
    TGeneralDataSet* stations = StationsDataSet();
    TCorvaneSessionObj& s = *session_;
    if (!stations || stations->Count() == 0) {
        s.StationGUID = kNoStationGUID;
        s.StationName = QStringLiteral("UNKNOWN STATION");
        s.StationCallLetters.clear();
        s.StationNumber = QStringLiteral("S1");
        s.StationFilePath = platform::programFolder();
        s.InventoryAvailable = false;
        s.LogTrack().InvFileName.clear();
        logLine(QStringLiteral("Default Station: NOT ASSIGNED"));
        return;
    }
    const QString guid =
        ini_.ReadStr(QStringLiteral("General"), QStringLiteral("DefaultStationGUID"), kNoStationGUID);
    // Stays -1 until a record matches, which is also what ends the search loop early.
    int index = -1;
    if (guid.compare(kNoStationGUID, Qt::CaseInsensitive) != 0 && !guid.isEmpty()) {
        // The exact identity first; a stored identity that was cut short still finds its station.
        for (int i = 0; i < stations->Count() && index < 0; ++i)
            if (stations->GetRecord(i)->text(stnGUID).compare(guid, Qt::CaseInsensitive) == 0)
                index = i;
        if (index < 0)
            index = stations->FindText(guid, false, stnGUID, 0, false);
    }
    // Record 0 exists here, because an empty table has already returned above.
    if (index < 0)
        index = 0;
    const TGeneralDataRecord* r = stations->GetRecord(index);
    s.StationGUID = r->text(stnGUID);
    s.StationName = r->text(stnName);
    s.StationCallLetters = r->text(stnID);
    s.StationNumber = fStationNoToCode(r->text(stnNo));
    s.StationFilePath = r->text(stnLogPath);
    // GenLocalInv overrides the station's own inventory fields: inventory counts as available but
    // not external, and the file name is cleared so that none from an earlier station stays
    // behind.
    if (ini_.ReadBool(QStringLiteral("Params"), QStringLiteral("GenLocalInv"), false)) {
        s.UseExternalInventory = false;
        s.InventoryAvailable = true;
        s.LogTrack().InvFileName.clear();
    } else {
        const bool useInv = r->value(stnUseInv).toBool();
        s.UseExternalInventory = useInv;
        s.InventoryAvailable = useInv;
        s.LogTrack().InvFileName = r->text(stnInvFile);
    }
    logLine("Default Station Set: " + s.StationName);
}

// One log per day and station: for 5 March 2024 the name is 030524, then the station code, then
// .LOG, in the station's folder.
QString TfrmCVMainForm::fGetLogFileName(platform::TDateTime date) const {
    const QString folder = platform::withTrailingSlash(platform::fromStoredPath(session_->StationFilePath));
    return folder + platform::FormatDateTime(QStringLiteral("mmddyy"), date) +
           settings::fStationNoToCode(session_->StationNumber) + QStringLiteral(".LOG");
}

// Starts the audit thread once and returns only when it has signalled that it is ready. A second
// call with the thread in place does nothing.
void TfrmCVMainForm::pRunAuditThread() {
    if (auditThread_)
        return;
    // The folder, file name and station text below come from the session, so a station must be set
    // first.
    if (session_->StationName.isEmpty())
        pSetDefaultStation();
    auto thread = std::make_unique<formats::TpvAuditRptThread>();
    thread->LogThread = eventlog::appEventLog();
    thread->LogFlag = eventlog::DebugMode();
    thread->DailyNames = true;
    thread->OwnerWindow = this;
    thread->SetStationText(session_->StationNumber);
    thread->SetAuditFolder(platform::withTrailingSlash(platform::fromStoredPath(session_->StationFilePath)));
    thread->SetAuditFileName(platform::FormatDateTime(QStringLiteral("mmddyy"), platform::Date()) +
                             session_->StationNumber + QStringLiteral(".ADT"));
    thread->AltFolder = platform::programFolder();
    auditThreadReady_ = std::make_unique<platform::SyncEvent>(true, false);
    // The thread gets a bare pointer, so auditThreadReady_ has to outlive it.
    thread->ReadyEvent = auditThreadReady_.get();
    thread->Resume();
    // Waits in short slices and handles events in between, so the main window keeps responding.
    while (!auditThreadReady_->wait(100))
        QCoreApplication::processEvents();
    // Stored only after the ready signal, so a set auditThread_ means a thread that has started
    // up.
    auditThread_ = std::move(thread);
    logLine(QStringLiteral("Audit report thread created. [pRunAuditThread]"));
}

void TfrmCVMainForm::pShutDownAuditThread() {
    if (!auditThread_)
        return;
    auditThread_->Terminate();
    auditThread_->WaitFor();
    // The thread goes before the event it points to.
    auditThread_.reset();
    auditThreadReady_.reset();
    logLine(QStringLiteral("Audit Report thread shut down. [pShutDownAuditThread]"));
}

} // namespace onair
