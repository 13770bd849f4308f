// The day logs in the main window: the log pages in the middle of the window, the log buttons
// of the toolbar and the log items of the File menu, what the logs ask of the window
// (TLogWindow), the saving of a log, and the log hooks of the life cycle.

#include "corvane/onair/cvMainForm.h"

#include "common/eventlog/pvAppEventLog.h"
#include "common/formats/pvRibo_AdtRpt_Thread.h"
#include "common/settings/stations.h"
#include "common/ui/messageForm.h"
#include "common/ui/pvUtils.h"
#include "corvane/logedit/logFileNames.h"
#include "corvane/logedit/logGridView.h"
#include "corvane/logedit/logOpenCommands.h"
#include "corvane/logedit/logPages.h"
#include "corvane/logedit/mainLogs.h"
#include "corvane/onair/cvLogSession.h"
#include "corvane/onair/statusPanels.h"
#include "platform/clock.h"
#include "platform/files.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QToolBar>
#include <QVBoxLayout>

namespace onair {

using logedit::TLogButton;
using logedit::TLogDay;

namespace {

const QString kLabelDate = QStringLiteral("dddd MMM dd, yyyy");

TLogDay dayOf(int day) {
    return day == 0 ? TLogDay::Today : TLogDay::Tomorrow;
}

} // namespace

// ---- the window's log controls

void TfrmCVMainForm::createLogToolBar() {
    logToolBar_ = addToolBar(QStringLiteral("Log"));
    logToolBar_->setObjectName(QStringLiteral("LogToolBar"));
    for (const auto& [button, name] : logedit::kLogButtonCaptions) {
        QAction* a = logToolBar_->addAction(QLatin1String(name));
        a->setEnabled(false);
        logButtons_[button] = a;
    }
}

void TfrmCVMainForm::createLogMenuItems() {
    mnuOpenLogFile_ = mnuFile_->addAction(QStringLiteral("&Open Log File"));
    mnuNewLog_ = mnuFile_->addAction(QStringLiteral("&New Log (Create)"));
    mnuNewLogSeparator_ = mnuFile_->addSeparator();
    connect(mnuOpenLogFile_, &QAction::triggered, this, [this] {
        if (logCommands_)
            logCommands_->pDoOpenLogFile();
    });
    connect(mnuNewLog_, &QAction::triggered, this, [this] {
        if (logCommands_)
            logCommands_->MINewLogClick();
    });
}

QAction* TfrmCVMainForm::LogButton(TLogButton button) const {
    const auto it = logButtons_.find(button);
    return it == logButtons_.end() ? nullptr : it->second;
}

logedit::TLogSession* TfrmCVMainForm::LogSession() const {
    return logSession_.get();
}

// ---- TLogWindow

bool TfrmCVMainForm::todayTabShown() const {
    return !logPages_ || logPages_->todayTabShown();
}

void TfrmCVMainForm::setStatusText(int panel, const QString& text) {
    if (statusPanels_)
        statusPanels_->setText(panel, text);
}

void TfrmCVMainForm::setStatusImage(int panel, int image) {
    if (statusPanels_)
        statusPanels_->setImage(panel, image);
}

void TfrmCVMainForm::pSetStatusPanel(int panel, int image, const QString& text) {
    setStatusImage(panel, image);
    setStatusText(panel, text);
}

void TfrmCVMainForm::setLogButtonEnabled(TLogButton button, bool enabled) {
    if (QAction* a = LogButton(button))
        a->setEnabled(enabled);
}

void TfrmCVMainForm::setCaption(const QString& caption) {
    setWindowTitle(caption);
}

bool TfrmCVMainForm::isLogRecActive(int recordId) const {
    return activeCarts_.fIsLogRecActive(recordId);
}

int TfrmCVMainForm::lastActiveCartIdx() const {
    return fGetLastActiveCartIdx();
}

bool TfrmCVMainForm::updateDirectiveInfo(bool) {
    return fUpdateDirectiveInfo();
}

void TfrmCVMainForm::updateEventThreadDirectiveTime() {
    pUpdateEventThreadDirectiveTime();
}

void TfrmCVMainForm::initFormFields() {
    pInitFormFields();
}

formats::TpvAuditRptThread* TfrmCVMainForm::auditThread() const {
    return auditThread_.get();
}

// ---- hooks of the life cycle

void TfrmCVMainForm::pInitLogGrids() {
    if (!logs_) {
        logSession_ = std::make_unique<TCvLogSession>(*session_);
        logs_ = std::make_unique<logedit::TMainLogs>(*logSession_, *this);
        logs_->hooks().saveLogFile = [this](TLogDay day, const QString& name) {
            return fSaveLogFile(day == TLogDay::Today ? 0 : 1, name);
        };
        logs_->hooks().saveLogAs = [this] { return fDoSaveLogAs(0); };
        logCommands_ = std::make_unique<logedit::TLogOpenCommands>(*logs_);
        logPages_ = new logedit::TLogPages(*logs_, centralWidget());
        centralLayout_->addWidget(logPages_, 1);
    }
    // No log yet: both grids disabled, showing their headings and one empty row.
    pDisableLogGrids();
}

void TfrmCVMainForm::pDisableLogGrids() {
    if (!logs_)
        return;
    for (TLogDay day : {TLogDay::Today, TLogDay::Tomorrow})
        logs_->gridModel(day).setGridEnabled(false);
}

void TfrmCVMainForm::pInitHourTotals() {
    if (logs_)
        logs_->pInitHourTotals();
}

void TfrmCVMainForm::pShowTodayTab() {
    if (logPages_)
        logPages_->showTab(TLogDay::Today);
}

void TfrmCVMainForm::pUpdateStatusLED() {
    if (logs_)
        logs_->pUpdateStatusLED();
}

bool TfrmCVMainForm::fSaveLogFile(int day, const QString& fileName) {
    if (!logs_)
        return false;
    const TLogDay d = dayOf(day);
    const formats::TRiboLogArray* log = logs_->arrays().log(d);
    if (!log) {
        logLine("No log to save: " + fileName + " [pSaveLogFile]");
        return false;
    }
    logedit::TLogSession& s = *logSession_;
    const QString path = platform::resolvePathNoCase(platform::fromStoredPath(fileName));
    // Someone else changed the file since it was loaded or saved.
    const platform::TDateTime stamp = s.logFileStamp(d);
    platform::TDateTime onDisk = 0;
    if (stamp != 0 && QFileInfo::exists(path) && ui::pvGetFileDate(path, onDisk) && onDisk != stamp &&
        fileName.compare(s.logFileName(d), Qt::CaseInsensitive) == 0) {
        const int answer = ui::MsgDlgOverForm(
            QStringLiteral("The log file has been changed by someone else.\r\n[ File: %1 ]\r\n"
                           "Saving will overwrite changes made by that person.\r\nContinue with Save?")
                .arg(fileName),
            platform::MsgDlgType::mtConfirmation, platform::mbYesNo, this);
        if (answer != platform::mrYes)
            return false;
    }
    if (!logs_->genLog().fSaveLog(path, *log, false, false))
        return false;
    eventlog::pLogEvent(QStringLiteral("pSaveLogFile"), "Log saved: [ " + fileName + " ]",
                        eventlog::llNormal);
    platform::TDateTime saved = 0;
    if (!ui::pvGetFileDate(path, saved))
        saved = 0;
    s.setLogFileStamp(d, saved);
    s.setLogFileName(d, fileName);
    platform::TDateTime nameDate = 0;
    if (!logedit::fLogDateFromFileName(fileName, nameDate))
        nameDate = platform::Date();
    logs_->setLogLabel(d, QString(d == TLogDay::Today ? "Current Log: " : "Tomorrow Log: ") +
                              platform::FormatDateTime(kLabelDate, nameDate) + " for " + s.stationName());
    s.setLogModified(d, false);
    pUpdateStatusLED();
    return true;
}

bool TfrmCVMainForm::fDoSaveLogAs(int day) {
    // Only today's log is saved under another station and date, and only from the Today tab.
    if (!logs_ || day != 0 || !todayTabShown())
        return false;
    logedit::TLogPickerSetup setup;
    setup.caption = QStringLiteral("SAVE LOG AS - Select Station and Log Date");
    setup.initialStationGUID = logSession_->stationGUID();
    setup.allowDoubleClick = logs_->settings().OpenDlgDoubleClick;
    setup.showScanInfo = eventlog::LogDetailLevel() > 2;
    logedit::TLogPick pick;
    const bool ok = logs_->hooks().pickStationAndDate && logs_->hooks().pickStationAndDate(setup, pick);
    repaint();
    if (!ok) {
        logLine(QStringLiteral("Log Save As not done: no station and date chosen. [pDoSaveLogAs]"));
        return false;
    }
    const QString code = settings::fStationNoToCode(pick.stationNumber);
    const QString folder = platform::withTrailingSlash(platform::fromStoredPath(pick.logFolder));
    const QString file = logedit::fLogFileName(folder, pick.date, code);
    eventlog::pLogEvent(QStringLiteral("pDoSaveLogAs"), "Log Save As [ " + file + " ]", eventlog::llNormal);
    logedit::TLogSession& s = *logSession_;
    if (pick.stationName != s.stationName()) {
        s.setStationName(pick.stationName);
        setCaption(logedit::mainWindowCaption(pick.stationName, s.opMode()));
    }
    s.setStationCode(code);
    s.setStationGUID(pick.stationGUID);
    s.setStationID(pick.stationID);
    // The information record names the station.
    if (formats::TRiboLogArray* log = logs_->arrays().today(); log && !log->empty()) {
        const formats::TRiboLogRec fresh = logedit::fNewLogInfoRecord(pick.stationID);
        QByteArray text = fresh.bodyBytes(1, formats::TRiboLogRec::BodySize);
        while (!text.isEmpty() && (text.back() == ' ' || text.back() == '\0'))
            text.chop(1);
        log->front().setBodyBytes(1, int(text.size()), text);
        eventlog::pLogEvent(QStringLiteral("pIRecordUpdate"),
                            "I record updated: [ " + QString::fromLatin1(text).trimmed() + " ]",
                            eventlog::llNormal);
    }
    const bool saved = fSaveLogFile(0, file);
    if (auditThread_) {
        auditThread_->SetStationText(code);
        auditThread_->SetAuditFolder(folder);
        auditThread_->SetAuditFileName(platform::FormatDateTime(QStringLiteral("mmddyy"), platform::Date()) +
                                       code + QStringLiteral(".ADT"));
    }
    return saved;
}

void TfrmCVMainForm::pFreeLogsAndInventory() {
    if (!logs_)
        return;
    if (logs_->arrays().today()) {
        logs_->replaceLog(TLogDay::Today, nullptr);
        logLine(QStringLiteral("FormDestroy: Primary log destroyed"));
    }
    if (logs_->arrays().tomorrow()) {
        logs_->replaceLog(TLogDay::Tomorrow, nullptr);
        logLine(QStringLiteral("FormDestroy: Secondary log destroyed"));
    }
    if (logs_->arrays().inventory()) {
        logs_->freeInventory();
        logLine(QStringLiteral("FormDestroy: Inventory destroyed"));
    }
}

void TfrmCVMainForm::pFreeGridRowStates() {
    // The grids and their models go before the session they read.
    delete logPages_;
    logPages_ = nullptr;
    logCommands_.reset();
    logs_.reset();
    logSession_.reset();
}

} // namespace onair
