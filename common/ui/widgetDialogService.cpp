/*
 * Answers the program's questions with windows, or without them where none may appear. Each
 * question method follows one path: when a preset answer matches or canShowWindows is false,
 * headless_ answers; otherwise a window is shown and waits. headless_ also owns the presets, so
 * both ways use the same set. File and colour requests are changed only when the user accepts, and
 * their answers, cancelled ones included, are reported to the dialog observer.
 */
#include "common/ui/widgetDialogService.h"

#include "common/ui/messageForm.h"
#include "common/ui/selectNxServer.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QThread>
#include <QWidget>

namespace ui {

using namespace platform;

WidgetDialogService::WidgetDialogService(PresetAnswers presets) : headless_(std::move(presets)) {}

// The cast fails for a plain QCoreApplication and when no application exists yet. Qt allows
// widgets only in the application's thread, so calls from worker threads get false.
bool WidgetDialogService::canShowWindows() {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    return app && QThread::currentThread() == app->thread();
}

// A time limit takes precedence over the owner, which is then passed along and may be null.
// Without a limit, the owner decides between a box over its window and a plain one.
int WidgetDialogService::messageDlg(const MessageRequest& r) {
    if (headless_.presets().match(r.message) || !canShowWindows())
        return headless_.messageDlg(r);
    QWidget* owner = qobject_cast<QWidget*>(r.owner);
    if (r.timeoutMs > 0)
        return showTimedMessageDlg(r.message, r.type, r.buttons, r.helpContext, r.timeoutResult, owner,
                                   r.timeoutMs);
    if (owner)
        return showMsgDlgOverForm(r.message, r.type, r.buttons, owner, r.helpContext);
    return showMsgDlg(r.message, r.type, r.buttons, r.helpContext);
}

bool WidgetDialogService::inputQuery(InputRequest& r) {
    if (headless_.presets().matchInput(r) || !canShowWindows())
        return headless_.inputQuery(r);
    // The request may bring its own input window, which edits the value in place. Its answer is
    // reported here, under the caption if there is no prompt, and a secret value is replaced by
    // asterisks so that it does not reach the observer.
    if (r.window) {
        const bool ok = r.window(r.value);
        notifyDialogAnswered(r.prompt.isEmpty() ? r.caption : r.prompt, !ok        ? QStringLiteral("Cancel")
                                                                        : r.secret ? QStringLiteral("****")
                                                                                   : r.value);
        return ok;
    }
    return showInputQueryPos(r.caption, r.prompt, r.x, r.y, r.value);
}

bool WidgetDialogService::chooseItem(ChoiceRequest& r) {
    if (headless_.presets().matchChoice(r) || !canShowWindows())
        return headless_.chooseItem(r);
    // Not reported here, since showChooseItem does that itself; a second call would report the
    // answer twice.
    return showChooseItem(r);
}

bool WidgetDialogService::chooseFile(FileRequest& r) {
    if (headless_.presets().match(fileRequestTitle(r)) || !canShowWindows())
        return headless_.chooseFile(r);
    QFileDialog dlg(qobject_cast<QWidget*>(r.owner), fileRequestTitle(r), r.folder);
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    switch (r.kind) {
    case FileRequestKind::Open:
        dlg.setAcceptMode(QFileDialog::AcceptOpen);
        dlg.setFileMode(QFileDialog::ExistingFile);
        break;
    case FileRequestKind::Save:
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setFileMode(QFileDialog::AnyFile);
        if (!r.overwritePrompt)
            dlg.setOption(QFileDialog::DontConfirmOverwrite);
        break;
    case FileRequestKind::Folder:
        dlg.setFileMode(QFileDialog::Directory);
        dlg.setOption(QFileDialog::ShowDirsOnly);
        break;
    }
    const QStringList filters = qtFileFilters(r.filter);
    if (!filters.isEmpty()) {
        dlg.setNameFilters(filters);
        // filterIndex counts from 1: 2 selects the second filter, 0 and 1 the first, and an index
        // past the end falls back to the first.
        dlg.selectNameFilter(filters.value(qMax(0, r.filterIndex - 1), filters.first()));
    }
    dlg.setDefaultSuffix(r.defaultExtension);
    if (!r.fileName.isEmpty())
        dlg.selectFile(r.fileName);
    // Stays empty when the dialog is cancelled, and that is what the steps below test.
    QString path;
    if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty())
        path = completeFileName(r, dlg.selectedFiles().first());
    notifyDialogAnswered(fileRequestTitle(r), path.isEmpty() ? QStringLiteral("Cancel") : path);
    if (path.isEmpty())
        return false;
    r.fileName = path;
    return true;
}

bool WidgetDialogService::chooseColor(ColorRequest& r) {
    const QString title = colorRequestTitle(r);
    if (headless_.presets().match(title) || !canShowWindows())
        return headless_.chooseColor(r);
    QColorDialog dlg(QColor(r.color), qobject_cast<QWidget*>(r.owner));
    dlg.setWindowTitle(title);
    dlg.setOption(QColorDialog::DontUseNativeDialog);
    const bool chosen = dlg.exec() == QDialog::Accepted;
    // QColor::name gives the form "#rrggbb", the same text that is put into the request.
    notifyDialogAnswered(title, chosen ? dlg.selectedColor().name() : QStringLiteral("Cancel"));
    if (chosen)
        r.color = dlg.selectedColor().name();
    return chosen;
}

// Does nothing where no window may be shown, so worker threads can call it.
void WidgetDialogService::beep() {
    if (canShowWindows())
        QApplication::beep();
}

} // namespace ui
