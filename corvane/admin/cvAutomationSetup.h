#pragma once
// TfrmAutomationSetup: the administrator's modal window over the automation data of the
// database: work stations, external devices, actions, tasks, scheduled events, stored log data
// and music data, one page each. Inside the main program it works on the program's database
// module, settings file and event-log writer; made without a module (the administration
// program) it creates its own module, reads "CorvaneAdmin.ini" and connects once it is shown.
//
// Each page's grid is bound to its data source on the page's first visit; a reconnection
// unbinds them all and binds the current one again.

#include <QDialog>
#include <QList>
#include <QModelIndex>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class QAction;

class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;
class QSortFilterProxyModel;
class QStatusBar;
class QTabWidget;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;

namespace database {
class TDMNexus;
class TDbDataSource;
class TDbTable;
} // namespace database
namespace eventlog {
class TpvLogThread;
}
namespace automation {
class TpvEvent;
struct TDeviceMap;
struct TSwitcherCaps;
} // namespace automation
namespace ui {
class TALed;
class TfrmGenericSplash;
} // namespace ui

namespace admin {

// A log splice as the comparison window shows it: the log before and after the splice.
struct TSpliceComparison {
    QString caption;         // "Log Splice Comparison - " + the activity time
    QString originalCaption; // "   mm/dd/yyyy - Original Log"
    QString newCaption;      // "   mm/dd/yyyy - New Log"
    QString originalText;
    QString newText;
};
// Shows the comparison modally over the owner: the text comparison window unless replaced.
std::function<void(QWidget* owner, const TSpliceComparison& splice)>& showSpliceComparison();

// A device's map built afresh from its model's capabilities: a group per kind of port with ports
// above 0, one numbered row per port, action IDs 0. False when the map could not be built.
bool fBuildDeviceMap(automation::TDeviceMap& map, const automation::TSwitcherCaps& caps);

class TfrmAutomationSetup : public QDialog {
    Q_OBJECT
public:
    enum Page {
        pgGeneral = 0,
        pgWorkStations = 1,
        pgExtResources = 2,
        pgActions = 3,
        pgTasks = 4,
        pgEvents = 5,
        pgLogData = 6,
        pgMusicData = 7,
    };
    static constexpr int PageCount = 8;

    // With a module: the window works on it (inside the main program). Without one: the window
    // makes and owns its own, taking the switches of args (the program's arguments).
    explicit TfrmAutomationSetup(database::TDMNexus* nexus, QWidget* owner = nullptr,
                                 const QStringList& args = {});
    ~TfrmAutomationSetup() override;

    // The setters, in the order the main program calls them.
    void SetLogWriter(eventlog::TpvLogThread* writer) { logWriter_ = writer; }
    void SetIniFileName(const QString& fileName) { iniFileName_ = fileName; }
    void pSetLogDetail(int level);
    void pSetAvailableTasks(std::uint32_t kinds);
    void pApplyLookAndFeel();
    void SetStartPage(int page);

    eventlog::TpvLogThread* LogWriter() const { return logWriter_; }
    const QString& IniFileName() const { return iniFileName_; }
    database::TDMNexus* Nexus() const { return nexus_; }
    bool AdministrationMode() const { return bool(ownNexus_); }

    QString fReadSetupIniStr(const QString& section, const QString& key, const QString& def);
    void pWriteSetupIniStr(const QString& section, const QString& key, const QString& value);
    // "[" + source padded to 10 + "] " + text on the writer when the detail level reaches level.
    void pLogSetupMsg(const QString& source, const QString& text, int level);
    void pLogSetupMsg(const QString& text, int level) { pLogSetupMsg(objectName(), text, level); }

    // The start-up: the writer's debug output, the module's settings file, the connection.
    void WMSetupStartUp();
    void pUpdateButtonStates();
    // Unbinds every page's grid, then binds the current page's again.
    void pUnbindGrids();
    void pShowAbout();
    void pViewLog(const QString& fileName);
    void ViewEventLog();

    // The External Resources page.
    void AddResource();
    void DeleteResource();
    void ResourceUsage();
    void showFocusedDevice();
    // The map pane's commands on a relay-input row (null: the row the menu was opened on).
    void AssignRelayAction(QTreeWidgetItem* row = nullptr);
    void ClearRelayAction(QTreeWidgetItem* row = nullptr);
    void ResetSwitcherMapping();
    void EditLockOuts();
    void PrintResourceInfo();
    // The printed lines of the focused device's map.
    QStringList resourceInfoLines() const;
    // The menu's items brought up to date for a row (null: none) of the map pane.
    void updateDeviceMenu(QTreeWidgetItem* row);
    QTreeWidget* deviceMapPane() const { return deviceMap_; }
    QMenu* deviceMapMenu() const { return deviceMenu_; }
    QAction* deviceMenuItem(int index) const;

    // The Work Stations page: a new row and the deletion of the focused one (no question).
    void AddWorkStation();
    void DeleteWorkStation();

    // The Actions page.
    void AddAction();
    void pEditSelectedAction();
    void DeleteAction();
    // The focused action's lines checked; the top text is the action's name or empty.
    void ValidateAction(bool withName);
    void PrintActionTaskList();
    void showFocusedAction();
    class TActionTaskList* actionTaskList() const {
        return actionList_;
    }
    QMenu* actionListMenu() const { return actionMenu_; }

    // The Tasks page: add, edit (the focused row), delete and usage.
    void AddTask();
    void EditTask(const QModelIndex& index);
    void DeleteTask();
    void TaskUsage();
    // The Scheduled Events page.
    void AddEvent();
    void EditEvent(const QModelIndex& index);
    void DeleteEvent();
    // The Log Data page: opens the focused row's stored log.
    void pViewLogData();
    void updateViewDetails();

    // Moves the program's splash window, while it still exists, into the given pointer; the
    // start-up leaves it up for two more seconds, then hides and frees it.
    std::function<void(std::unique_ptr<ui::TfrmGenericSplash>& into)> TakeSplash;

    // The Edit menu's commands and the Music Data page's options (the preferences fill them).
    std::function<void()> pMaintainServerList;
    std::function<void()> pConnectToServer;
    std::function<void()> pSetMusicGridOptions;

    // Controls, for the pages and the tests.
    QTabWidget* pageControl() const { return pages_; }
    QTreeView* grid(int page) const { return grids_[std::size_t(page)]; }
    bool gridBound(int page) const;
    // Groups the rows of a page's grid (Actions, Tasks, Events, Log Data) by a field's shown
    // text; an empty field shows them ungrouped again.
    void GroupGrid(int page, const QString& field);
    // True when the grid's focused row is a group row rather than a record.
    bool focusedGroupRow(int page) const;
    // The grid column of a field of the page's table.
    int gridColumn(int page, const QString& field) const;
    QWidget* page(int index) const;
    QPushButton* button(const QString& caption) const;
    QMenuBar* menuBar() const { return menuBar_; }
    QAction* exitAction() const { return exit_; }
    QAction* serverListAction() const { return serverList_; }
    QAction* connectAction() const { return connect_; }
    QAction* viewLogAction() const { return viewLog_; }
    QAction* aboutAction() const { return about_; }
    ui::TALed* statusIndicator() const { return indicator_; }
    QLabel* statusText() const { return statusText_; }
    QStatusBar* statusBar() const { return statusBar_; }
    QWidget* detailPanel(int page) const;
    // The widest the right-hand panel of a page may be.
    int maxDetailWidth(int page) const;

protected:
    void showEvent(QShowEvent* event) override;
    void customEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void done(int result) override;

private:
    void buildMenus();
    void buildPages();
    QWidget* makeGridPage(int page, const QStringList& buttons, bool withDetail);
    database::TDbDataSource* dataSource(int page) const;
    void pageChanged(int index);
    void bindGrid(int page);
    void setStatus(bool connected, const QString& text);
    void fitDetailPanels();
    void connectPageCommands();
    // Sets the grid's rows (grouped or not), its shown columns and its focus handlers.
    void showGridRows(int page);
    // A grid row's index in the page's sorted rows (invalid for a group row), and back.
    QModelIndex gridRecord(int page, const QModelIndex& at) const;
    QModelIndex gridIndex(int page, const QModelIndex& record) const;
    class TDbEditModel* makeGridModel(int page, database::TDbDataSource* source);
    void buildActionPane();
    void buildDevicePane();
    // Stores the pane's map in the focused device's Data; the first visible row is kept.
    bool saveDeviceMap();
    int focusedDeviceType() const;
    // Places the page's table on the grid's focused row (or the given one); false when there is none.
    bool locateRow(int page, const QString& idField, const QModelIndex& index = QModelIndex());
    bool logDetails() const;
    // A refused post: cancelled, logged and shown with the database's text.
    bool postOrWarn(database::TDbTable& table, const QString& what);
    bool storeEvent(const QString& name, const automation::TpvEvent& event, bool insert);

    database::TDMNexus* nexus_ = nullptr;
    std::unique_ptr<database::TDMNexus> ownNexus_;
    eventlog::TpvLogThread* logWriter_ = nullptr;
    QString iniFileName_;
    bool shownOnce_ = false;

    QMenuBar* menuBar_ = nullptr;
    QAction* exit_ = nullptr;
    QAction* serverList_ = nullptr;
    QAction* connect_ = nullptr;
    QAction* viewLog_ = nullptr;
    QAction* about_ = nullptr;
    QTabWidget* pages_ = nullptr;
    std::array<QTreeView*, PageCount> grids_{};
    std::array<bool, PageCount> bound_{};
    // The in-place editing views of the Work Stations and External Resources grids.
    std::array<class TDbEditModel*, PageCount> editModels_{};
    // The key of each grid's focused row, to focus it again after its table changed.
    std::array<QVariant, PageCount> focusedKey_{};
    std::array<bool, PageCount> resetting_{};
    std::array<QSortFilterProxyModel*, PageCount> sortModels_{};
    std::array<class TGridGroupModel*, PageCount> groupModels_{};
    std::array<QWidget*, PageCount> detail_{};
    std::array<QWidget*, PageCount> buttonPanels_{};
    class TActionTaskList* actionList_ = nullptr;
    QTreeWidget* deviceMap_ = nullptr;
    QMenu* deviceMenu_ = nullptr;
    QList<QAction*> deviceItems_;
    QTreeWidgetItem* menuRow_ = nullptr;
    bool loadingMap_ = false;
    QMenu* actionMenu_ = nullptr;
    QAction* validateList_ = nullptr;
    QAction* printList_ = nullptr;
    QStatusBar* statusBar_ = nullptr;
    ui::TALed* indicator_ = nullptr;
    QLabel* statusText_ = nullptr;
};

} // namespace admin
