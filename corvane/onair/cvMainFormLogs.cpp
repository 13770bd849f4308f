// The day logs in the main window: the log pages in the middle of the window, the log buttons
// of the toolbar and the log items of the File menu, what the logs ask of the window
// (TLogWindow), the saving of a log, and the log hooks of the life cycle.

#include "corvane/onair/cvMainForm.h"

#include "common/eventlog/pvAppEventLog.h"
#include "common/formats/pvRibo_AdtRpt_Thread.h"
#include "common/settings/stations.h"
#include "corvane/logedit/logEditor.h"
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
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace onair {

using logedit::TLogButton;
using logedit::TLogDay;

namespace {

// Only 0 means today; every other number, such as 1 or 5, is taken as tomorrow.
TLogDay dayOf(int day) {
    return day == 0 ? TLogDay::Today : TLogDay::Tomorrow;
}

} // namespace

// ---- the window's log controls

void TfrmCVMainForm::createLogToolBar() {
    logToolBar_ = addToolBar(QStringLiteral("Log"));
    // QMainWindow identifies toolbars by object name when it saves and restores their layout, so
    // the name should stay as it is.
    logToolBar_->setObjectName(QStringLiteral("LogToolBar"));
    for (const auto& [button, name] : logedit::kLogButtonCaptions) {
        QAction* a = logToolBar_->addAction(QLatin1String(name));
        // Buttons start disabled because there is no log yet; setLogButtonEnabled switches them
        // later.
        a->setEnabled(false);
        logButtons_[button] = a;
    }
    connect(LogButton(TLogButton::SaveLog), &QAction::triggered, this, [this] {
        // The toolbar may be made before pInitLogGrids creates the editor, and may outlast it, so
        // the editor is tested at each click.
        if (logEditor_)
            logEditor_->actSaveModifiedLogExecute();
    });
}

// Must run before createLogTools, which inserts further items before the separator and ties a
// toolbar button to the open item.
void TfrmCVMainForm::createLogMenuItems() {
    mnuOpenLogFile_ = mnuFile_->addAction(QStringLiteral("&Open Log File"));
    mnuNewLog_ = mnuFile_->addAction(QStringLiteral("&New Log (Create)"));
    mnuSaveLog_ = mnuFile_->addAction(QStringLiteral("&Save Log"));
    mnuSaveAs_ = mnuFile_->addAction(QStringLiteral("Save Log &As..."));
    mnuNewLogSeparator_ = mnuFile_->addSeparator();
    connect(mnuSaveLog_, &QAction::triggered, this, [this] {
        if (logEditor_)
            logEditor_->actSaveModifiedLogExecute();
    });
    connect(mnuSaveAs_, &QAction::triggered, this, [this] {
        if (logEditor_)
            logEditor_->MISaveAsClick();
    });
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
    // find() is used so that asking for an unknown button neither adds an empty entry nor fails;
    // the caller gets null and has to test for it.
    const auto it = logButtons_.find(button);
    return it == logButtons_.end() ? nullptr : it->second;
}

logedit::TLogSession* TfrmCVMainForm::LogSession() const {
    // The window keeps ownership. The pointer is null before pInitLogGrids and must not be kept
    // past pFreeGridRowStates.
    return logSession_.get();
}

// ---- TLogWindow

bool TfrmCVMainForm::todayTabShown() const {
    // Without log pages the answer is true, so callers fall back to today's log.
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
    // The argument is ignored: the directive information is updated in the same way for true and
    // false.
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

void TfrmCVMainForm::setNextToPlayAfter(int index) {
    pSetNextToPlayAfter(index);
}

void TfrmCVMainForm::updateNextPointer(int from, int to, int current) {
    pUpdateNextPointer(from, to, current);
}

database::TDMNexus* TfrmCVMainForm::databaseModule() const {
    return dmNexus_.get();
}

// ---- hooks of the life cycle

void TfrmCVMainForm::pInitLogGrids() {
    // logs_ marks that the parts exist, so a second call makes nothing new and only disables the
    // grids again. The order matters: the session comes first, the logs refer to it, and the
    // commands, pages and editor refer to the logs.
    if (!logs_) {
        logSession_ = std::make_unique<TCvLogSession>(*session_);
        logs_ = std::make_unique<logedit::TMainLogs>(*logSession_, *this);
        logCommands_ = std::make_unique<logedit::TLogOpenCommands>(*logs_);
        // The central widget is the parent of the pages, so the window holds a plain pointer;
        // pFreeGridRowStates deletes them earlier by hand.
        logPages_ = new logedit::TLogPages(*logs_, centralWidget());
        centralLayout_->addWidget(logPages_, 1);
        logEditor_ = std::make_unique<logedit::TLogEditor>(*logs_, *logPages_, this);
        logEditor_->setNextToPlayClick = [this](int tag) { PMISetNexttoPlayClick(tag); };
        // The labels above the grids take drags only to refuse them (the window's filter).
        for (TLogDay day : {TLogDay::Today, TLogDay::Tomorrow})
            logPages_->label(day)->setAcceptDrops(true);
        // The Edit menu follows the File menu.
        const QList<QAction*> menus = menuBar()->actions();
        const qsizetype file = menus.indexOf(mnuFile_->menuAction());
        // With File, View and Help on the bar, File is at 0 and Edit goes in before View. If File
        // is last or not found, the null makes insertMenu append Edit at the end.
        menuBar()->insertMenu(file >= 0 && file + 1 < menus.size() ? menus[file + 1] : nullptr,
                              logEditor_->editMenu());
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

// Takes effect only after pInitLogGrids. Without the editor the time checks are skipped, and
// without logs the progress callbacks are not set either.
void TfrmCVMainForm::pHandPlayLogCallbacks() {
    if (logEditor_)
        logEditor_->pHandTimeCheckCallbacks();
    pHandLogProgressCallbacks();
}

bool TfrmCVMainForm::fSaveLogFile(int day, const QString& fileName) {
    // False also when there is no editor, in which case no save was tried.
    return logEditor_ && logEditor_->pSaveLogFile(fileName, dayOf(day));
}

bool TfrmCVMainForm::fDoSaveLogAs(int day) {
    // Only today's log is saved under another station and date.
    return logEditor_ && day == 0 && logEditor_->pDoSaveLogAs();
}

// Empties the logs and the inventory but keeps logs_ itself, which pFreeGridRowStates drops. It
// must come before that call, since without logs_ it returns at once. A line is written only for
// what really existed.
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
    logEditor_.reset();
    delete logPages_;
    // The methods that use the pages test this pointer, so it must not keep the address of the
    // deleted widget.
    logPages_ = nullptr;
    logCommands_.reset();
    logs_.reset();
    logSession_.reset();
}

} // namespace onair
