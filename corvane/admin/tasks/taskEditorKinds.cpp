/*
 * Ties each task kind to the editor class that fEditTask opens for it. Only a maker function is
 * stored per kind; no dialog exists until fEditTask calls it. This must run before the first edit,
 * because a kind without a maker cannot be edited.
 */
#include "corvane/admin/tasks/taskEditorKinds.h"

#include "corvane/admin/tasks/frmTaskEditDOut.h"
#include "corvane/admin/tasks/frmTaskEditEvent.h"
#include "corvane/admin/tasks/frmTaskEditFunction.h"
#include "corvane/admin/tasks/frmTaskEditSendCmd.h"
#include "corvane/admin/tasks/frmTaskEditSetAutoSegue.h"
#include "corvane/admin/tasks/frmTaskEditSetClock.h"
#include "corvane/admin/tasks/frmTaskEditSetMode.h"
#include "corvane/admin/tasks/frmTaskEditSetVoice.h"
#include "corvane/admin/tasks/frmTaskEditStartPlay.h"
#include "corvane/admin/tasks/frmTaskEditStartRecord.h"
#include "corvane/admin/tasks/frmTaskEditStopPlay.h"
#include "corvane/admin/tasks/frmTaskEditStopRecord.h"
#include "corvane/admin/tasks/frmTaskEditTimer.h"
#include "corvane/admin/tasks/frmTaskFadeSwitcher.h"
#include "corvane/admin/tasks/frmTaskUpdateSwitcher.h"
#include "corvane/admin/tasks/taskEditors.h"

namespace admintasks {

namespace {

// The lambda captures nothing: the editor class is fixed by the template argument, so each
// instantiation yields its own maker. The caller of the maker owns the new editor.
template <class T> void registerEditor(int kind) {
    // setTaskEditor would overwrite an existing maker, so the check has to come first. It makes
    // repeated calls harmless and lets an editor set earlier win.
    if (hasTaskEditor(kind))
        return;
    setTaskEditor(
        kind, [](QWidget* owner) -> std::unique_ptr<TfrmTaskEditBase> { return std::make_unique<T>(owner); });
}

} // namespace

// A new kind needs a line here, and its number must lie within the table's range in
// taskEditors.cpp, or setTaskEditor ignores it.
void pRegisterTaskEditors() {
    registerEditor<TfrmTaskEditFunction>(automation::ttFunction);
    registerEditor<TfrmTaskEditSetClock>(automation::ttSetClock);
    registerEditor<TfrmTaskEditSetMode>(automation::ttSetMode);
    registerEditor<TfrmTaskEditSetVoice>(automation::ttSetVoice);
    registerEditor<TfrmTaskEditStartPlay>(automation::ttStartPlay);
    registerEditor<TfrmTaskEditStartRecord>(automation::ttStartRecord);
    registerEditor<TfrmTaskEditStopPlay>(automation::ttStopPlay);
    registerEditor<TfrmTaskEditTimer>(automation::ttTimer);
    registerEditor<TfrmTaskEditDOut>(automation::ttDOutUpdate);
    registerEditor<TfrmTaskUpdateSwitcher>(automation::ttSwitcherUpdate);
    registerEditor<TfrmTaskFadeSwitcher>(automation::ttSwitcherFade);
    registerEditor<TfrmTaskEditStopRecord>(automation::ttStopRecord);
    registerEditor<TfrmTaskEditSendCmd>(automation::ttSendCommand);
    registerEditor<TfrmTaskEditSetAutoSegue>(automation::ttSetAutoSegue);
    registerEditor<TfrmTaskEditEvent>(automation::ttEvent);
}

} // namespace admintasks
