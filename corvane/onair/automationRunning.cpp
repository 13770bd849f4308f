/*
 * Shows the running automation actions and the next timed event, and searches thread lists that
 * belong to the caller. The thread ID ties the two halves together: each list item carries it, so
 * an ended action is removed by its thread and not by its name, and the searches find the thread
 * object by the same number. The pointers and indexes they return own nothing and hold only while
 * the thread list keeps those entries in place.
 */
#include "corvane/onair/automationRunning.h"

#include "corvane/automation/cvActionThread.h"
#include "corvane/automation/cvEventThread.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>

namespace onair {

TAutomationRunning::TAutomationRunning(QWidget* parent) {
    // The parent owns the panel, and the panel owns the label and the list, so this class deletes
    // none of them.
    panel_ = new QWidget(parent);
    panel_->setObjectName(QStringLiteral("PanelAutomation"));
    auto* layout = new QHBoxLayout(panel_);
    layout->setContentsMargins(0, 0, 0, 0);
    label_ = new QLabel(panel_);
    label_->setObjectName(QStringLiteral("LabelTimedEvent"));
    running_ = new QListWidget(panel_);
    running_->setObjectName(QStringLiteral("LBRunningEvents"));
    running_->setMaximumHeight(48);
    layout->addWidget(label_, 1);
    layout->addWidget(running_, 1);
}

void TAutomationRunning::addRunning(const QString& actionName, std::uint32_t threadID) {
    auto* item = new QListWidgetItem(actionName);
    // The ID stays hidden behind the name and tells apart two running actions with the same name.
    item->setData(Qt::UserRole, QVariant::fromValue(quint32(threadID)));
    running_->addItem(item);
}

bool TAutomationRunning::pRemoveRunningEvent(std::uint32_t threadID) {
    for (int i = 0; i < running_->count(); ++i)
        if (running_->item(i)->data(Qt::UserRole).toUInt() == threadID) {
            // Taking the item out shifts the rows behind it, so the loop must end here.
            delete running_->takeItem(i);
            return true;
        }
    return false;
}

QStringList TAutomationRunning::runningNames() const {
    QStringList out;
    for (int i = 0; i < running_->count(); ++i)
        out << running_->item(i)->text();
    return out;
}

void TAutomationRunning::showNextEvent(const QString& text) {
    label_->setText(text);
}

int TAutomationRunning::actionThreadIndex(ThreadList* list, std::uint32_t threadID) {
    if (!list)
        return -1;
    // The cast gives null for null entries and for other kinds of thread, so both are passed over
    // while the index still counts them.
    for (int i = 0; i < int(list->size()); ++i)
        if (auto* t = dynamic_cast<automation::TcvActionThread*>((*list)[size_t(i)].get());
            t && t->ThreadID() == threadID)
            return i;
    return -1;
}

automation::TcvActionThread* TAutomationRunning::findActionThread(ThreadList* list, std::uint32_t threadID) {
    const int i = actionThreadIndex(list, threadID);
    // A static cast is enough, as actionThreadIndex has already checked the type of this entry.
    return i < 0 ? nullptr : static_cast<automation::TcvActionThread*>((*list)[size_t(i)].get());
}

// A copy of the pointers taken at the call: a list of event thread E and action threads A and B
// gives B, A. A null list gives an empty result.
std::vector<automation::TcvActionThread*> TAutomationRunning::actionThreads(ThreadList* list) {
    std::vector<automation::TcvActionThread*> out;
    if (list)
        for (auto it = list->rbegin(); it != list->rend(); ++it)
            if (auto* t = dynamic_cast<automation::TcvActionThread*>(it->get()))
                out.push_back(t);
    return out;
}

std::vector<automation::TcvEventThread*> TAutomationRunning::eventThreads(ThreadList* list) {
    std::vector<automation::TcvEventThread*> out;
    if (list)
        for (auto it = list->rbegin(); it != list->rend(); ++it)
            if (auto* t = dynamic_cast<automation::TcvEventThread*>(it->get()))
                out.push_back(t);
    return out;
}

} // namespace onair
