#pragma once
// TfrmPrefs_v2: the preferences window. Its General, Audio Properties and User Interface pages
// are property grids over the keys of "Corvane.ini"; the Stations and Cart Categories pages edit
// the program-wide lists in place. "Appl&y" and the close question check the values, write them
// back, and mirror the engine's share into "Durnell.ini" beside the program, which the engine
// re-reads when it changes. The caller reads Tag after the window closes: 1 when a save happened.

#include "corvane/admin/cvConfigPassword.h"
#include "corvane/admin/prefStations.h"

#include <QDialog>
#include <QStringList>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QStatusBar;
class QTabWidget;
class QToolButton;
class QTreeWidgetItem;

namespace database {
class TDMNexus;
}

namespace settings {
class TGeneralDataSet;
class TpvMemIniFile;
} // namespace settings

namespace ui {
class TColorPicker;
}

namespace admin {

class TLookupList;
class TPrefCategoriesPage;
class TPrefStationsPage;
class TPropertyGrid;
class TRadioGroup;
struct TLogDisplayColors;

class TfrmPrefs_v2 : public QDialog {
    Q_OBJECT
public:
    enum TPage {
        pgGeneral = 0,
        pgStations = 1,
        pgAudioProperties = 2,
        pgCartCategories = 3,
        pgUserInterface = 4
    };

    // nexus: the database module, or null where there is none.
    explicit TfrmPrefs_v2(database::TDMNexus* nexus, QWidget* owner = nullptr);
    ~TfrmPrefs_v2() override;

    // The station this program runs (set before showing).
    void setRunningStationGUID(const QString& guid) { stations_.runningGUID = guid; }
    // Opens the automation setup window on a page (2 External Resources, 3 Actions); the rows'
    // "New" buttons call it and read the tables again afterwards.
    std::function<void(int page)> EnterAutomationSetup;
    // The server names the server list's "Get List" offers (where a database module exists).
    std::function<bool(QStringList&)> GetServerList;

    int Tag = 0;
    bool isModified() const { return modified_; }
    bool isLoading() const { return loading_; }

    void pLoadPrefs();
    bool pValidatePrefs();
    // True when everything was written.
    bool pSavePrefs();
    void apply();
    void help();
    // The help topic of the active page.
    int helpTopic() const;
    // The close question; true when the window may close.
    bool FormCloseQuery();

    // The row buttons.
    void newSwitcher();
    void removeSwitcher();
    void newAction(TLookupList* row);
    void removeAction(TLookupList* row);
    void selectComPort();
    void selectRemoteServer();
    void maintainServerList();
    void browseFolder(QLineEdit* row);
    void browseInventoryFile();
    void editDisplayedNodes();
    void importLogColors();
    void exportLogColors();

    // The window's parts.
    QTabWidget* PageControl;
    TPropertyGrid* GeneralGrid;
    TPropertyGrid* AudioGrid;
    TPropertyGrid* UIGrid;
    TPrefStationsPage* StationsPage;
    TPrefCategoriesPage* CategoriesPage;
    QToolButton* ApplyButton;
    QToolButton* HelpButton;
    QToolButton* CloseButton;
    QStatusBar* StatusBar;

    // General.
    TRadioGroup* DefaultMode;
    QCheckBox *LoadLogAtStartup, *PlayLogOnStart, *AutoSegueAutoEnable;
    TLookupList *StartupAction, *EmergencyAction, *AudioSwitcher;
    QToolButton *StartupActionNew, *StartupActionRemove, *EmergencyActionNew, *EmergencyActionRemove;
    QToolButton *SwitcherNew, *SwitcherRemove;
    QCheckBox* ExtControlEnabled;
    QSpinBox* ComPort;
    QToolButton* SelectComPortButton;
    QComboBox* BaudRate;
    QCheckBox* UseRemoteServer;
    QLineEdit* RemoteServerName;
    QToolButton *SelectServerButton, *MaintainListButton;
    QComboBox* DataCompression;
    QCheckBox* AllowRemoteConnections;
    QLineEdit* RemoteIdentity;
    QSpinBox* AppLogMaxDays;
    TRadioGroup* EventLogDetail;

    // Audio Properties.
    QCheckBox* EnforceCartDates;
    QLineEdit *AudioPath, *BackupAudioPath;
    QToolButton *AudioPathButton, *BackupAudioPathButton;
    QCheckBox* GenLocalInv;
    QLineEdit* LocalInvNodes; // shows the node numbers plus one
    QToolButton* LocalInvNodesButton;
    QLineEdit* CopyInvFileTo;
    QToolButton* CopyInvFileToButton;
    QSpinBox* FileScanInterval;
    QCheckBox* LazyScan;
    QSpinBox* LazyScanInterval;
    QComboBox* OutputDevice[3];
    QComboBox* DefaultDeck;
    QCheckBox *RemoteStartEnabled, *SuppressRemoteStart;
    QSpinBox *RSInterval, *RSDebounce;
    QLineEdit* IPAddress;
    QSpinBox *ListenPort, *XfrPort;
    QLineEdit* TcpUserName;
    QCheckBox* IPEventLogging;

    // User Interface.
    QCheckBox *EnableDoubleClick, *CopyLogDescToTitle;
    QComboBox* LogFontName;
    QSpinBox* LogFontSize;
    QCheckBox* LogFontBold;
    QLabel *ProbCartSample, *DirectiveSample, *LogNoteSample, *ProgTitleSample;
    ui::TColorPicker *ProbCartBG, *ProbCartFG, *DirectiveBG, *DirectiveFG, *LogNoteBG, *LogNoteFG,
        *ProgTitleBG, *ProgTitleFG;
    QCheckBox* ProbCartBold;
    QCheckBox* SecEnb;

    // The values of the node-list rows and the station node names they offer.
    QString localInvNodes() const { return localInvNodes_; }
    QString invCopyNodes() const { return invCopyNodes_; }
    const TStationsPage& stationsState() const { return stations_; }

protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

private:
    void buildGeneral();
    void buildAudio();
    void buildUserInterface();
    void fillDatabaseRows();
    void markModified();
    void showPage(int page);
    void updateSamples();
    TLogDisplayColors logColors() const;
    void setLogColors(const TLogDisplayColors& colors);
    void setSecurityChecked(bool checked);
    void writeRows(settings::TpvMemIniFile& ini);

    database::TDMNexus* nexus_;
    QString iniFileName_;
    settings::TGeneralDataSet* stationList_;
    settings::TGeneralDataSet* categoryList_;
    TStationsPage stations_;
    QStringList nodeNames_;
    QString localInvNodes_;
    QString invCopyNodes_;
    TConfigSecurity security_;
    int categoryCountAtLoad_ = 0;
    bool loading_ = true;
    bool modified_ = false;
    bool closing_ = false;
};

} // namespace admin
