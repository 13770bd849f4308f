#pragma once
// The windows of the automation that the main window shows but other parts of the program make:
// the switcher status window (made by the tool windows) and the item list that shows the relay
// map. Each is a hook that stays empty until its maker fills it; the filling code lives in this
// library, so that the administration never includes a header of the on-air window.

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QWidget;

namespace automation {
class TcvCOMThread;
}
namespace database {
class TDMNexus;
}
namespace eventlog {
class TpvLogThread;
}

namespace ui {
class TfrmGenericSplash;
}

namespace onair {

// The switcher status window as the main window drives it.
class TSwitcherStatusView {
public:
    virtual ~TSwitcherStatusView() = default;
    // As many LED rows as outputs (0 to 4), one LED per input.
    virtual void pSetLayout(int inputs, int outputs) = 0;
    // Row 1 to 4 shows the states ("1" on) of its inputs.
    virtual void pSetRowStatus(int row, const QStringList& states) = 0;
    // The switcher type it was made for.
    virtual int switcherType() const = 0;
    // The window itself, to place, show, raise and hide.
    virtual QWidget* widget() = 0;
    // The switcher's COM thread was replaced (null: stopped); the window sends through the new one.
    virtual void setComThread(automation::TcvCOMThread* /*thread*/) {}
};

// What the automation setup window is opened with.
struct TAutomationSetupRequest {
    int page = 0; // the page to select when it is above 0 and below the page count
    QString iniFileName;
    int logDetailLevel = 0;
    unsigned availableTaskKinds = 0; // bit n: task kind n may be created
    eventlog::TpvLogThread* logWriter = nullptr;
    database::TDMNexus* nexus = nullptr; // the program's database module
    // Moves the program's splash window, while it still exists, into the given pointer.
    std::function<void(std::unique_ptr<ui::TfrmGenericSplash>& into)> takeSplash;
};

struct TAutomationWindows {
    // Makes the status window owned by the main window for the switcher type, its COM thread and
    // the log writer; null while no maker filled the hook.
    std::function<std::unique_ptr<TSwitcherStatusView>(QWidget* owner, int switcherType,
                                                       automation::TcvCOMThread* thread,
                                                       eventlog::TpvLogThread* logWriter)>
        switcherStatus;
    // Shows lines in the item list window, modal, centred on the owner, with the caption; the
    // list widens to its items and carries the top text "Corvane 2" (filled from the start).
    std::function<void(QWidget* owner, const QString& caption, const QStringList& lines)> relayMap;
    // The running actions, when set (tests); otherwise the item list window shows them, not
    // widened to its items.
    std::function<void(QWidget* owner, const QString& caption, const QStringList& lines)> runningActions;
    // Shows the automation setup window modally, centred on the owner, and frees it.
    std::function<void(QWidget* owner, const TAutomationSetupRequest& request)> showAutomationSetup;
};

// The process's hooks.
TAutomationWindows& automationWindows();

} // namespace onair
