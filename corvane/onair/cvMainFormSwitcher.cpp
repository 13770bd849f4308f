// The main window's side of the switcher and of the external-control port: the two COM threads,
// the switcher's device record and relay map, what the COM threads post, the switcher status
// window and the relay map, the Automation menu, and the reaction to a changed switcher.

#include "corvane/onair/cvMainForm.h"

#include "common/database/DMNexus.h"
#include "common/eventlog/pvAppEventLog.h"
#include "common/formats/pvRibo_AdtRpt_Thread.h"
#include "common/settings/settingsFiles.h"
#include "common/ui/genItemList.h"
#include "common/ui/genericSplash.h"
#include "common/ui/messageForm.h"
#include "common/ui/monitors.h"
#include "corvane/admin/cvAutomationSetup.h"
#include "corvane/admin/cvSetupPreferences.h"
#include "corvane/automation/pvSwitchers.h"
#include "corvane/onair/automationWindows.h"
#include "corvane/onair/switcherLink.h"
#include "corvane/onair/switcherStatusWindow.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

namespace onair {

namespace {

// The automation setup window, set up in the order the main program hands over its state.
void showAutomationSetupWindow(QWidget* owner, const TAutomationSetupRequest& request) {
    admin::TfrmAutomationSetup window(request.nexus, owner);
    admin::pInstallSetupPreferences(window);
    window.SetLogWriter(request.logWriter);
    window.SetIniFileName(request.iniFileName);
    window.pSetLogDetail(request.logDetailLevel);
    window.setWindowFlag(Qt::WindowMinimizeButtonHint, false);
    window.pSetAvailableTasks(request.availableTaskKinds);
    window.SetStartPage(request.page);
    window.pApplyLookAndFeel();
    // Passes the splash hand-over callback on to the window before it runs.
    window.TakeSplash = request.takeSplash;
    if (owner)
        ui::CenterOverForm(owner, &window);
    // Modal: the call returns when the window closes, so the window can live on the stack.
    window.exec();
}

} // namespace

// The makers are filled in on the first call, and each caller gets the same object by reference,
// so an entry replaced here takes effect for later uses. Callers test an entry before calling it.
TAutomationWindows& automationWindows() {
    // The relay map shows in the item list window, the status window is the tool windows' one.
    static TAutomationWindows windows = [] {
        TAutomationWindows w;
        w.switcherStatus = makeSwitcherStatusWindow;
        w.relayMap = [](QWidget* owner, const QString& caption, const QStringList& lines) {
            ui::TfrmGenItemList list(owner);
            list.setWindowTitle(caption);
            list.setItems(lines);
            // The width is settled before centring, which depends on the final size.
            list.AdjustWidthToItems(true);
            list.SetTopText(QStringLiteral("Corvane 2"));
            ui::centreOverParentWindow(&list);
            list.exec();
        };
        w.showAutomationSetup = showAutomationSetupWindow;
        return w;
    }();
    return windows;
}

namespace {

// The ini section shared by pStartSwitcher and pShowSwitcherStatus, which read it, and
// pCloseSwitcherStatus, which writes it.
const QString kStatusDlg = QStringLiteral("SwitcherStatusDlg");

// A stored device type as a switcher type (7, unknown, for any value out of range).
std::uint8_t switcherTypeOf(int deviceType) {
    // Checked before the value is narrowed to eight bits: a stored 256 would otherwise wrap to 0
    // and pass for a type in range.
    if (deviceType < 0 || deviceType >= automation::SwitcherTypeCount)
        return automation::swtUnknown;
    return std::uint8_t(deviceType);
}

// Types 3 and 4 report no channel status.
bool statusWindowFor(int type) {
    return type != automation::swtSS41 && type != automation::swtSS81;
}

} // namespace

// Builds the switcher link and the menu. It must run before pStartSwitcher, pLoadRelayMap and the
// data handlers, which use switcherLink_ and MISwitcher_ without testing them. The link knows the
// window only through the callbacks below; those that need the audit thread, the database or the
// status window test for it at each call, since these come and go while the link stays.
void TfrmCVMainForm::createAutomationMenu() {
    TSwitcherLink::Host host;
    host.log = [this](const QString& text) { logLine(text); };
    host.hasAudit = [this] { return auditThread_ != nullptr; };
    host.audit = [this](const formats::TPendingAuditRec& rec) {
        if (auditThread_)
            auditThread_->AddPendingRecord(rec);
    };
    host.findAction = [this](int id, QString& name) {
        // False leaves the name untouched, both when the actions table is not open and when it
        // holds no such ID.
        if (!dmNexus_ || !dmNexus_->nxTblActions.Active())
            return false;
        const QVariant v = dmNexus_->nxTblActions.Lookup("ActionID", id, "ActionName");
        if (v.isNull())
            return false;
        name = v.toString();
        return true;
    };
    host.createActionThread = [this](int id) { pCreateActionThread(id); };
    host.showStatusRow = [this](int row, const QStringList& states) {
        // Status rows that arrive while no status window exists are dropped; pShowSwitcherStatus
        // asks the switcher again when it opens one.
        if (switcherStatus_)
            switcherStatus_->pSetRowStatus(row, states);
    };
    switcherLink_ = std::make_unique<TSwitcherLink>(std::move(host));

    mnuAutomation_ = menuBar()->addMenu(QStringLiteral("&Automation"));
    MISwitcher_ = mnuAutomation_->addAction(QStringLiteral("Display Switcher Status"));
    // Qt flips the check mark before it emits triggered, so MISwitcherClick reads the state the
    // user wants, not the old one.
    MISwitcher_->setCheckable(true);
    mnuDisplaySwitcherRelayMap_ = mnuAutomation_->addAction(QStringLiteral("Display Switcher Relay Map"));
    connect(MISwitcher_, &QAction::triggered, this, [this] { MISwitcherClick(); });
    connect(mnuDisplaySwitcherRelayMap_, &QAction::triggered, this,
            [this] { mnuDisplaySwitcherRelayMapClick(); });
    // The check mark and the relay map item are brought up to date each time the menu opens, not
    // whenever their state changes.
    connect(mnuAutomation_, &QMenu::aboutToShow, this, [this] { MIAutomationClick(); });
}

// ---- the COM threads

namespace {

// A COM thread of the window on the port, started.
std::unique_ptr<automation::TcvCOMThread> startComThread(QObject* owner, int deviceID, int comPort,
                                                         int baudRate) {
    // Every field is set before Resume lets the thread run, so it does not start on half-filled
    // settings. The caller owns the result and has to stop the thread before freeing it, as the
    // two stop methods do.
    auto t = std::make_unique<automation::TcvCOMThread>();
    t->DeviceID = deviceID;
    t->ComNumber = comPort;
    t->Baud = baudRate;
    t->PortDevice = automation::ComPortDevice(comPort, settings::fGetIniFileName());
    t->OwnerHandle = owner;
    t->DebugLog = eventlog::DebugMode();
    t->LogThread = eventlog::appEventLog();
    t->Resume();
    return t;
}

} // namespace

void TfrmCVMainForm::pCreateSwitcherThread(int deviceID, int comPort, int baudRate) {
    // The old thread is stopped and waited for first, so two switcher threads never compete for
    // one port.
    if (switcherThread_)
        pStopSwitcherThread();
    logLine(QStringLiteral("Creating audio switcher control thread."));
    switcherThread_ = startComThread(this, deviceID, comPort, baudRate);
    // An open status window lost its thread pointer in the stop above and is given the new one
    // here.
    if (switcherStatus_)
        switcherStatus_->setComThread(switcherThread_.get());
}

void TfrmCVMainForm::pCreateExtCtrlThread(int comPort, int baudRate) {
    if (extControlThread_)
        pStopExtCtrlThread();
    logLine(QStringLiteral("Creating external control thread."));
    // The external-control port has no device ID to pass, so -1 takes its place.
    extControlThread_ = startComThread(this, -1, comPort, baudRate);
}

// Ends the thread in a fixed order: take its pointer from the status window, ask it to quit, wait
// until it has ended, then free it. Without the wait the object would be freed under a running
// thread. Does nothing when no thread exists.
void TfrmCVMainForm::pStopSwitcherThread() {
    if (!switcherThread_)
        return;
    logLine(QStringLiteral("Shutting down COM thread."));
    // The status window holds a bare pointer and must not send through a thread that is about to
    // go.
    if (switcherStatus_)
        switcherStatus_->setComThread(nullptr);
    switcherThread_->PostQuit();
    switcherThread_->WaitFor();
    switcherThread_.reset();
}

// Same order as for the switcher thread, but no status window holds this one's pointer.
void TfrmCVMainForm::pStopExtCtrlThread() {
    if (!extControlThread_)
        return;
    logLine(QStringLiteral("Shutting down external control thread."));
    extControlThread_->PostQuit();
    extControlThread_->WaitFor();
    extControlThread_.reset();
}

void TfrmCVMainForm::pStartExternalControl(int comPort, int baudRate) {
    pCreateExtCtrlThread(comPort, baudRate);
}

// Loads the assigned switcher's device record into the session, then its relay map, and then
// starts the COM thread, so the map is in place before data arrives. Without a database, an open
// device table or a matching record, no thread is created and the status item is disabled.
void TfrmCVMainForm::pStartSwitcher() {
    TpvSwitcherInfo& info = session_->SwitcherInfo();
    database::TDbTable* devices = dmNexus_ ? &dmNexus_->nxTblExtDevices : nullptr;
    if (!devices || !devices->Active() || !devices->Locate("DeviceID", info.SwitcherID)) {
        MISwitcher_->setEnabled(false);
        logLine(QStringLiteral("Switcher ID %1 not found in database, COM thread not created.")
                    .arg(info.SwitcherID));
        return;
    }
    // Locate has placed the table on the switcher's record, and the reads below take their fields
    // from that record.
    info.SwitcherName = devices->AsString("DeviceName");
    info.LastUpdate = devices->AsDateTime("RecEditDate");
    info.SwitcherType = switcherTypeOf(devices->AsInteger("DeviceType"));
    info.ComPort = devices->AsInteger("DevicePort");
    pLoadRelayMap(info);
    pCreateSwitcherThread(info.SwitcherID, info.ComPort, 9600);
    // Types without channel status still get their COM thread; they only go without the status
    // window and its menu item.
    if (!statusWindowFor(info.SwitcherType)) {
        MISwitcher_->setEnabled(false);
        return;
    }
    MISwitcher_->setEnabled(true);
    // ShowAtStart holds whether the window was visible when pCloseSwitcherStatus last saved it.
    if (ini_.ReadBool(kStatusDlg, QStringLiteral("ShowAtStart"), false)) {
        pWaitTicks(9);
        pShowSwitcherStatus();
    }
}

// ---- the switcher's data

void TfrmCVMainForm::pLoadRelayMap(TpvSwitcherInfo& info) {
    switcherLink_->pLoadRelayMap(dmNexus_.get(), info);
}

void TfrmCVMainForm::pHandleSwitcherData(const QString& text) {
    switcherLink_->pHandleSwitcherData(session_->SwitcherInfo(), text);
}

void TfrmCVMainForm::pAuditActionEvent(int switcherNo, int row, int actionID, int kind, const QString& data,
                                       const QString& name, bool failed) {
    switcherLink_->pAuditActionEvent(switcherNo, row, actionID, kind, data, name, failed);
}

// Takes over the posted record, logs its text whatever the kind, and hands only data messages on
// to the switcher link. An empty record or one of another type fails the cast and is ignored.
void TfrmCVMainForm::OnWM_CV_COMDATA(std::unique_ptr<platform::MessageRecord> record) {
    const auto* rec = dynamic_cast<const automation::TWM_COMThreadMsg*>(record.get());
    if (!rec)
        return;
    static const char* const words[] = {"Data", "OK", "Error", "Info"};
    // The kind indexes the word table below, so a value past the last entry has to be turned away
    // first.
    if (rec->MsgKind > automation::cmkInfo)
        return;
    // At most 255 characters are kept, and then the trailing line ends are cut: "A1\r\n" becomes
    // "A1". Line breaks inside the text stay.
    QString text = rec->Text.left(255);
    while (text.endsWith('\r') || text.endsWith('\n'))
        text.chop(1);
    const std::uint32_t thread = rec->ThreadID;
    const int kind = rec->MsgKind;
    // rec points into this record, so what is needed later was copied out above; rec must not be
    // used from here on.
    record.reset();
    logLine(QStringLiteral("Thread %1 COMM %2: %3").arg(thread).arg(QLatin1String(words[kind]), text));
    if (kind == automation::cmkData)
        pHandleSwitcherData(text);
}

// ---- the switcher status window and the relay map

void TfrmCVMainForm::pShowSwitcherStatus() {
    // The window works through the COM thread, so without one there is nothing to show.
    if (!switcherThread_)
        return;
    const TpvSwitcherInfo& info = session_->SwitcherInfo();
    // The window is created and placed once; later calls only ask for the status again and bring
    // it to the front.
    if (!switcherStatus_ && automationWindows().switcherStatus) {
        const int mainMonitor = ui::monitorIndexOf(frameGeometry());
        int monitor = ini_.ReadInt(kStatusDlg, QStringLiteral("MonitorNum"), mainMonitor);
        // The saved monitor may be gone: with two monitors, a stored 2 is out of range and the
        // main window's monitor is used.
        if (monitor < 0 || monitor >= ui::monitorList().size())
            monitor = mainMonitor;
        switcherStatus_ = automationWindows().switcherStatus(this, info.SwitcherType, switcherThread_.get(),
                                                             eventlog::appEventLog());
        if (switcherStatus_) {
            QWidget* w = switcherStatus_->widget();
            const QRect mainMon = ui::monitorRect(mainMonitor);
            const QRect mon = ui::monitorRect(monitor);
            // Top and Left are offsets from the monitor's corner, not desktop coordinates. With
            // nothing saved, a main window 100 below its monitor's top edge gives 105.
            const int top =
                ini_.ReadInt(kStatusDlg, QStringLiteral("Top"), geometry().top() - mainMon.top() + 5);
            // QRect::right() is the last column inside the rectangle, hence the + 1. A main window
            // at 100 with width 800 ends at 900; a status window 300 wide then starts at 600, so
            // their right edges line up.
            const int left = ini_.ReadInt(kStatusDlg, QStringLiteral("Left"),
                                          geometry().right() + 1 - mainMon.left() - w->width());
            w->move(left + mon.left(), top + mon.top());
            automation::TSwitcherCaps caps;
            automation::GetSwitcherCaps(info.SwitcherType, caps);
            // The window's grid is sized from what this switcher type can do, which is why a
            // change of type calls for a new window.
            switcherStatus_->pSetLayout(caps.AnalogInputs, caps.AnalogOutputs);
        }
    }
    // The status request goes out after the window exists, because rows reported without one are
    // dropped. A type with an empty status template sends nothing.
    automation::TSwitcherCmdTemplates templates;
    automation::GetSwitcherCmdTemplates(info.SwitcherType, templates);
    if (!templates.StatusTemplate.isEmpty())
        switcherThread_->SendText(
            QString(templates.StatusTemplate).replace(QStringLiteral("%s"), QStringLiteral("0")));
    if (switcherStatus_) {
        switcherStatus_->widget()->show();
        switcherStatus_->widget()->raise();
    }
    // Lets the status window appear first, then gives the focus back to the main window.
    QCoreApplication::processEvents();
    activateWindow();
}

// Unchecking only hides the window, so it keeps its place and contents for the next time.
void TfrmCVMainForm::MISwitcherClick() {
    if (MISwitcher_->isChecked())
        pShowSwitcherStatus();
    else if (switcherStatus_)
        switcherStatus_->widget()->hide();
}

void TfrmCVMainForm::MIAutomationClick() {
    // Asks the window itself, so the mark is right even when the window was hidden by other means
    // than this menu.
    MISwitcher_->setChecked(switcherStatus_ && switcherStatus_->widget()->isVisible());
    mnuDisplaySwitcherRelayMap_->setEnabled(!session_->SwitcherInfo().RelayList.isEmpty());
}

void TfrmCVMainForm::mnuDisplaySwitcherRelayMapClick() {
    const TpvSwitcherInfo& info = session_->SwitcherInfo();
    // The menu item is greyed only when the menu opens, so the empty list is tested again here.
    if (info.RelayList.isEmpty() || !automationWindows().relayMap)
        return;
    QStringList lines;
    for (const TRelayListItem& item : info.RelayList)
        lines << item.Text;
    automationWindows().relayMap(
        this, QStringLiteral("%1 %2").arg(info.SwitcherName, QStringLiteral("Relay Map")), lines);
}

// Saves the window's place and visibility and then destroys it, the counterpart of the placing in
// pShowSwitcherStatus. Everything is read before the reset, after which the widget is gone.
void TfrmCVMainForm::pCloseSwitcherStatus() {
    if (!switcherStatus_)
        return;
    QWidget* w = switcherStatus_->widget();
    const int monitor = ui::monitorIndexOf(w->frameGeometry());
    const QRect mon = ui::monitorRect(monitor);
    ini_.WriteInt(kStatusDlg, QStringLiteral("MonitorNum"), monitor);
    // Stored relative to the monitor: a window at x 2020 on a monitor that starts at 1920 gives
    // Left 100, and adding the monitor's corner on the next opening leads back to 2020.
    ini_.WriteInt(kStatusDlg, QStringLiteral("Top"), w->y() - mon.top());
    ini_.WriteInt(kStatusDlg, QStringLiteral("Left"), w->x() - mon.left());
    ini_.WriteBool(kStatusDlg, QStringLiteral("ShowAtStart"), w->isVisible());
    switcherStatus_.reset();
    QCoreApplication::processEvents();
}

// ---- a changed switcher

void TfrmCVMainForm::OnWM_CV_AUTOSETUP() {
    if (!dmNexus_ || !dmNexus_->DatabaseActive())
        return;
    TpvSwitcherInfo& info = session_->SwitcherInfo();
    info.SwitcherID = ini_.ReadInt(QStringLiteral("General"), QStringLiteral("AudioSwitcher"), 0);
    if (info.SwitcherID < 1) {
        MISwitcher_->setEnabled(false);
        logLine(QStringLiteral("No audio switcher assigned."));
        // The status window goes before the thread it points to, here and in the branch below.
        switcherStatus_.reset();
        session_->pResetSwitcherInfo();
        pStopSwitcherThread();
        return;
    }
    database::TDbTable& devices = dmNexus_->nxTblExtDevices;
    if (!devices.Active() || !devices.Locate("DeviceID", info.SwitcherID)) {
        MISwitcher_->setEnabled(false);
        logLine(QStringLiteral("Switcher ID %1 not found in database, relay info not updated.")
                    .arg(info.SwitcherID));
        switcherStatus_.reset();
        logLine(QStringLiteral("Shutting down COM thread, switcher not found."));
        pStopSwitcherThread();
        return;
    }
    const platform::TDateTime edited = devices.AsDateTime("RecEditDate");
    if (!(edited > info.LastUpdate)) {
        logLine(QStringLiteral("Switcher properties not updated, no change."));
        return;
    }
    logLine(QStringLiteral("Updating switcher information."));
    // Kept before the new record overwrites it, so the port comparison below still has the old
    // value.
    const int oldPort = info.ComPort;
    info.SwitcherName = devices.AsString("DeviceName");
    info.LastUpdate = edited;
    info.SwitcherType = switcherTypeOf(devices.AsInteger("DeviceType"));
    info.ComPort = devices.AsInteger("DevicePort");
    pLoadRelayMap(info);
    if (eventlog::LogDetailLevel() > 2)
        pOutputSessionProperties(QStringLiteral("OnWM_CV_AUTOSETUP"), rsSwitcher, 0);
    if (!switcherThread_ || info.ComPort != oldPort)
        pCreateSwitcherThread(info.SwitcherID, info.ComPort, 9600);
    // The menu item follows the new type as at start-up.
    MISwitcher_->setEnabled(statusWindowFor(info.SwitcherType));
    if (switcherStatus_ && switcherStatus_->switcherType() != info.SwitcherType) {
        // Read before the reset, since the new window should show only if the old one was showing.
        const bool visible = switcherStatus_->widget()->isVisible();
        switcherStatus_.reset();
        if (visible)
            pShowSwitcherStatus();
    }
}

} // namespace onair
