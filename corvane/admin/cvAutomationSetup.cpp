/*
 * Runs the automation setup window: a General tab and seven tabs whose grids show the database
 * module's tables. The constructor builds the menus and pages; the first show posts a start-up
 * message, and its handler opens the database if it is not yet active and binds the page in front,
 * while other pages are bound when they are opened. A bound grid reads through a chain of the
 * module's data source, an edit model, a sorting proxy and, while grouped, a group model on top.
 * State for a page lies in arrays indexed by its tab number, so tab order, page constants and the
 * page table must agree.
 */
#include "corvane/admin/cvAutomationSetup.h"

#include "common/database/DMNexus.h"
#include "common/eventlog/pvAppEventLog.h"
#include "common/eventlog/pvLogThread.h"
#include "common/settings/pvIniFile.h"
#include "common/ui/ALed.h"
#include "common/ui/aboutDX.h"
#include "common/ui/dxBusy.h"
#include "common/ui/genericSplash.h"
#include "common/ui/logView.h"
#include "common/ui/messageForm.h"
#include "common/ui/pvUtils.h"
#include "common/ui/waitCursor.h"
#include "corvane/admin/DlgAction.h"
#include "corvane/admin/dbEditModel.h"
#include "corvane/admin/gridGroupModel.h"
#include "corvane/admin/listCellEditor.h"
#include "corvane/admin/tasks/taskEditorKinds.h"
#include "corvane/admin/tasks/taskEditors.h"
#include "corvane/automation/pvTaskObject.h"
#include "platform/dialogservice.h"
#include "platform/files.h"
#include "platform/messages.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTime>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

namespace admin {

namespace {

// What differs from one grid page to the next, so that bindGrid, showGridRows and makeGridModel
// can work from a page number.
struct PageInfo {
    const char* caption;
    const char* loadText; // null: the page has no grid
    // When true, bindGrid puts the focus on the last sorted row instead of the first.
    bool focusLast;
    // The field that identifies a row. Its value is remembered for the focused row and searched
    // for after the rows are reset, so it must be unique within the table.
    const char* keyField;
    const char* sortField; // the grid's order
};

// Indexed by page number, which is also the tab index that currentChanged delivers. A new page
// needs its row here at the same position as its addTab call in buildPages and its case in
// dataSource and makeGridModel.
const PageInfo pageInfo[TfrmAutomationSetup::PageCount] = {
    {"General", nullptr, false, nullptr, nullptr},
    {"Work Stations", "WorkStations data load start: ", false, "WrkStnID", "WrkStnName"},
    {"External Resources", "External Resources data load start: ", false, "DeviceID", "DeviceName"},
    {"Actions", "Actions data load start: ", false, "ActionID", "ActionName"},
    {"Tasks", "Tasks data load start: ", false, "TaskID", "TaskName"},
    {"Scheduled Events", "Events data load start: ", false, "EventID", "EventTime"},
    {"Log Data", "Log Data load start: ", true, "ID", "ActTime"},
    {"Music Data", "Music data load start: ", false, "ID", "CartNo"},
};

// A time span of milliseconds as "hh:mm:ss.zzz".
QString elapsedText(qint64 ms) {
    // The remainder by one day keeps the value within int and within what QTime can hold, so a
    // span of 24 hours or more wraps round. For example, 3723004 ms gives "01:02:03.004".
    return QTime(0, 0).addMSecs(int(ms % 86400000)).toString(QStringLiteral("hh:mm:ss.zzz"));
}

// Used both to set the width of the splitter handle and to subtract it in maxDetailWidth, so the
// two stay in step.
constexpr int splitterHandle = 4;
// How long the program's splash window stays up once the setup window starts.
constexpr int splashLingerMs = 2000;

} // namespace

// A null nexus means the window runs on its own: it then takes its settings from the command line
// and its ini file and makes a database module that it owns. A module passed in belongs to the
// caller and must outlive the window, since the destructor still detaches the grids from it.
TfrmAutomationSetup::TfrmAutomationSetup(database::TDMNexus* nexus, QWidget* owner, const QStringList& args)
    : QDialog(owner), nexus_(nexus) {
    setObjectName(QStringLiteral("frmAutomationSetup"));
    setWindowTitle(QStringLiteral("Corvane Automation Configuration"));
    resize(600, 400);
    buildMenus();
    buildPages();
    connectPageCommands();
    buildActionPane();
    buildDevicePane();
    // Chosen while the database is not yet bound to any page; the General page has no data source,
    // so nothing is loaded by this.
    pages_->setCurrentIndex(pgGeneral);

    if (!nexus_) {
        for (const QString& arg : args)
            if (arg.toUpper() == QLatin1String("/DEBUG")) {
                // The switch raises the detail level to at least 3 but does not lower a higher
                // one.
                eventlog::SetDebugMode(true);
                if (eventlog::LogDetailLevel() < 3)
                    eventlog::SetLogDetailLevel(3);
            }
        // Must be set before the fReadSetupIniStr call below, which gives back an empty string
        // while there is no file name.
        iniFileName_ = platform::programFolder() + QStringLiteral("CorvaneAdmin.ini");
        bool ok = false;
        const int level =
            fReadSetupIniStr(QStringLiteral("General"), QStringLiteral("EventLogDetail"), QStringLiteral("0"))
                .trimmed()
                .toInt(&ok);
        // The ini entry can raise the level but not lower it, and text that is no number or a
        // value above 4 is ignored. With /DEBUG having set 3, an entry of "2" changes nothing, "4"
        // raises the level to 4, and "7" is passed over.
        if (ok && level > eventlog::LogDetailLevel() && level <= 4) {
            eventlog::SetLogDetailLevel(std::int8_t(level));
            if (level > 2)
                eventlog::SetDebugMode(true);
        }
        setWindowTitle(QStringLiteral("Corvane Administration"));
        ownNexus_ = std::make_unique<database::TDMNexus>(this);
        nexus_ = ownNexus_.get();
        if (!nexus_)
            platform::ShowWarning(QStringLiteral("Unable to create database module"), this);
    }
    // The task editors reach the database through this shared record rather than through the
    // window, so it must hold the module in use, be it the caller's or our own.
    admintasks::taskEditShared().Module = nexus_;
    admintasks::pRegisterTaskEditors();
}

TfrmAutomationSetup::~TfrmAutomationSetup() {
    // The grids let go of the module's sources before a module of our own goes.
    for (QTreeView* g : grids_)
        if (g)
            g->setModel(nullptr);
    // Cleared only while it still holds this window's module; another window may have put its own
    // there since, and that one must stay.
    if (admintasks::taskEditShared().Module == nexus_)
        admintasks::taskEditShared().Module = nullptr;
}

void TfrmAutomationSetup::buildMenus() {
    menuBar_ = new QMenuBar(this);
    QMenu* file = menuBar_->addMenu(QStringLiteral("&File"));
    exit_ = file->addAction(QStringLiteral("E&xit"));
    connect(exit_, &QAction::triggered, this, &QDialog::close);
    QMenu* edit = menuBar_->addMenu(QStringLiteral("&Edit"));
    serverList_ = edit->addAction(QStringLiteral("Database Server List Maintenance"));
    edit->addSeparator();
    connect_ = edit->addAction(QStringLiteral("Connect to a Different Server"));
    // The two database commands call functions that the owner assigns. They are tested when the
    // command is chosen, so they can be set after construction, and an unset one makes the command
    // do nothing.
    connect(serverList_, &QAction::triggered, this, [this] {
        if (pMaintainServerList)
            pMaintainServerList();
    });
    connect(connect_, &QAction::triggered, this, [this] {
        if (pConnectToServer)
            pConnectToServer();
    });
    QMenu* help = menuBar_->addMenu(QStringLiteral("&Help"));
    viewLog_ = help->addAction(QStringLiteral("View Event Log"));
    help->addSeparator();
    about_ = help->addAction(QStringLiteral("&About"));
    connect(viewLog_, &QAction::triggered, this, &TfrmAutomationSetup::ViewEventLog);
    connect(about_, &QAction::triggered, this, &TfrmAutomationSetup::pShowAbout);
}

// Builds one grid page and records its grid, detail panel and button column in the arrays under
// the page number. The grid has no model yet; bindGrid supplies it once the database is active.
QWidget* TfrmAutomationSetup::makeGridPage(int page, const QStringList& buttons, bool withDetail) {
    auto* w = new QWidget;
    auto* layout = new QHBoxLayout(w);
    auto* g = new QTreeView;
    g->setObjectName(QStringLiteral("grid%1").arg(page));
    g->setRootIsDecorated(false);
    g->setUniformRowHeights(true);
    // Editing starts switched off; bindGrid turns it on for the pages whose rows are edited in
    // place.
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grids_[std::size_t(page)] = g;
    if (withDetail) {
        auto* splitter = new QSplitter(Qt::Horizontal);
        splitter->setHandleWidth(splitterHandle);
        splitter->addWidget(g);
        auto* detail = new QWidget;
        detail->setObjectName(QStringLiteral("detail%1").arg(page));
        // The layout attaches itself to the panel given as its parent, so the result need not be
        // kept; the panel is filled later through its layout.
        new QVBoxLayout(detail);
        splitter->addWidget(detail);
        detail_[std::size_t(page)] = detail;
        // Dragging the handle could make the panel wider than the page allows, so each move sets
        // the limit afresh.
        connect(splitter, &QSplitter::splitterMoved, this, &TfrmAutomationSetup::fitDetailPanels);
        layout->addWidget(splitter, 1);
    } else {
        layout->addWidget(g, 1);
    }
    if (!buttons.isEmpty()) {
        auto* panel = new QWidget;
        auto* col = new QVBoxLayout(panel);
        for (const QString& caption : buttons) {
            auto* b = new QPushButton(caption);
            col->addWidget(b);
        }
        col->addStretch(1);
        // Stays unset for a page without buttons, which maxDetailWidth counts as a width of zero.
        buttonPanels_[std::size_t(page)] = panel;
        layout->addWidget(panel);
    }
    return w;
}

// Creates the tabs in page-number order, then the status bar, and lays both out under the menu
// bar. buildMenus must have run before, because the layout takes menuBar_.
void TfrmAutomationSetup::buildPages() {
    pages_ = new QTabWidget;
    pages_->addTab(new QWidget, QString::fromLatin1(pageInfo[pgGeneral].caption));
    const QStringList none;
    pages_->addTab(makeGridPage(pgWorkStations, none, false), QString::fromLatin1(pageInfo[1].caption));
    pages_->addTab(makeGridPage(pgExtResources,
                                {QStringLiteral("&Add Resource"), QStringLiteral("&Delete Resource"),
                                 QStringLiteral("&Resouce Usage")},
                                true),
                   QString::fromLatin1(pageInfo[2].caption));
    pages_->addTab(makeGridPage(pgActions,
                                {QStringLiteral("&Add Action"), QStringLiteral("&Delete Action"),
                                 QStringLiteral("&Validate Action")},
                                true),
                   QString::fromLatin1(pageInfo[3].caption));
    pages_->addTab(makeGridPage(pgTasks,
                                {QStringLiteral("&Add Task"), QStringLiteral("&Delete Task"),
                                 QStringLiteral("&Task Usage")},
                                false),
                   QString::fromLatin1(pageInfo[4].caption));
    pages_->addTab(
        makeGridPage(pgEvents, {QStringLiteral("&Add Event"), QStringLiteral("&Delete Event")}, false),
        QString::fromLatin1(pageInfo[5].caption));
    pages_->addTab(makeGridPage(pgLogData, {QStringLiteral("&View Details")}, false),
                   QString::fromLatin1(pageInfo[6].caption));
    pages_->addTab(makeGridPage(pgMusicData, none, false), QString::fromLatin1(pageInfo[7].caption));
    // Connected after the tabs are added, because QTabWidget already emits currentChanged when the
    // first tab goes in, at a time when the other grids and the status bar do not exist.
    connect(pages_, &QTabWidget::currentChanged, this, &TfrmAutomationSetup::pageChanged);

    statusBar_ = new QStatusBar;
    statusBar_->setSizeGripEnabled(false);
    indicator_ = new ui::TALed;
    indicator_->setTrueColor(Qt::green);
    indicator_->setFalseColor(Qt::red);
    statusText_ = new QLabel;
    statusBar_->addWidget(indicator_);
    statusBar_->addWidget(statusText_, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setMenuBar(menuBar_);
    layout->addWidget(pages_, 1);
    layout->addWidget(statusBar_);
}

QWidget* TfrmAutomationSetup::page(int index) const {
    return pages_->widget(index);
}

// Finds a button by its exact caption, with the ampersand, anywhere in the window, and gives the
// first match or null. Changing a caption in buildPages therefore means changing each place that
// looks it up, such as the rules in pUpdateButtonStates.
QPushButton* TfrmAutomationSetup::button(const QString& caption) const {
    for (QPushButton* b : findChildren<QPushButton*>())
        if (b->text() == caption)
            return b;
    return nullptr;
}

// Null for a page number out of range and for a page that was built without a detail panel.
QWidget* TfrmAutomationSetup::detailPanel(int page) const {
    return (page >= 0 && page < PageCount) ? detail_[std::size_t(page)] : nullptr;
}

bool TfrmAutomationSetup::gridBound(int page) const {
    return page >= 0 && page < PageCount && bound_[std::size_t(page)];
}

// Gives null without a module, for the General page and for a number that is no page. bindGrid
// relies on this to leave such pages alone.
database::TDbDataSource* TfrmAutomationSetup::dataSource(int page) const {
    if (!nexus_)
        return nullptr;
    switch (page) {
    case pgWorkStations:
        return &nexus_->DSWrkStns;
    case pgExtResources:
        return &nexus_->DSExtDevices;
    case pgActions:
        return &nexus_->DSActions;
    case pgTasks:
        return &nexus_->DSTasks;
    case pgEvents:
        return &nexus_->DSEvents;
    case pgLogData:
        return &nexus_->DSLogData;
    case pgMusicData:
        return &nexus_->DSMusicData;
    default:
        return nullptr;
    }
}

// A level above 2 also switches debug mode on; going back to a lower level leaves debug mode as it
// is.
void TfrmAutomationSetup::pSetLogDetail(int level) {
    if (level == eventlog::LogDetailLevel())
        return;
    eventlog::SetLogDetailLevel(std::int8_t(level));
    if (level > 2)
        eventlog::SetDebugMode(true);
}

// The value is shared by the task editors, so a change made here holds for all users of that
// record. An equal value returns early and writes no log line.
void TfrmAutomationSetup::pSetAvailableTasks(std::uint32_t kinds) {
    std::uint32_t& available = admintasks::taskEditShared().AvailableTasks;
    if (kinds == available)
        return;
    available = kinds;
    pLogSetupMsg(QStringLiteral("Available Tasks updated."), eventlog::llDebug);
}

void TfrmAutomationSetup::pApplyLookAndFeel() {
    // Qt has no skins: the page tabs and the status bar take the application's style as it is.
    pages_->setStyle(nullptr);
    statusBar_->setStyle(nullptr);
}

// Zero and numbers out of range are ignored, so the current tab stays. Called before the database
// is open, it only selects the tab; the start-up step then binds that page.
void TfrmAutomationSetup::SetStartPage(int page) {
    if (page > 0 && page < PageCount)
        pages_->setCurrentIndex(page);
}

QString TfrmAutomationSetup::fReadSetupIniStr(const QString& section, const QString& key,
                                              const QString& def) {
    // Without a file name the result is an empty string and not def, so a caller that depends on
    // its default must cope with empty text too.
    if (iniFileName_.isEmpty()) {
        pLogSetupMsg(QStringLiteral("No ini filename, read ini entry aborted."), eventlog::llNormal);
        return QString();
    }
    settings::TpvIniFile ini(iniFileName_);
    return ini.ReadString(section, key, def);
}

void TfrmAutomationSetup::pWriteSetupIniStr(const QString& section, const QString& key,
                                            const QString& value) {
    if (iniFileName_.isEmpty()) {
        pLogSetupMsg(QStringLiteral("No ini filename, read ini entry aborted."), eventlog::llNormal);
        return;
    }
    settings::TpvIniFile ini(iniFileName_);
    ini.WriteString(section, key, value);
}

void TfrmAutomationSetup::pLogSetupMsg(const QString& source, const QString& text, int level) {
    // Messages are dropped without a log writer, or when their level is above the current detail:
    // at detail 2, a message of level 3 is not written.
    if (!logWriter_ || eventlog::LogDetailLevel() < level)
        return;
    logWriter_->PushLine(eventlog::logEventText(source, text));
}

void TfrmAutomationSetup::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (shownOnce_)
        return;
    // A dialog gets a show event each time it is shown again, and the start-up step must run once.
    // The flag is set before posting so that a further show cannot post a second message.
    shownOnce_ = true;
    pLogSetupMsg(QStringLiteral("Starting."), eventlog::llNormal);
    // Posted rather than called, so that the show event is finished and control is back in the
    // event loop before the splash wait and the slow database start.
    platform::postMessage(this, platform::msg::WM_CV_STARTUP);
}

// The event type is tested before the cast, because other custom events may arrive here that are
// not a PostedMessage. Messages other than the start-up one go on to QDialog.
void TfrmAutomationSetup::customEvent(QEvent* event) {
    if (event->type() == platform::PostedMessage::eventType() &&
        static_cast<platform::PostedMessage*>(event)->msg() == platform::msg::WM_CV_STARTUP) {
        WMSetupStartUp();
        return;
    }
    QDialog::customEvent(event);
}

void TfrmAutomationSetup::setStatus(bool connected, const QString& text) {
    indicator_->setValue(connected);
    statusText_->setText(text);
}

// The start-up step, run once after the first show: it takes down the splash window, hands out the
// log writer, opens the database if it is not active, then binds the page in front. Without a
// module it stops after the logging part.
void TfrmAutomationSetup::WMSetupStartUp() {
    // Lets the new window paint itself before the waiting starts.
    QCoreApplication::processEvents();
    std::unique_ptr<ui::TfrmGenericSplash> splash;
    if (TakeSplash)
        TakeSplash(splash);
    if (splash) {
        // A local event loop keeps the window painted and responsive for the two seconds, which a
        // plain sleep would not.
        QEventLoop wait;
        QTimer::singleShot(splashLingerMs, &wait, &QEventLoop::quit);
        wait.exec();
        splash->hide();
        splash.reset();
        QCoreApplication::processEvents();
    }
    if (logWriter_) {
        logWriter_->ThreadMessages = eventlog::LogDetailLevel() > 2;
        // A writer the module already has is kept. This comes before the database start, so that
        // the module has its writer by the time fActivateDatabase runs.
        if (nexus_ && !nexus_->LogThread)
            nexus_->LogThread = logWriter_;
    }
    if (!nexus_)
        return;
    nexus_->DBIniFileName = iniFileName_;
    // Evaluated at each call and not here, so after an activation it names the server in use at
    // that moment.
    auto connectedText = [this] {
        return nexus_->LocalEngineActive()
                   ? QStringLiteral("Connected to local database: ") + nexus_->LocalServerName()
                   : QStringLiteral("Connected to remote database: ") + nexus_->TransportServerName();
    };
    if (nexus_->DatabaseActive()) {
        setStatus(true, connectedText());
        pLogSetupMsg(statusText_->text(), eventlog::llNormal);
    } else {
        ui::TfrmdxBusy busy(this);
        busy.SetMessage(QStringLiteral("Database"), QStringLiteral("... Starting Database ..."));
        busy.show();
        // The database start below blocks this thread, so pending events are handled now to get
        // the busy window drawn.
        QCoreApplication::processEvents();
        pLogSetupMsg(QStringLiteral("Starting database."), eventlog::llHigh);
        nexus_->pSetupNexusDBLogging(true, false);
        const QString server =
            fReadSetupIniStr(QStringLiteral("Database"), QStringLiteral("DefRemoteServer"), QString());
        QString message;
        const bool ok = nexus_->fActivateDatabase(server, false, QString(), false, message);
        // Hidden before the outcome is handled, so that it does not stand beside the warning box.
        busy.hide();
        if (ok) {
            setStatus(true, connectedText());
            pLogSetupMsg(statusText_->text(), eventlog::llNormal);
        } else {
            // After a failure the window stays open with a red indicator. The bindGrid call
            // further down then returns at once, because the database is not active.
            indicator_->setValue(false);
            platform::ShowWarning(QStringLiteral("Unable to start database engine\r\nError: ") + message,
                                  this);
        }
    }
    if (pSetMusicGridOptions)
        pSetMusicGridOptions();
    // A page chosen before the connection is bound now.
    bindGrid(pages_->currentIndex());
    pUpdateButtonStates();
}

// Loads a page's grid the first time it is needed. Called on each page change, it returns quietly
// when the page has no grid, is bound already, or the database is not open. Models are built
// before the rows are shown, and the rows are shown before a row is focused, so that the handlers
// connected in showGridRows hear of that first focus.
void TfrmAutomationSetup::bindGrid(int page) {
    database::TDbDataSource* source = dataSource(page);
    // The source is tested first, so a number that is no page, such as -1 for no tab, is not used
    // as an index into bound_.
    if (!source || bound_[std::size_t(page)] || !nexus_->DatabaseActive())
        return;
    ui::WaitCursor busy;
    const QDateTime start = QDateTime::currentDateTime();
    QElapsedTimer clock;
    clock.start();
    QTreeView* g = grids_[std::size_t(page)];
    if (page == pgLogData) {
        // Stored logs are large: their blobs are read when a row is viewed, not for the grid.
        nexus_->nxTblLogData.SetBlobsOnDemand(true);
        nexus_->nxTblLogData.Refresh();
    }
    // The edit and sort models are made once and kept. pUnbindGrids only takes them off the view,
    // so a later binding uses them again.
    if (!editModels_[std::size_t(page)])
        editModels_[std::size_t(page)] = makeGridModel(page, source);
    TDbEditModel* view = editModels_[std::size_t(page)];
    if (!sortModels_[std::size_t(page)]) {
        // The grid's own order (by name or time), whatever the table's order is.
        auto* sorted = new QSortFilterProxyModel(this);
        sorted->setSourceModel(view);
        sorted->setSortCaseSensitivity(Qt::CaseInsensitive);
        // Compares the edit values instead of the displayed text, which for some columns is a name
        // looked up from a number.
        sorted->setSortRole(Qt::EditRole);
        if (pageInfo[page].sortField)
            sorted->sort(view->columnOf(QString::fromLatin1(pageInfo[page].sortField)));
        sortModels_[std::size_t(page)] = sorted;
    }
    showGridRows(page);
    // The delegates belong to the grid and survive an unbinding, so they are set once.
    if (page == pgExtResources && !g->itemDelegateForColumn(view->columnOf(QStringLiteral("DevicePort")))) {
        // The port by its name, the host work station by its name (Delete: none).
        g->setItemDelegateForColumn(view->columnOf(QStringLiteral("DevicePort")),
                                    new TListCellEditor(
                                        [] {
                                            QList<QPair<QString, QVariant>> ports;
                                            // Ports 0 to 8 make nine entries, each with its name
                                            // as the text shown and its number as the value
                                            // stored.
                                            for (int p = 0; p <= 8; ++p)
                                                ports << qMakePair(database::PortString(p), QVariant(p));
                                            return ports;
                                        },
                                        0, g));
        g->setItemDelegateForColumn(
            view->columnOf(QStringLiteral("HostWrkStn")),
            new TListCellEditor(
                [this] {
                    QList<QPair<QString, QVariant>> hosts;
                    database::TDbTable& ws = nexus_->nxTblWrkStns;
                    // Reads the work station table at each call, so a station added or renamed
                    // since the last call appears in the list.
                    for (int i = 0; i < ws.RecordCount(); ++i)
                        hosts << qMakePair(ws.RowValue(i, QStringLiteral("WrkStnName")).toString(),
                                           ws.RowValue(i, QStringLiteral("WrkStnID")));
                    // Sorted by name with regard to case, unlike the grid itself: "Zeta" comes
                    // before "alpha".
                    std::sort(hosts.begin(), hosts.end(),
                              [](const auto& a, const auto& b) { return a.first < b.first; });
                    return hosts;
                },
                0, g));
    }
    if (page == pgWorkStations || page == pgExtResources)
        g->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::SelectedClicked);
    bound_[std::size_t(page)] = true;
    const int keyColumn = source->columnOf(QString::fromLatin1(pageInfo[page].keyField));
    // Between the two signals the view can lose or change its current row. The flag keeps such
    // changes out of focusedKey_, which still names the row that was focused before the reset.
    connect(source, &QAbstractItemModel::modelAboutToBeReset, g,
            [this, page] { resetting_[std::size_t(page)] = true; });
    // Looks for the remembered key row by row in the sorted model, because the reset may have
    // moved the row. With no remembered key, or when the row is gone, nothing is focused here. An
    // unbound page clears its flag and stops, as its view has no rows to focus.
    connect(source, &QAbstractItemModel::modelReset, g, [this, page, g, keyColumn] {
        resetting_[std::size_t(page)] = false;
        if (!bound_[std::size_t(page)])
            return;
        const QVariant key = focusedKey_[std::size_t(page)];
        QSortFilterProxyModel* m = sortModels_[std::size_t(page)];
        for (int row = 0; !key.isNull() && row < m->rowCount(); ++row)
            if (m->data(m->index(row, keyColumn), Qt::EditRole) == key) {
                g->setCurrentIndex(gridIndex(page, m->index(row, 0)));
                return;
            }
    });
    QSortFilterProxyModel* sorted = sortModels_[std::size_t(page)];
    const int rows = sorted->rowCount();
    // The log page starts at its last row and the others at their first: with 40 rows that is row
    // 39 or row 0. An empty grid gets no focus.
    if (rows > 0)
        g->setCurrentIndex(gridIndex(page, sorted->index(pageInfo[page].focusLast ? rows - 1 : 0, 0)));
    // Writes the page's load text, the start time and the time taken, for example "Tasks data load
    // start: 10:15:02.120 ET: 00:00:00.085".
    pLogSetupMsg(QString::fromLatin1(pageInfo[page].loadText) +
                     start.toString(QStringLiteral("hh:mm:ss.zzz")) + QStringLiteral(" ET: ") +
                     elapsedText(clock.elapsed()),
                 eventlog::llDebug);
}

// Puts either the sorted rows or the group model on the view, then connects the handlers for a
// change of the focused row. These belong to the view's selection model, which changes along with
// the model, so each switch has to pass through here.
void TfrmAutomationSetup::showGridRows(int page) {
    QTreeView* g = grids_[std::size_t(page)];
    TDbEditModel* view = editModels_[std::size_t(page)];
    TGridGroupModel* groups = groupModels_[std::size_t(page)];
    // Ungrouping keeps the group model but sets its column to -1, so its mere existence does not
    // mean that the grid is grouped.
    const bool grouped = groups && groups->GroupColumn() >= 0;
    // A new model comes with a new selection model: the old one (and its handlers) goes.
    QItemSelectionModel* oldSelection = g->selectionModel();
    g->setModel(grouped ? static_cast<QAbstractItemModel*>(groups) : sortModels_[std::size_t(page)]);
    // Setting the model a view already has leaves its selection model in place, and that one must
    // not be deleted.
    if (oldSelection && oldSelection != g->selectionModel())
        oldSelection->deleteLater();
    g->setRootIsDecorated(grouped);
    ShowColumns(g, *view);
    const int keyColumn = view->columnOf(QString::fromLatin1(pageInfo[page].keyField));
    // The focused row's key, kept over a reset of the rows (a post, a refresh) so that the same
    // row is focused again afterwards.
    connect(g->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this, page, keyColumn](const QModelIndex& current) {
                // The index may come from the group model, so it is turned into the record's own
                // index first. When no record lies behind it, the remembered key stays as it was.
                const QModelIndex record = gridRecord(page, current);
                if (record.isValid() && !resetting_[std::size_t(page)])
                    focusedKey_[std::size_t(page)] =
                        record.model()->index(record.row(), keyColumn).data(Qt::EditRole);
            });
    if (page == pgLogData)
        connect(g->selectionModel(), &QItemSelectionModel::currentChanged, this,
                &TfrmAutomationSetup::updateViewDetails);
    if (page == pgActions)
        connect(g->selectionModel(), &QItemSelectionModel::currentChanged, this,
                &TfrmAutomationSetup::showFocusedAction);
    if (page == pgExtResources)
        connect(g->selectionModel(), &QItemSelectionModel::currentChanged, this,
                &TfrmAutomationSetup::showFocusedDevice);
    if (grouped)
        ShowGroupRows(g, groups);
}

// Groups one of the four pages named here by a field, or ungroups it when the field is empty, and
// keeps the same record focused. It does nothing until the page is bound.
void TfrmAutomationSetup::GroupGrid(int page, const QString& field) {
    if (page != pgActions && page != pgTasks && page != pgEvents && page != pgLogData)
        return;
    TDbEditModel* view = editModels_[std::size_t(page)];
    if (!bound_[std::size_t(page)] || !view)
        return;
    QTreeView* g = grids_[std::size_t(page)];
    const QModelIndex record = gridRecord(page, g->currentIndex());
    // The index belongs to the sorted model, which stays unchanged underneath while the group
    // model is rebuilt. An index into the group model could not be carried over in this way.
    const QPersistentModelIndex focused(record);
    if (!groupModels_[std::size_t(page)])
        groupModels_[std::size_t(page)] = new TGridGroupModel(sortModels_[std::size_t(page)], this);
    groupModels_[std::size_t(page)]->SetGroupColumn(field.isEmpty() ? -1 : view->columnOf(field));
    showGridRows(page);
    // gridIndex turns the record into an index of whichever model the view shows now, which may
    // differ from the one before.
    if (focused.isValid())
        g->setCurrentIndex(gridIndex(page, focused));
    updateViewDetails();
}

// Turns a row of the view into its row in the sorted model. Without grouping the two are the same
// index; with it the group model translates. Code that reads a record should come through here and
// not use the view's index directly.
QModelIndex TfrmAutomationSetup::gridRecord(int page, const QModelIndex& at) const {
    if (!at.isValid())
        return {};
    TGridGroupModel* groups = groupModels_[std::size_t(page)];
    if (groups && at.model() == groups)
        return groups->mapToSource(at);
    return at;
}

// The reverse of gridRecord. It asks which model the view shows and not whether a group model
// exists, since that model is kept after ungrouping and its indexes would then be foreign to the
// view.
QModelIndex TfrmAutomationSetup::gridIndex(int page, const QModelIndex& record) const {
    TGridGroupModel* groups = groupModels_[std::size_t(page)];
    if (groups && grids_[std::size_t(page)]->model() == groups)
        return groups->mapFromSource(record);
    return record;
}

bool TfrmAutomationSetup::focusedGroupRow(int page) const {
    return TGridGroupModel::IsGroupRow(grids_[std::size_t(page)]->currentIndex());
}

// Builds the edit model for a page: its key field, the page's own field list, the columns with
// their headings in display order, and the conversions from stored values to text.
TDbEditModel* TfrmAutomationSetup::makeGridModel(int page, database::TDbDataSource* source) {
    using Columns = QList<QPair<QString, QString>>;
    auto* m = new TDbEditModel(
        source, QString::fromLatin1(pageInfo[page].keyField),
        page == pgWorkStations   ? QStringList{QStringLiteral("WrkStnName")}
        : page == pgExtResources ? QStringList{QStringLiteral("DeviceName"), QStringLiteral("DevicePort"),
                                               QStringLiteral("HostWrkStn")}
        : page == pgMusicData    ? QStringList{QStringLiteral("CartNo"), QStringLiteral("Title"),
                                            QStringLiteral("Artist"), QStringLiteral("Misc")}
                                 : QStringList{},
        this);
    // A failed post is both logged and shown, so the user learns that the change was not stored.
    m->OnPostError = [this](const QString& text) {
        pLogSetupMsg(QStringLiteral("Error: ") + text, eventlog::llNormal);
        platform::ShowWarning(QStringLiteral("Error: ") + text, this);
    };
    const auto s = [](const char* text) { return QString::fromLatin1(text); };
    switch (page) {
    case pgWorkStations:
        m->SetColumns(Columns{{s("WrkStnName"), s("WrkStn Name")},
                              {s("WrkStnID"), s("WrkStn ID")},
                              {s("RecEditDate"), s("Edit Date")},
                              {s("RecEditBy"), s("Edited By")},
                              {s("RecCreateDate"), s("Create Date")}});
        break;
    case pgExtResources:
        m->SetColumns(Columns{{s("DeviceID"), s("ID")},
                              {s("DeviceName"), s("Device Name")},
                              {s("DevicePort"), s("Port")},
                              {s("HostWrkStn"), s("Host WrkStn")},
                              {s("RecEditDate"), s("Last Edited")},
                              {s("RecEditBy"), s("Edited By")}});
        // The port is stored as a number and shown by name; the sorting and the list editor still
        // work with the number.
        m->SetDisplay(s("DevicePort"),
                      [](const QVariant& v) { return QVariant(database::PortString(v.toInt())); });
        // The host is stored as a work station ID. The name is looked up when it is asked for,
        // through the module held at that time.
        m->SetDisplay(s("HostWrkStn"), [this](const QVariant& v) {
            return nexus_->nxTblWrkStns.Lookup(QStringLiteral("WrkStnID"), v, QStringLiteral("WrkStnName"));
        });
        break;
    case pgActions:
        m->SetColumns(Columns{{s("ActionID"), s("ID")},
                              {s("ActionName"), s("Action Name")},
                              {s("RecEditDate"), s("Last Edited")},
                              {s("RecEditBy"), s("Edited By")}});
        break;
    case pgTasks:
        m->SetColumns(Columns{{s("TaskID"), s("ID")},
                              {s("TaskName"), s("Task Name")},
                              {s("TaskType"), s("Task Type")},
                              {s("TaskInfo"), s("Task Info")},
                              {s("RecEditDate"), s("Last Edited")},
                              {s("RecEditBy"), s("Edited By")}});
        m->SetDisplay(s("TaskType"), TaskKindText);
        break;
    case pgEvents:
        m->SetColumns(Columns{{s("EventID"), s("ID")},
                              {s("EventTime"), s("Event Time")},
                              {s("EventDescription"), s("Description")},
                              {s("EventEnabled"), s("Enabled")},
                              {s("EventBegDate"), s("Begin Date")},
                              {s("EventEndDate"), s("End Date")},
                              {s("EventActionID"), s("Action ID")},
                              {s("EventActionDesc"), s("Action Desc")},
                              {s("RecCreateDate"), s("Create Date")},
                              {s("RecEditDate"), s("Edit Date")},
                              {s("RecEditBy"), s("Edited By")}});
        break;
    case pgLogData:
        m->SetColumns(Columns{{s("ID"), s("ID")},
                              {s("ActTime"), s("Activity Time")},
                              {s("DataTypeText"), s("Data Type")},
                              {s("LogDate"), s("Log Date")},
                              {s("RecEditDate"), s("Edit Date")},
                              {s("RecEditBy"), s("Edited By")},
                              {s("RecCreateDate"), s("Create Date")}});
        break;
    case pgMusicData:
        m->SetColumns(Columns{{s("CartNo"), s("CartNo")},
                              {s("Title"), s("Title")},
                              {s("Artist"), s("Artist")},
                              {s("Misc"), s("Misc")},
                              {s("RecCreateDate"), s("Create Date")},
                              {s("RecEditDate"), s("Edit Date")},
                              {s("RecEditBy"), s("Edited By")}});
        break;
    default:
        for (const QString& field : source->DataSet()->FieldNames())
            m->SetColumns(m->Columns() + Columns{{field, field}});
        break;
    }
    return m;
}

void TfrmAutomationSetup::pageChanged(int index) {
    bindGrid(index);
    pUpdateButtonStates();
}

// Takes the models off all grids and marks the pages unbound, then binds the current page again.
// The others follow when they are next opened. A page bound anew starts at its first row, or its
// last for the log, and not at the row focused before.
void TfrmAutomationSetup::pUnbindGrids() {
    for (int p = 0; p < PageCount; ++p) {
        if (QTreeView* g = grids_[std::size_t(p)])
            g->setModel(nullptr);
        bound_[std::size_t(p)] = false;
    }
    bindGrid(pages_->currentIndex());
    pUpdateButtonStates();
}

// Enables the commands that need an existing row. The Add buttons are left out, as they must work
// on an empty table.
void TfrmAutomationSetup::pUpdateButtonStates() {
    auto hasRows = [this](int page) {
        database::TDbDataSource* s = dataSource(page);
        // A page that has not been bound yet counts as having no rows, so its buttons stay
        // disabled until it is opened, even if its table holds records.
        return bound_[std::size_t(page)] && s && s->DataSet()->Active() && !s->DataSet()->IsEmpty();
    };
    const struct {
        const char* caption;
        int page;
    } rules[] = {
        {"&Delete Resource", pgExtResources},
        {"&Resouce Usage", pgExtResources},
        {"&Delete Task", pgTasks},
        {"&Task Usage", pgTasks},
        {"&Delete Action", pgActions},
        {"&Validate Action", pgActions},
        {"&Delete Event", pgEvents},
    };
    for (const auto& r : rules)
        if (QPushButton* b = button(QString::fromLatin1(r.caption)))
            b->setEnabled(hasRows(r.page));
    updateViewDetails();
}

// Gives -1 when the page has no data source.
int TfrmAutomationSetup::gridColumn(int page, const QString& field) const {
    database::TDbDataSource* source = dataSource(page);
    return source ? source->columnOf(field) : -1;
}

// The widest a detail panel may become. For a tab widget 600 pixels wide with a button column of
// 100, this is 600 - 100 - 4 - 50 = 446. In a very narrow window the result is negative, which the
// caller must handle.
int TfrmAutomationSetup::maxDetailWidth(int page) const {
    const QWidget* panel = buttonPanels_[std::size_t(page)];
    return pages_->width() - (panel ? panel->width() : 0) - splitterHandle - 50;
}

void TfrmAutomationSetup::fitDetailPanels() {
    // The two pages that buildPages gives a detail panel; another page with one has to be added
    // here.
    for (int p : {int(pgExtResources), int(pgActions)}) {
        QWidget* d = detail_[std::size_t(p)];
        if (!d)
            continue;
        // Held at zero because a maximum width cannot be negative: 120 pixels with a column of 100
        // would give -34. Only the maximum is set, so a panel that is already narrower keeps its
        // width.
        const int limit = std::max(0, maxDetailWidth(p));
        d->setMaximumWidth(limit);
    }
}

void TfrmAutomationSetup::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    fitDetailPanels();
}

// Accepting, rejecting and closing a visible dialog all end in done, so the closing line is logged
// here once for each of these ways.
void TfrmAutomationSetup::done(int result) {
    pLogSetupMsg(QStringLiteral("CorvaneAdmin"), QStringLiteral("Closing."), eventlog::llNormal);
    QDialog::done(result);
}

void TfrmAutomationSetup::pShowAbout() {
    ui::TfrmAboutDX about(this);
    // The numbers start at zero, so the About box has defined values to show even if the version
    // call leaves them untouched.
    int major = 0, minor = 0, release = 0, build = 0;
    QString error;
    ui::pvGetFileVersion(major, minor, release, build, QString(), error);
    about.SetInfo(
        QStringLiteral("CorvaneAdmin"),
        QStringLiteral("%1.%2.%3 [Build: %1.%2.%3.%4]").arg(major).arg(minor).arg(release).arg(build),
        QString());
    if (nexus_) {
        QStringList lines{QStringLiteral("--- Database ---"), nexus_->DatabaseActive()
                                                                  ? QStringLiteral("Database Active: Yes")
                                                                  : QStringLiteral("Database Active: No")};
        lines << (nexus_->LocalEngineActive()
                      ? QStringLiteral("Using local database: ") + nexus_->LocalServerName()
                      : QStringLiteral("Using remote database: ") + nexus_->TransportServerName());
        about.AddInfoSection(QStringLiteral("CorvaneAdmin Application Info"), lines);
    }
    ui::CenterOverForm(this, &about);
    about.exec();
}

void TfrmAutomationSetup::ViewEventLog() {
    pViewLog(platform::programFolder() + QStringLiteral("CorvaneAdmin_EventLog.Txt"));
}

// Shows a log file modally with the search options of the last viewing, and stores the options
// again once the window closes. Without an ini file name the options are all off and are not
// stored, but the file is still shown.
void TfrmAutomationSetup::pViewLog(const QString& fileName) {
    const QString section = QStringLiteral("FileViewDlg");
    // A missing entry counts as False. Case does not matter, so "true" is accepted, but any other
    // text, such as "1", means off.
    auto flag = [&](const char* key) {
        return fReadSetupIniStr(section, QString::fromLatin1(key), QStringLiteral("False")).toUpper() ==
               QLatin1String("TRUE");
    };
    const bool global = flag("GlobalSearch");
    const bool backwards = flag("SearchBackwards");
    const bool caseSensitive = flag("CaseSensitive");
    const bool showSearch = flag("ShowSearch");
    const QString searchText = fReadSetupIniStr(section, QStringLiteral("SearchStr"), QString());

    ui::TfrmLogView view(this);
    view.SetSearchOptions(global, backwards, searchText, caseSensitive);
    view.ShowSearch(showSearch);
    view.setWindowTitle(QStringLiteral("View Event Log: ") + fileName);
    bool loaded = false;
    {
        // The inner block ends the wait cursor before the warning or the modal window appears.
        ui::WaitCursor busy;
        loaded = view.LoadFile(fileName, true);
    }
    if (!loaded) {
        platform::ShowWarning(QStringLiteral("Unable to load file ") + fileName, this);
        pLogSetupMsg(QStringLiteral("pViewLog"), QStringLiteral("Unable to load file ") + fileName,
                     eventlog::llNormal);
        // Leaves before the options are written, so a file that cannot be loaded does not change
        // the stored ones.
        return;
    }
    ui::CenterOverForm(this, &view);
    view.viewer()->setFocus();
    view.exec();
    auto text = [](bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); };
    // The window is a local object and still exists after exec returns, so its controls can be
    // read here. The options are stored however the window was closed, in the "True" and "False"
    // form that flag reads back.
    pWriteSetupIniStr(section, QStringLiteral("ShowSearch"), text(view.enableSearchBox()->isChecked()));
    pWriteSetupIniStr(section, QStringLiteral("GlobalSearch"), text(view.globalBox()->isChecked()));
    pWriteSetupIniStr(section, QStringLiteral("SearchBackwards"), text(view.backwardBox()->isChecked()));
    pWriteSetupIniStr(section, QStringLiteral("CaseSensitive"), text(view.caseBox()->isChecked()));
    pWriteSetupIniStr(section, QStringLiteral("SearchStr"), view.searchField()->text());
}

} // namespace admin
