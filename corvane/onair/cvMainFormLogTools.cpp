// The log tools of the main window: the audio-folder scan control, the load and save progress
// in the status bar. The units themselves live in corvane/logedit; the window creates them
// with the play-log callbacks and hands them its messages.

#include "corvane/onair/cvMainForm.h"

#include "common/scan/cvTaskQueue.h"
#include "corvane/logedit/mainLogs.h"
#include "corvane/logedit/scanControl.h"
#include "corvane/onair/statusPanels.h"

#include <QAction>
#include <QMenu>
#include <QStatusBar>

namespace onair {

void TfrmCVMainForm::createLogTools() {
    if (scanControl_ || !logs_)
        return;
    scanControl_ = std::make_unique<logedit::TScanControl>(*logs_, this);
    logedit::TScanControlHooks& h = scanControl_->hooks();
    h.taskQueue = [this] { return taskQueue_.get(); };
    h.localInvNodes = [this] { return formats::TNodeSet(session_->DisplayedInvNodes.to_ullong()); };

    QAction* update = new QAction(QStringLiteral("Manually Update Local Inventory"), this);
    update->setObjectName(QStringLiteral("mnuForceInvUpdate"));
    mnuFile_->insertAction(mnuNewLogSeparator_, update);
    connect(update, &QAction::triggered, this, &TfrmCVMainForm::pForceInvUpdate);
    connect(mnuFile_, &QMenu::aboutToShow, update,
            [update] { update->setVisible(logedit::readLogSettings().GenLocalInv); });
}

void TfrmCVMainForm::pHandPlayLogCallbacks() {
    createLogTools();
    if (!logs_)
        return;
    formats::TpvRiboGenLog& genLog = logs_->genLog();
    genLog.OnLoadBegin = [this](QObject*, int position, bool, const QString&) {
        statusPanels_->beginProgress(position, QStringLiteral("Loading"));
        statusBar()->repaint();
    };
    genLog.OnLoadProgress = [this](QObject*, int position) { statusPanels_->setProgress(position); };
    genLog.OnLoadEnd = [this](QObject*, int position, bool success) {
        statusPanels_->endProgress(position,
                                   success ? QStringLiteral("Load Log OK") : QStringLiteral("Load FAILED"));
        statusBar()->repaint();
    };
    genLog.OnSaveBegin = [this](QObject*, int position, bool, const QString&) {
        statusPanels_->beginProgress(position, QStringLiteral("Saving"));
        statusBar()->repaint();
    };
    genLog.OnSaveProgress = genLog.OnLoadProgress;
    genLog.OnSaveEnd = [this](QObject*, int position, bool success) {
        statusPanels_->endProgress(position,
                                   success ? QStringLiteral("Save Log OK") : QStringLiteral("Save FAILED"));
        statusBar()->repaint();
    };
}

// ---- audio-folder scan control

void TfrmCVMainForm::pRunKubScanThread() {
    if (scanControl_)
        scanControl_->pRunKubScanThread();
}

void TfrmCVMainForm::pRunDirWatchThread() {
    if (scanControl_)
        scanControl_->pRunDirWatchThread();
}

bool TfrmCVMainForm::fShutDownKubScanThread() {
    return scanControl_ && scanControl_->fShutDownKubScanThread();
}

void TfrmCVMainForm::pShutDownWatchThread() {
    if (scanControl_)
        scanControl_->pShutDownWatchThread();
}

void TfrmCVMainForm::OnWM_KubTHREADMSG(std::unique_ptr<platform::MessageRecord> record) {
    if (scanControl_ && logs_)
        scanControl_->OnWM_KubTHREADMSG(std::move(record));
}

void TfrmCVMainForm::OnWM_DIRWATCHTHREADMSG(std::unique_ptr<platform::MessageRecord> record) {
    if (scanControl_)
        scanControl_->OnWM_DIRWATCHTHREADMSG(std::move(record));
}

void TfrmCVMainForm::OnWM_CV_FCDATA(std::unique_ptr<platform::MessageRecord> record) {
    if (scanControl_)
        scanControl_->OnWM_CV_FCDATA(std::move(record));
}

void TfrmCVMainForm::pForceInvUpdate() {
    if (scanControl_)
        scanControl_->pForceInvUpdate();
}

} // namespace onair
