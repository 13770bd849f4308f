#include "common/ui/widgetDialogService.h"

#include "common/ui/messageForm.h"
#include "common/ui/selectNxServer.h"

#include <QApplication>
#include <QThread>
#include <QWidget>

namespace ui {

using namespace platform;

WidgetDialogService::WidgetDialogService(PresetAnswers presets) : headless_(std::move(presets)) {}

bool WidgetDialogService::canShowWindows() {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    return app && QThread::currentThread() == app->thread();
}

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
    return showInputQueryPos(r.caption, r.prompt, r.x, r.y, r.value);
}

bool WidgetDialogService::chooseItem(ChoiceRequest& r) {
    if (headless_.presets().matchChoice(r) || !canShowWindows())
        return headless_.chooseItem(r);
    return showChooseItem(r);
}

void WidgetDialogService::beep() {
    if (canShowWindows())
        QApplication::beep();
}

} // namespace ui
