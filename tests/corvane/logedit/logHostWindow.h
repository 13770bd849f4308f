#pragma once
// A small main window for the log-view tests: the log pages in the middle, the log buttons on a
// toolbar, a status bar of the main window's nine panels, and a plain session. It answers what
// the logs ask of the main window and records it.

#include "corvane/logedit/logPages.h"
#include "corvane/logedit/logSession.h"
#include "corvane/logedit/logWindow.h"
#include "corvane/logedit/mainLogs.h"

#include <QMainWindow>

#include <array>
#include <map>
#include <set>
#include <vector>

class QAction;
class QLabel;

namespace logfix {

class TLogHostWindow : public QMainWindow, public logedit::TLogWindow {
public:
    TLogHostWindow();
    ~TLogHostWindow() override;

    logedit::TLogSessionState session;
    logedit::TMainLogs logs{session, *this};
    logedit::TLogPages* pages = nullptr;

    std::array<QLabel*, 9> panels{};
    std::array<int, 9> images{};
    std::map<logedit::TLogButton, QAction*> buttons;
    QString caption;
    std::set<int> activeRecordIds;
    int lastActive = -1;
    bool directiveChange = false;
    int directiveUpdates = 0, eventThreadUpdates = 0, formFieldResets = 0, menuUpdates = 0;
    formats::TpvAuditRptThread* audit = nullptr;

    QString panelText(int panel) const;
    bool buttonEnabled(logedit::TLogButton b) const;

    bool todayTabShown() const override { return pages->todayTabShown(); }
    void setStatusText(int panel, const QString& text) override;
    void setStatusImage(int panel, int image) override;
    void setLogButtonEnabled(logedit::TLogButton button, bool enabled) override;
    void setCaption(const QString& text) override;
    bool isLogRecActive(int recordId) const override { return activeRecordIds.count(recordId) > 0; }
    int lastActiveCartIdx() const override { return lastActive; }
    bool updateDirectiveInfo(bool) override {
        ++directiveUpdates;
        return directiveChange;
    }
    void updateEventThreadDirectiveTime() override { ++eventThreadUpdates; }
    void initFormFields() override { ++formFieldResets; }
    void updateLogMenuStates() override { ++menuUpdates; }
    formats::TpvAuditRptThread* auditThread() const override { return audit; }

    // Next-To-Play as the on-air control moves it: the first cart (not an open avail) or
    // play-cart directive of today's log after the index; -1 when none follows.
    void setNextToPlayAfter(int index) override;
    void updateNextPointer(int from, int to, int current) override {
        pointerUpdates.push_back({from, to, current});
    }
    database::TDMNexus* databaseModule() const override { return database; }
    std::vector<std::array<int, 3>> pointerUpdates;
    database::TDMNexus* database = nullptr;
};

} // namespace logfix
