#pragma once
// The main window's bookkeeping of the automation threads: the list of running actions (each
// with the identity of its action thread), the label of the next timed event, the searches of the
// thread list for action and event threads, and the ready signal the event thread gives when it
// has opened its table.

#include "corvane/automation/cvAppThread.h"
#include "platform/syncevent.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

class QLabel;
class QListWidget;
class QWidget;

namespace automation {
class TcvActionThread;
class TcvEventThread;
} // namespace automation

namespace onair {

class TAutomationRunning {
public:
    using ThreadList = std::vector<std::unique_ptr<automation::TcvAppThread>>;

    // Makes the panel with the running-actions list and the next-event label.
    explicit TAutomationRunning(QWidget* parent);
    TAutomationRunning(const TAutomationRunning&) = delete;
    TAutomationRunning& operator=(const TAutomationRunning&) = delete;

    QWidget* panel() const { return panel_; }
    QListWidget* LBRunningEvents() const { return running_; }
    QLabel* LabelTimedEvent() const { return label_; }

    // The action's name, listed with the identity of its thread.
    void addRunning(const QString& actionName, std::uint32_t threadID);
    // Removes the first item of the thread; false when there is none.
    bool pRemoveRunningEvent(std::uint32_t threadID);
    QStringList runningNames() const;
    void showNextEvent(const QString& text);

    // The action thread of the identity in the list; null when it is not there.
    static automation::TcvActionThread* findActionThread(ThreadList* list, std::uint32_t threadID);
    // The entry index of the action thread; -1 when it is not there.
    static int actionThreadIndex(ThreadList* list, std::uint32_t threadID);
    // The action or event threads of the list, from the last entry to the first.
    static std::vector<automation::TcvActionThread*> actionThreads(ThreadList* list);
    static std::vector<automation::TcvEventThread*> eventThreads(ThreadList* list);

    platform::SyncEvent& eventThreadReady() { return eventThreadReady_; }

private:
    QWidget* panel_ = nullptr;
    QListWidget* running_ = nullptr;
    QLabel* label_ = nullptr;
    // The "EventThreadReady" event: manual reset, not signalled.
    platform::SyncEvent eventThreadReady_{true, false};
};

} // namespace onair
