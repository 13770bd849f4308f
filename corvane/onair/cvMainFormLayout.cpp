// The main window's layout: its placement on the monitors, the toolbar and day tabs, the view
// keys kept in the settings, the status bar's clicks, hints and drags, the Now Playing jump and
// the activation that keeps the floating windows on top.

#include "corvane/onair/cvMainForm.h"

#include "common/eventlog/pvAppEventLog.h"
#include "common/ui/monitors.h"
#include "corvane/logedit/logEditor.h"
#include "corvane/logedit/logGridView.h"
#include "corvane/logedit/logOpenCommands.h"
#include "corvane/logedit/logPages.h"
#include "corvane/logedit/mainLogs.h"
#include "corvane/onair/statusPanels.h"
#include "corvane/onair/windowPlacement.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QListView>
#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>

namespace onair {

using logedit::TLogDay;

namespace {

const QString kMainUI = QStringLiteral("MainUI");

// Tells the window of its activation and of the lock keys anywhere in the program.
class TActivationWatch : public QObject {
public:
    TActivationWatch(TfrmCVMainForm* form, TStatusPanels* panels)
        : QObject(form), form_(form), panels_(panels) {
        form->installEventFilter(this);
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == form_ && event->type() == QEvent::WindowActivate) {
            panels_->updateKeyboardState();
            form_->FormActivate();
        } else if (event->type() == QEvent::KeyRelease) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_CapsLock || key == Qt::Key_NumLock)
                panels_->updateKeyboardState();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    TfrmCVMainForm* form_;
    TStatusPanels* panels_;
};

} // namespace

// ---- placement

void TfrmCVMainForm::pRestoreWindowPlacement() {
    const QList<ui::MonitorInfo> monitors = ui::monitorList();
    const QSize frame = frameGeometry().size() - geometry().size();
    const TStoredPlacement stored = fReadPlacement(ini_);
    TPlacement p = fRestorePlacement(monitors, stored, geometry().size(), frame);
    for (const QString& line : p.logLines)
        logLine(line, eventlog::llHigh);
    setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized));
    resize(p.clientSize);
    // The window may not get as small as asked: its position follows the size it took.
    if (frameGeometry().size() != p.clientSize + frame)
        p = fRestorePlacement(monitors, stored, geometry().size(), frameGeometry().size() - p.clientSize);
    move(p.windowPos);
    if (p.maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
}

void TfrmCVMainForm::pSaveWindowPlacement() {
    const Qt::WindowStates state = windowState();
    pWritePlacement(ini_, ui::monitorList(), frameGeometry().topLeft(), frameGeometry().size(),
                    geometry().size(), state.testFlag(Qt::WindowMaximized),
                    state.testFlag(Qt::WindowMinimized));
}

// ---- the view keys of the first showing and the close

void TfrmCVMainForm::pRestoreViewSettings() {
    const bool toolbar = ini_.ReadBool(kMainUI, QStringLiteral("ShowToolBar"), true);
    if (logToolBar_)
        logToolBar_->setVisible(toolbar);
    if (mnuShowToolbar_)
        mnuShowToolbar_->setChecked(toolbar);
    if (logPages_) {
        const int size = ini_.ReadInt(kMainUI, QStringLiteral("HoursFontSize"), 0);
        if (size > 0) {
            QFont f = logPages_->hourList()->font();
            f.setPointSize(size);
            logPages_->hourList()->setFont(f);
        }
    }
}

void TfrmCVMainForm::pSaveViewSettings() {
    pSaveWindowPlacement();
    ini_.WriteBool(kMainUI, QStringLiteral("ShowToolBar"), logToolBar_ && !logToolBar_->isHidden());
    if (logPages_) {
        ini_.WriteInt(kMainUI, QStringLiteral("HoursFontSize"), logPages_->hourList()->font().pointSize());
        // Saved true when the tabs are hidden.
        ini_.WriteBool(QStringLiteral("AudioPrefs"), QStringLiteral("ShowDayTabs"),
                       logPages_->tabs()->tabBar()->isHidden());
    }
}

// ---- the toolbar and the day tabs

void TfrmCVMainForm::mnuShowToolbarClick() {
    if (logToolBar_)
        logToolBar_->setVisible(mnuShowToolbar_->isChecked());
}

void TfrmCVMainForm::mnuShowDayTabsClick() {
    mnuShowDayTabs_->setChecked(!mnuShowDayTabs_->isChecked());
}

void TfrmCVMainForm::cxPageLogPageChanging(int newIndex) {
    if (!logs_)
        return;
    const bool today = newIndex == int(TLogDay::Today);
    logs_->pGetHourTotals(today ? TLogDay::Today : TLogDay::Tomorrow);
    if (QAction* open = findChild<QAction*>(QStringLiteral("abcTBBOpenLog")))
        open->setEnabled(today);
}

void TfrmCVMainForm::cxPageLogChange() {
    pUpdateStatusLED();
    pUpdateLogMenuStates();
}

void TfrmCVMainForm::abcTBBNowPlayingJumpClick() {
    if (!logs_ || !todayTabShown() || !logs_->arrays().today())
        return;
    const int index = fGetLastActiveCartIdx();
    if (index > 0 && index < logs_->arrays().count(TLogDay::Today))
        scrollTodayTo(index, false);
}

// ---- activation

void TfrmCVMainForm::FormActivate() {
    QList<QWidget*> shown;
    for (const auto& provider : shellHooks.floatingWindows)
        if (QWidget* w = provider ? provider() : nullptr)
            if (w->isVisible())
                shown << w;
    if (shown.isEmpty())
        return;
    // The floating windows come up after the main window, and keep their stay-on-top flag.
    raise();
    for (QWidget* w : shown)
        w->raise();
}

// ---- the status bar

void TfrmCVMainForm::StatusBarPanelClick(int panel) {
    if (panel != 1)
        return;
    const bool modified = todayTabShown() ? session_->L1Modified : session_->L2Modified;
    if (!modified || !logEditor_)
        return;
    logLine(QStringLiteral("User-initiated Quick Log Save."));
    logEditor_->actSaveModifiedLogExecute();
}

QString TfrmCVMainForm::fStatusBarHint(int panel, const QString& hint) const {
    return statusPanels_ ? statusPanels_->hintFor(panel, hint) : hint;
}

void TfrmCVMainForm::pInstallHintHandler() {
    if (!statusPanels_)
        return;
    statusPanels_->updateKeyboardState();
    connect(statusPanels_, &TStatusPanels::panelClicked, this,
            [this](int panel) { StatusBarPanelClick(panel); });
    connect(statusPanels_, &TStatusPanels::dragOverBar, this, [this](bool over) {
        if (!logEditor_ || !logEditor_->dragTimer())
            return;
        QTimer* timer = logEditor_->dragTimer();
        if (over && !timer->isActive())
            logEditor_->startDragTimer(1);
        else if (!over && timer->isActive()) {
            logEditor_->startDragTimer(0);
            timer->stop();
        }
    });
    new TActivationWatch(this, statusPanels_);
    if (logPages_) {
        // The tab about to change, then the change itself.
        connect(logPages_->tabs(), &QTabWidget::currentChanged, this, [this](int index) {
            cxPageLogPageChanging(index);
            cxPageLogChange();
        });
    }
    // The Open Log button of the toolbar.
    if (logToolBar_ && !findChild<QAction*>(QStringLiteral("abcTBBOpenLog"))) {
        QAction* open = new QAction(QStringLiteral("Open Log"), this);
        open->setObjectName(QStringLiteral("abcTBBOpenLog"));
        open->setToolTip(QStringLiteral("Open a log"));
        logToolBar_->insertAction(logToolBar_->actions().value(0), open);
        connect(open, &QAction::triggered, this, [this] {
            if (logCommands_)
                logCommands_->pDoOpenLogFile();
        });
    }
}

// ---- help contexts

void TfrmCVMainForm::pSetHelpContexts() {
    const auto set = [](auto* o, int context) {
        if (o)
            o->setProperty("helpContext", context);
    };
    set(this, 25099);
    if (logPages_) {
        set(logPages_->hourList(), 19095);
        set(logPages_->grid(TLogDay::Today), 19096);
        set(logPages_->grid(TLogDay::Tomorrow), 25176);
    }
    set(statusBar(), 25073);
    set(autoButton_, 25074);
}

} // namespace onair
