/*
 * Wraps the admin status form in the TSwitcherStatusView interface, so that the caller deals with
 * the view alone. The maker builds the form, gives it the type and the commands from that type's
 * templates, then installs two callbacks: SendText towards the COM thread and LogWriter towards
 * the log. The form reaches both threads only through these callbacks, which hold plain pointers
 * and own nothing.
 */
#include "corvane/onair/switcherStatusWindow.h"

#include "common/eventlog/pvAppEventLog.h"
#include "common/eventlog/pvLogThread.h"
#include "corvane/automation/cvCOMThread.h"
#include "corvane/automation/pvSwitchers.h"

#include <QPointer>

namespace onair {

admin::TSwitcherStatusCommands switcherStatusCommands(int switcherType) {
    automation::TSwitcherCmdTemplates templates;
    automation::GetSwitcherCmdTemplates(switcherType, templates);
    admin::TSwitcherStatusCommands commands;
    commands.prefix = templates.Prefix;
    commands.onCodes = templates.OnCode;
    commands.offCodes = templates.OffCode;
    commands.statusRequest = templates.StatusTemplate;
    return commands;
}

namespace {

class TSwitcherStatusWindow : public TSwitcherStatusView {
public:
    TSwitcherStatusWindow(QWidget* owner, int type, automation::TcvCOMThread* thread,
                          eventlog::TpvLogThread* writer)
        : type_(type), window_(new admin::TfrmSwitcherStatus(owner)) {
        window_->Model = type;
        window_->Commands = switcherStatusCommands(type);
        setComThread(thread);
        // Without a writer LogWriter keeps the value the form gave it. A writer other than the
        // application's is called through the captured pointer for as long as the form logs, so it
        // must outlive the form.
        if (writer)
            window_->LogWriter = [writer](const QString& line) {
                // The application's writer may be stopped before the window goes; its own push
                // then drops the line.
                if (writer == eventlog::appEventLog())
                    eventlog::pPushAppLogLine(line);
                else
                    writer->PushLine(line);
            };
    }
    // The QPointer is null once the form has been destroyed elsewhere, for instance by a parent
    // widget, and deleting null does nothing, so the form is not deleted twice.
    ~TSwitcherStatusWindow() override { delete window_.data(); }

    void pSetLayout(int inputs, int outputs) override { window_->pSetLayout(inputs, outputs); }
    void pSetRowStatus(int row, const QStringList& states) override { window_->pSetRowStatus(row, states); }
    int switcherType() const override { return type_; }
    QWidget* widget() override { return window_; }
    // May be called again at any time to swap the thread. The callback keeps the bare pointer, so
    // pass null or the new thread here before the old one is destroyed.
    void setComThread(automation::TcvCOMThread* thread) override {
        if (thread)
            window_->SendText = [thread](const QString& text) { thread->SendText(text); };
        else
            window_->SendText = nullptr;
    }

private:
    int type_;
    QPointer<admin::TfrmSwitcherStatus> window_;
};

} // namespace

std::unique_ptr<TSwitcherStatusView> makeSwitcherStatusWindow(QWidget* owner, int switcherType,
                                                              automation::TcvCOMThread* thread,
                                                              eventlog::TpvLogThread* logWriter) {
    return std::make_unique<TSwitcherStatusWindow>(owner, switcherType, thread, logWriter);
}

} // namespace onair
