// Hooks of the main window's life cycle: operations of other parts of the main program, called
// at their place in creation, first showing, start-up and close. Each does nothing until its
// part is built; the part that fills one moves it into its own file.

#include "corvane/onair/cvMainForm.h"

namespace onair {

// ---- On-air control of later parts: the count-down window (hot buttons), the Play buttons of
// decks 2 and 3, the event thread. (The log snapshot and splice are in cvMainFormSplice.cpp.)
void TfrmCVMainForm::pStartCountDown(const QString&, const QString&, int) {}
void TfrmCVMainForm::pStopCountDown(const QString&) {}
void TfrmCVMainForm::pUpdateDeckPlayButtons() {}
bool TfrmCVMainForm::fEventThreadExists() const {
    return false;
}

// ---- The logs and the inventory in the main window (the log pages, the grids, the status light,
// saving and freeing the logs are in cvMainFormLogs.cpp).
void TfrmCVMainForm::pLoadMaskCombo() {}
void TfrmCVMainForm::pInitializeClpRec() {}
void TfrmCVMainForm::pLoadColumnMaps() {}
void TfrmCVMainForm::pSaveColumnMaps() {}
void TfrmCVMainForm::pSetLogFonts() {}
bool TfrmCVMainForm::fInventoryViewHasItems() const {
    return false;
}
void TfrmCVMainForm::pClearInventoryView() {}

// ---- Audio-folder scan control (the scan thread, the folder watchers, the file copy).
void TfrmCVMainForm::pRunKubScanThread() {}
void TfrmCVMainForm::pRunDirWatchThread() {}
bool TfrmCVMainForm::fShutDownKubScanThread() {
    return false;
}
void TfrmCVMainForm::pShutDownWatchThread() {}
void TfrmCVMainForm::OnWM_KubTHREADMSG(std::unique_ptr<platform::MessageRecord>) {}
void TfrmCVMainForm::OnWM_DIRWATCHTHREADMSG(std::unique_ptr<platform::MessageRecord>) {}
void TfrmCVMainForm::OnWM_CV_FCDATA(std::unique_ptr<platform::MessageRecord>) {}

// ---- Automation: external control and switcher COM threads (the switcher's device looked up in
// ExtDevices, its relay map, the switcher status window), the start-up
// action, the event thread, directives and the threads' messages.
void TfrmCVMainForm::pStartExternalControl(int, int) {}
void TfrmCVMainForm::pStartSwitcher() {}
void TfrmCVMainForm::pRunStartUpAction(int, const QString&) {}
void TfrmCVMainForm::pCreateEventThread() {}
bool TfrmCVMainForm::fUpdateDirectiveInfo() {
    return false;
}
void TfrmCVMainForm::pUpdateEventThreadDirectiveTime() {}
void TfrmCVMainForm::OnWM_CV_COMDATA(std::unique_ptr<platform::MessageRecord>) {}
void TfrmCVMainForm::OnWM_CV_ACTIONDATA(std::unique_ptr<platform::MessageRecord>) {}
void TfrmCVMainForm::OnWM_CV_EVENTDATA(std::unique_ptr<platform::MessageRecord>) {}
void TfrmCVMainForm::OnWM_CV_AUTOSETUP() {}

// ---- Decks 2 and 3, remote starts, hot buttons, clock and count-down windows.
void TfrmCVMainForm::pClearDeckDescriptions() {}
void TfrmCVMainForm::pRestoreDeckSettings() {}
void TfrmCVMainForm::pFitDecks() {}
void TfrmCVMainForm::pSetUpRemoteStarts() {}
void TfrmCVMainForm::pRestoreHotButtonSettings() {}
void TfrmCVMainForm::pOpenStartUpWindows() {}
void TfrmCVMainForm::pCloseToolWindows() {}

// ---- Menus and views, window placement, the status bar, the log search dialog.
void TfrmCVMainForm::pInitFormFields() {}
void TfrmCVMainForm::pLoadInvColumnWidths() {}
void TfrmCVMainForm::pRestoreSearchDialogSettings() {}
void TfrmCVMainForm::pSaveSearchDialogSettings() {}

} // namespace onair
