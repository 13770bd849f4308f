/*
 * Builds the preferences window, fills its rows from the settings and writes them back. The
 * constructor creates the pages, fills the pick lists from the database and then loads the values;
 * the first showEvent() clears loading_, and from then on changes reach markModified(), which
 * enables Apply. apply() and FormCloseQuery() share one path: pValidatePrefs() first, then
 * pSavePrefs(), which writes the lists, the rows, the engine's mirror and the password state. The
 * station and category lists are the program-wide ones, while node names and node selections are
 * held in members until the save.
 */
#include "corvane/admin/cvPrefs_v2.h"

#include "common/database/DMNexus.h"
#include "common/eventlog/pvAppEventLog.h"
#include "common/settings/cartCategories.h"
#include "common/settings/generalDataSet.h"
#include "common/settings/pvIniFile.h"
#include "common/settings/settingsFiles.h"
#include "common/settings/stations.h"
#include "common/ui/colorPicker.h"
#include "common/ui/messageForm.h"
#include "common/ui/waitCursor.h"
#include "corvane/admin/cvDM_Graphics.h"
#include "corvane/admin/cvPrefsSave.h"
#include "corvane/admin/nodeListEditor.h"
#include "corvane/admin/prefCategoriesPage.h"
#include "corvane/admin/prefListFiles.h"
#include "corvane/admin/prefStationsPage.h"
#include "corvane/admin/prefValidate.h"
#include "corvane/admin/propertyGrid.h"
#include "corvane/admin/pvNexusSrvrListMaint.h"
#include "platform/dialogservice.h"
#include "platform/files.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValidator>

#include <algorithm>

namespace admin {

namespace {

const QString kGeneral = QStringLiteral("General");
const QString kParams = QStringLiteral("Params");
const QString kDatabase = QStringLiteral("Database");
const QString kExternal = QStringLiteral("ExternalControl");
const QString kRemoteStart = QStringLiteral("RemoteStart");
const QString kTCPIP = QStringLiteral("TCPIP");
const QString kLogSource = QStringLiteral("Corvane 2");

// Kept as text because the list shows text: pLoadPrefs() turns the stored number into a string to
// select it, and writeRows() turns the selected string back into a number.
const QStringList kBaudRates = {"57600", "38400", "19200", "9600", "4800", "2400", "1200"};

// The setup window's pages the "New" buttons open.
constexpr int kSetupExternalResources = 2;
constexpr int kSetupActions = 3;

// The position in the list is the level itself, 0 to 10. pLoadPrefs() and writeRows() store the
// index as ClientDataCompression, so the texts must stay in level order without gaps.
QStringList compressionTexts() {
    QStringList out;
    for (int level = 0; level <= 10; ++level)
        out << database::compressionLevelText(level);
    return out;
}

// The font names the log display can use: the scalable and the fixed-pitch families.
QStringList logFontNames() {
    QStringList out;
    for (const QString& family : QFontDatabase::families())
        if (QFontDatabase::isScalable(family) || QFontDatabase::isFixedPitch(family))
            out << family;
    return out;
}

// Shows the text in a fixed list, adding it when the list does not hold it (a device that is
// not present now, a rate typed into the file), so that an untouched row keeps its value.
void selectListText(QComboBox* list, const QString& text) {
    // No selection stands for an empty value: currentText() is then empty too, and the save writes
    // the key back empty instead of choosing the first entry.
    if (text.isEmpty()) {
        list->setCurrentIndex(-1);
        return;
    }
    // MatchFixedString ignores case, so a name stored in other capitals selects the list's own
    // entry, and the list's spelling is what gets saved.
    int at = list->findText(text, Qt::MatchFixedString);
    // A stored rate of 115200, for example, is not among the seven of kBaudRates (indexes 0 to 6);
    // it is appended as index 7 and selected.
    if (at < 0) {
        list->addItem(text);
        at = list->count() - 1;
    }
    list->setCurrentIndex(at);
}

// For rows that store an index. A value outside the list falls back to the first entry: 12 in the
// list of eleven compression levels selects level 0.
void setListIndex(QComboBox* list, int index) {
    list->setCurrentIndex(index >= 0 && index < list->count() ? index : 0);
}

// The colour row's text as a colour (the defaults where the text is not one).
QColor colorOf(const ui::TColorPicker* picker) {
    QColor c;
    settings::colorFromText(picker->colorText(), c);
    return c;
}

void paintSample(QLabel* sample, const QString& family, const QColor& bg, const QColor& fg, bool bold) {
    QFont f(family);
    f.setBold(bold);
    sample->setFont(f);
    QPalette p = sample->palette();
    p.setColor(QPalette::Window, bg);
    p.setColor(QPalette::WindowText, fg);
    sample->setPalette(p);
    // The grid's cells paint over a palette of their own; the style sheet holds in any style.
    sample->setStyleSheet(
        QStringLiteral("QLabel { background-color: %1; color: %2; }").arg(bg.name(), fg.name()));
}

// Host names and dotted IPv4 addresses (each part 0 to 255).
class TAddressValidator : public QValidator {
public:
    using QValidator::QValidator;
    // Judges the text while it is typed. Invalid makes the line edit refuse the keystroke, so
    // every beginning of a good address has to come back as Intermediate. Text of digits and dots
    // is held to the IPv4 rules; anything else is judged as a host name.
    State validate(QString& input, int&) const override {
        if (input.isEmpty())
            return Intermediate;
        static const QRegularExpression digitsAndDots(QStringLiteral("^[0-9.]+$"));
        if (digitsAndDots.match(input).hasMatch()) {
            const QStringList parts = input.split(QLatin1Char('.'));
            // Fewer than four parts may still grow into an address, so "192.168" is Intermediate;
            // "1.2.3.4.5" has five and is refused.
            if (parts.size() > 4)
                return Invalid;
            bool complete = parts.size() == 4;
            for (const QString& part : parts) {
                // An empty part is an address still being typed, as in "192.168.", which splits
                // into "192", "168" and "".
                if (part.isEmpty()) {
                    complete = false;
                    continue;
                }
                // The length is tested first because toInt() gives 0 for a number too large for an
                // int, which would then pass as a part of 0.
                if (part.size() > 3 || part.toInt() > 255)
                    return Invalid;
            }
            return complete ? Acceptable : Intermediate;
        }
        static const QRegularExpression host(QStringLiteral("^[A-Za-z0-9-]+(\\.[A-Za-z0-9-]+)*(\\.)?$"));
        if (!host.match(input).hasMatch())
            return Invalid;
        // A dot at the end means that another label may follow, so "studio." is Intermediate and
        // "studio.local" is Acceptable. Two dots in a row do not match the pattern at all.
        return input.endsWith(QLatin1Char('.')) ? Intermediate : Acceptable;
    }
};

// The hint is set twice on purpose: the tool tip shows at the pointer, while the status tip
// arrives as a QStatusTipEvent that event() puts into the status bar.
QToolButton* barButton(QWidget* parent, const QString& text, const QString& hint, TcvImage image) {
    auto* b = new QToolButton(parent);
    b->setText(text);
    b->setToolTip(hint);
    b->setStatusTip(hint);
    b->setIcon(Tdm_cvGaphics::instance().icon(image, 24));
    b->setIconSize(QSize(24, 24));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setMinimumSize(72, 56);
    return b;
}

// A row's "New" button, with the module's picture.
QToolButton* newButton(TPropertyEditor* row) {
    QToolButton* b = row->addButton(QStringLiteral("New"));
    b->setIcon(Tdm_cvGaphics::instance().icon(ciNew));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return b;
}

} // namespace

TfrmPrefs_v2::TfrmPrefs_v2(database::TDMNexus* nexus, QWidget* owner)
    : QDialog(owner), nexus_(nexus), iniFileName_(settings::fGetIniFileName()) {
    setWindowTitle(QStringLiteral("Corvane Preferences"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setModal(true);
    // Starting values that hold until pLoadPrefs() replaces the default station; runningGUID is
    // not read from the settings there.
    stations_.defaultGUID = QLatin1String(kZeroGUID);
    stations_.runningGUID = QLatin1String(kZeroGUID);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* body = new QHBoxLayout;
    outer->addLayout(body, 1);
    PageControl = new QTabWidget(this);
    body->addWidget(PageControl, 1);
    auto* bar = new QVBoxLayout;
    body->addLayout(bar);
    ApplyButton = barButton(this, QStringLiteral("Appl&y"), QStringLiteral("Apply Changes"), ciSaveAs);
    HelpButton = barButton(this, QStringLiteral("&Help"), QStringLiteral("Preferences Help"), ciOpen);
    CloseButton = barButton(this, QStringLiteral("C&lose"), QStringLiteral("Close Preferences"), ciRecent);
    bar->addWidget(ApplyButton);
    bar->addWidget(HelpButton);
    bar->addWidget(CloseButton);
    bar->addStretch(1);
    StatusBar = new QStatusBar(this);
    outer->addWidget(StatusBar);
    connect(ApplyButton, &QToolButton::clicked, this, [this] { apply(); });
    connect(HelpButton, &QToolButton::clicked, this, [this] { help(); });
    connect(CloseButton, &QToolButton::clicked, this, [this] { close(); });

    // The lists: the program-wide ones, made and read when they do not exist yet.
    stationList_ = settings::StationsDataSet();
    // Reading happens only together with making the list. A list that already exists is used as
    // the program holds it, so opening this window does not replace its contents with those of the
    // file.
    if (!stationList_) {
        stationList_ = &settings::createStationsDataSet();
        settings::pLoadStationsInfo(iniFileName_, QStringLiteral("Stations"));
    }
    categoryList_ = settings::CategoriesDataSet();
    if (!categoryList_) {
        categoryList_ = &settings::createCategoriesDataSet();
        settings::pLoadCategoryInfo(iniFileName_, QStringLiteral("Cart Masks"), false);
    }

    // The pages get no parent here; addTab() below hands them to the tab widget, which then owns
    // and deletes them.
    GeneralGrid = new TPropertyGrid;
    AudioGrid = new TPropertyGrid;
    UIGrid = new TPropertyGrid;
    StationsPage = new TPrefStationsPage(*stationList_, stations_);
    CategoriesPage = new TPrefCategoriesPage(*categoryList_, platform::programFolder());
    // The tab order has to agree with the pg constants, because showPage() and helpTopic() use
    // them as tab indexes. A tab inserted in the middle would send a failed check to the wrong
    // page and open the wrong help topic.
    PageControl->addTab(GeneralGrid, QStringLiteral("General"));
    PageControl->addTab(StationsPage, QStringLiteral("Stations"));
    PageControl->addTab(AudioGrid, QStringLiteral("Audio Properties"));
    PageControl->addTab(CategoriesPage, QStringLiteral("Cart Categories"));
    PageControl->addTab(UIGrid, QStringLiteral("User Interface"));
    PageControl->setCurrentIndex(pgGeneral);

    // The order of these calls matters. The rows must exist before anything fills them, and the
    // database rows must be filled before pLoadPrefs() selects a switcher or an action by its ID.
    buildGeneral();
    buildAudio();
    buildUserInterface();
    fillDatabaseRows();
    pLoadPrefs();
    // pSavePrefs() compares against this count to notice a category list that has grown or shrunk,
    // even when its data source does not report a change.
    categoryCountAtLoad_ = categoryList_->Count();

    // Connected after pLoadPrefs(), so filling the rows does not reach markModified(). The
    // loading_ test there covers what still changes up to the end of the first show.
    for (TPropertyGrid* g : {GeneralGrid, AudioGrid, UIGrid})
        connect(g, &TPropertyGrid::valueChanged, this, [this] { markModified(); });
    connect(StationsPage, &TPrefStationsPage::modified, this, [this] { markModified(); });
    connect(CategoriesPage, &TPrefCategoriesPage::modified, this, [this] { markModified(); });
    connect(UIGrid, &TPropertyGrid::valueChanged, this, [this] { updateSamples(); });
    // The colours were loaded before the connection above existed, so the samples need this one
    // direct call.
    updateSamples();

    // Whatever the building and loading did, the window starts unmodified, with Apply off.
    modified_ = false;
    ApplyButton->setEnabled(false);
    resize(720, 560);
}

TfrmPrefs_v2::~TfrmPrefs_v2() = default;

// ---- the pages

void TfrmPrefs_v2::buildGeneral() {
    // Each addRow() puts its row under the item given first. Rows that belong to another row, such
    // as the server name under "Use Remote Database", use the item which that call hands back
    // through its last argument.
    TPropertyGrid* g = GeneralGrid;
    QTreeWidgetItem* start = g->addCategory(QStringLiteral("Program Start Options"));
    DefaultMode = g->addRow(start, QStringLiteral("Mode at Startup"))
                      ->addRadio({"Emergency", "Live", "Automation", "Satellite"}, 2);
    LoadLogAtStartup = g->addRow(start, QStringLiteral("Load Today's Log at Startup"))
                           ->addCheck(QStringLiteral("All Modes"));
    PlayLogOnStart = g->addRow(start, QStringLiteral("Play Log on Startup"))->addCheck();
    AutoSegueAutoEnable = g->addRow(start, QStringLiteral("Auto-Enable [Auto-Seg]"))
                              ->addCheck(QStringLiteral("Automation Mode Only"));
    // Makes the startup and emergency rows alike. The three pointers are references to members, so
    // the lambda fills in the window's own fields.
    const auto actionRow = [&](const QString& caption, TLookupList*& list, QToolButton*& add,
                               QToolButton*& remove) {
        TPropertyEditor* e = g->addRow(start, caption);
        list = e->addLookup({QStringLiteral("Action Name"), QStringLiteral("Action ID")});
        add = newButton(e);
        remove = e->addButton(QStringLiteral("Remove"));
        // A plain copy of the pointer for the handlers: it is captured by value, whereas the
        // reference parameter ends with this call.
        TLookupList* row = list;
        connect(add, &QToolButton::clicked, this, [this, row] { newAction(row); });
        connect(remove, &QToolButton::clicked, this, [this, row] { removeAction(row); });
    };
    actionRow(QStringLiteral("Startup Action"), StartupAction, StartupActionNew, StartupActionRemove);
    actionRow(QStringLiteral("Emergency Action"), EmergencyAction, EmergencyActionNew, EmergencyActionRemove);

    QTreeWidgetItem* switcher = g->addCategory(QStringLiteral("Audio Switcher"));
    {
        TPropertyEditor* e = g->addRow(switcher, QStringLiteral("Select Switcher"));
        AudioSwitcher = e->addLookup(
            {QStringLiteral("Device Name"), QStringLiteral("Port"), QStringLiteral("Type")}, {2});
        SwitcherNew = newButton(e);
        SwitcherRemove = e->addButton(QStringLiteral("Remove"));
        connect(SwitcherNew, &QToolButton::clicked, this, [this] { newSwitcher(); });
        connect(SwitcherRemove, &QToolButton::clicked, this, [this] { removeSwitcher(); });
    }

    QTreeWidgetItem* ext = g->addCategory(QStringLiteral("External Control Port"));
    ExtControlEnabled = g->addRow(ext, QStringLiteral("Enable External Control Port"))->addCheck();
    {
        TPropertyEditor* e = g->addRow(ext, QStringLiteral("COM Port"));
        ComPort = e->addSpin(1, 8);
        SelectComPortButton = e->addButton(QStringLiteral("Select COM Port"));
        e->addStretch();
        connect(SelectComPortButton, &QToolButton::clicked, this, [this] { selectComPort(); });
    }
    BaudRate = g->addRow(ext, QStringLiteral("Baud Rate"))->addList(kBaudRates);

    QTreeWidgetItem* db = g->addCategory(QStringLiteral("Database Properties"));
    // Receives the tree item of the check box row, under which the server name and compression
    // rows are placed.
    QTreeWidgetItem* remote = nullptr;
    UseRemoteServer = g->addRow(db, QStringLiteral("Use Remote Database"), &remote)->addCheck(); // collapsed
    {
        TPropertyEditor* e = g->addRow(remote, QStringLiteral("Remote Server Name"));
        RemoteServerName = e->addText();
        SelectServerButton = e->addButton(QStringLiteral("Select"));
        MaintainListButton = e->addButton(QStringLiteral("Maintain List"));
        connect(SelectServerButton, &QToolButton::clicked, this, [this] { selectRemoteServer(); });
        connect(MaintainListButton, &QToolButton::clicked, this, [this] { maintainServerList(); });
    }
    // Filled in level order, so the selected index is the value that is stored.
    DataCompression = g->addRow(remote, QStringLiteral("Data Compression"))->addList(compressionTexts());
    QTreeWidgetItem* allow = nullptr;
    AllowRemoteConnections =
        g->addRow(db, QStringLiteral("Allow Remote Administration"), &allow)->addCheck(); // collapsed
    RemoteIdentity = g->addRow(allow, QStringLiteral("Remote Identity"))->addText();

    QTreeWidgetItem* log = g->addCategory(QStringLiteral("Event Logging"));
    AppLogMaxDays = g->addRow(log, QStringLiteral("Daily Event Log Count"))->addSpin(7, 62);
    EventLogDetail = g->addRow(log, QStringLiteral("Event Log Detail Level"))
                         ->addRadio({"Normal", "Medium", "High", "Debug", "Highest"}, 3);
}

void TfrmPrefs_v2::buildAudio() {
    TPropertyGrid* g = AudioGrid;
    QTreeWidgetItem* settingsCat = g->addCategory(QStringLiteral("Audio Settings"));
    EnforceCartDates = g->addRow(settingsCat, QStringLiteral("Enforce Cart Dates"))->addCheck();
    // Used for both audio paths: the row's edit and button go into the given members and the
    // button opens browseFolder() on that edit. item may be null when no row will be placed below,
    // as for the backup path.
    const auto folderRow = [&](QTreeWidgetItem* parent, const QString& caption, QLineEdit*& edit,
                               QToolButton*& button, QTreeWidgetItem** item) {
        TPropertyEditor* e = g->addRow(parent, caption, item);
        edit = e->addText();
        button = e->addButton(QStringLiteral("..."));
        QLineEdit* row = edit;
        connect(button, &QToolButton::clicked, this, [this, row] { browseFolder(row); });
    };
    QTreeWidgetItem* audioPath = nullptr;
    folderRow(settingsCat, QStringLiteral("Audio Path"), AudioPath, AudioPathButton, &audioPath);
    folderRow(audioPath, QStringLiteral("Backup Audio Path (Optional)"), BackupAudioPath,
              BackupAudioPathButton, nullptr);
    audioPath->setExpanded(true);

    QTreeWidgetItem* inv =
        g->addCategory(QStringLiteral("Inventory Generation (Overrides Station Inventory Settings)"));
    QTreeWidgetItem* gen = nullptr;
    GenLocalInv = g->addRow(inv, QStringLiteral("Generate and Use Local Inventory"), &gen)->addCheck();
    {
        TPropertyEditor* e = g->addRow(gen, QStringLiteral("Limit Displayed Inventory to ..."));
        LocalInvNodes = e->addText();
        // Read-only because the text is just a display form made by nodeSelectionDisplay(). The
        // real selection is localInvNodes_, changed through editDisplayedNodes() and written by
        // writeRows().
        LocalInvNodes->setReadOnly(true);
        LocalInvNodesButton = e->addButton(QStringLiteral("..."));
        connect(LocalInvNodesButton, &QToolButton::clicked, this, [this] { editDisplayedNodes(); });
    }
    gen->setExpanded(true);
    QTreeWidgetItem* copy = nullptr;
    {
        TPropertyEditor* e = g->addRow(inv, QStringLiteral("Copy Inventory File to ..."), &copy);
        CopyInvFileTo = e->addText();
        CopyInvFileToButton = e->addButton(QStringLiteral("..."));
        connect(CopyInvFileToButton, &QToolButton::clicked, this, [this] { browseInventoryFile(); });
    }
    QTreeWidgetItem* copyNodes = nullptr;
    g->addRow(copy, QStringLiteral("Limit Copied Inventory File to ..."), &copyNodes);
    // The row is hidden and has no editor, but its setting is not lost: pLoadPrefs() reads
    // InvCopyNodes into invCopyNodes_ and writeRows() writes it back.
    copyNodes->setHidden(true);

    QTreeWidgetItem* scan = g->addCategory(QStringLiteral("Audio Scan Options"), false);
    {
        TPropertyEditor* e = g->addRow(scan, QStringLiteral("Scan Interval"));
        FileScanInterval = e->addSpin(60, 86340, 30);
        e->addLabel(QStringLiteral("(Network)"), QStringLiteral("Applies to network drives only"));
        e->addStretch();
    }
    QTreeWidgetItem* lazy = nullptr;
    LazyScan = g->addRow(scan, QStringLiteral("\"Lazy Scanning\""), &lazy)->addCheck();
    LazyScanInterval = g->addRow(lazy, QStringLiteral("Lazy Scan Delay"))->addSpin(25, 500, 25);
    lazy->setExpanded(true);

    QTreeWidgetItem* out = g->addCategory(QStringLiteral("Audio Output Selection"));
    // All three outputs offer this one list of devices. A stored device that is not in it is added
    // by selectListText() during loading, to the list of its own output only.
    QStringList devices;
    settings::pGetWaveDeviceNames(devices, false);
    const QString outputCaptions[3] = {QStringLiteral("Audio Output for Log Playback"),
                                       QStringLiteral("Audio Output for Channel 2"),
                                       QStringLiteral("Audio Output for Channel 3")};
    for (int i = 0; i < 3; ++i)
        OutputDevice[i] = g->addRow(out, outputCaptions[i])->addList(devices);
    // The index is stored as Default_Deck, 0 to 2, so the three texts must keep this order.
    DefaultDeck = g->addRow(out, QStringLiteral("Default Hot Button Deck"))
                      ->addList({"Playback Deck 1 - Air", "Playback Deck 2 - Aux", "Playback Deck 3 - Aux"});

    QTreeWidgetItem* rs = g->addCategory(QStringLiteral("Remote Starts"));
    RemoteStartEnabled = g->addRow(rs, QStringLiteral("Enable Remote Starts"))->addCheck();
    SuppressRemoteStart = g->addRow(rs, QStringLiteral("Ignore if Deck Active"))->addCheck();
    {
        TPropertyEditor* e = g->addRow(rs, QStringLiteral("Sensitivity"));
        RSInterval = e->addSpin(50, 250, 50);
        e->addLabel(QStringLiteral("Debounce"));
        RSDebounce = e->addSpin(0, 1000, 50);
        e->addStretch();
    }

    QTreeWidgetItem* host = g->addCategory(QStringLiteral("Host Audio Engine Connection"));
    IPAddress = g->addRow(host, QStringLiteral("IP Address"))->addText(new TAddressValidator);
    {
        TPropertyEditor* e = g->addRow(host, QStringLiteral("Listen Port"));
        // Both ports have the same range, so the spin boxes alone cannot keep them apart; the pair
        // goes to fCheckAudioRows() before a save.
        ListenPort = e->addSpin(5000, 6999);
        e->addLabel(QStringLiteral("File Xfr Port"));
        XfrPort = e->addSpin(5000, 6999);
        e->addStretch();
    }
    TcpUserName = g->addRow(host, QStringLiteral("User Name"))->addText();
    IPEventLogging = g->addRow(host, QStringLiteral("Enable IP Event Logging"))->addCheck();
}

void TfrmPrefs_v2::buildUserInterface() {
    TPropertyGrid* g = UIGrid;
    QTreeWidgetItem* general = g->addCategory(QStringLiteral("General"));
    EnableDoubleClick = g->addRow(general, QStringLiteral("Enable Double-Click Log Open Dialog"))->addCheck();
    QTreeWidgetItem* display = g->addCategory(QStringLiteral("Log Display Properties"));
    CopyLogDescToTitle = g->addRow(display, QStringLiteral("Duplicate Log Desc to Song Title"))->addCheck();
    QTreeWidgetItem* font = g->addCategory(QStringLiteral("Log Font"));
    // An editable list lets a font name from the settings stand even when that font is not
    // installed here.
    LogFontName = g->addRow(font, QStringLiteral("Display Font"))->addEditableList(logFontNames());
    {
        TPropertyEditor* e = g->addRow(font, QStringLiteral("Font Size"));
        LogFontSize = e->addSpin(8, 20);
        e->addLabel(QStringLiteral("Bold Font"));
        LogFontBold = e->addCheck();
        e->addStretch();
    }
    // Builds one colour category: the sample first, then the background and text pickers, whose
    // pointers go into the given members. It returns the category item so that more rows can
    // follow, which the problem cart group uses for its "Bold" row.
    const auto colorGroup = [&](const QString& category, const QString& sample, const QString& bgCaption,
                                QLabel*& sampleLabel, ui::TColorPicker*& bg, ui::TColorPicker*& fg) {
        QTreeWidgetItem* cat = g->addCategory(category);
        sampleLabel = g->addRow(cat, QString())->addSample(sample);
        bg = g->addRow(cat, bgCaption)->addColor();
        fg = g->addRow(cat, QStringLiteral("Text"))->addColor();
        return cat;
    };
    QTreeWidgetItem* prob = colorGroup(QStringLiteral("Problem Cart Display Colors"),
                                       QStringLiteral("Problem Cart Sample Colors"), QStringLiteral("BkGrnd"),
                                       ProbCartSample, ProbCartBG, ProbCartFG);
    ProbCartBold = g->addRow(prob, QStringLiteral("Bold"))->addCheck();
    colorGroup(QStringLiteral("Directive Colors"), QStringLiteral("Directive Sample Colors"),
               QStringLiteral("Background"), DirectiveSample, DirectiveBG, DirectiveFG);
    colorGroup(QStringLiteral("Log Note Colors"), QStringLiteral("Log Note Sample Colors"),
               QStringLiteral("Background"), LogNoteSample, LogNoteBG, LogNoteFG);
    colorGroup(QStringLiteral("Program Title Colors"), QStringLiteral("Program Title Sample Colors"),
               QStringLiteral("Background"), ProgTitleSample, ProgTitleBG, ProgTitleFG);

    QTreeWidgetItem* sec = g->addCategory(QStringLiteral("Security Preferences"));
    QTreeWidgetItem* enable = nullptr;
    SecEnb = g->addRow(sec, QStringLiteral("Enable Configuration Security"), &enable)->addCheck();
    const QString secHint = QStringLiteral("If checked, users must enter a password to access Preferences");
    SecEnb->setToolTip(secHint);
    enable->setToolTip(0, secHint);
    QTreeWidgetItem* password = nullptr;
    g->addRow(enable, QStringLiteral("Password"), &password);
    password->setHidden(true);
    // The box has already changed when this runs. TConfigSecurity decides what the state really
    // is, since a cancelled password dialog can refuse it, and the box is then set to that answer.
    // Nothing is asked while loading_ is set.
    connect(SecEnb, &QCheckBox::toggled, this, [this](bool checked) {
        if (!loading_)
            setSecurityChecked(security_.setEnabled(checked, this));
    });

    // These two entries join the menu that the grid brings along, behind a separator, and exist on
    // the User Interface page alone.
    g->ContextMenu->addSeparator();
    g->ContextMenu->addAction(QStringLiteral("Import Log Display Colors"), this,
                              [this] { importLogColors(); });
    g->ContextMenu->addAction(QStringLiteral("Export Log Display Colors"), this,
                              [this] { exportLogColors(); });
}

void TfrmPrefs_v2::setSecurityChecked(bool checked) {
    // Without the blocker, setChecked() would emit toggled and the handler in buildUserInterface()
    // would call setEnabled() again, asking for a password a second time.
    const QSignalBlocker block(SecEnb);
    SecEnb->setChecked(checked);
}

// The pick lists over the module's tables, read again after the setup window changed them.
void TfrmPrefs_v2::fillDatabaseRows() {
    // Without an open database the lists stay as they are. pLoadPrefs() and writeRows() make the
    // same test, so the stored IDs are then neither shown nor overwritten.
    if (!nexus_ || !nexus_->DatabaseActive())
        return;
    // Replacing the rows is no edit by the user, so signals from the three lists are held back
    // until the function returns.
    const QSignalBlocker b1(StartupAction), b2(EmergencyAction), b3(AudioSwitcher);
    database::TDbTable& actions = nexus_->nxTblActions;
    if (actions.Active()) {
        // The rows are collected as name and ID pairs, so that sorting by name keeps each ID with
        // its action.
        QList<std::pair<QString, int>> sorted;
        for (int r = 0; r < actions.RecordCount(); ++r)
            sorted.append({actions.RowValue(r, QStringLiteral("ActionName")).toString(),
                           actions.RowValue(r, QStringLiteral("ActionID")).toInt()});
        std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
            return settings::compareTextAscii(a.first, b.first) < 0;
        });
        // rows and ids run in parallel: the ID at position i belongs to the row at position i, so
        // both are filled in the same loop.
        QList<QStringList> rows;
        QList<int> ids;
        for (const auto& [name, id] : sorted) {
            rows << QStringList{name, QString::number(id)};
            ids << id;
        }
        // The startup and emergency rows offer the same actions; each keeps its own choice.
        StartupAction->setRows(rows, ids);
        EmergencyAction->setRows(rows, ids);
    }
    database::TDbTable& devices = nexus_->nxTblExtDevices;
    // The devices keep the order of the table, unlike the actions above. The port is turned into
    // text for display, while pValidatePrefs() looks up the number again by DeviceID.
    if (devices.Active()) {
        QList<QStringList> rows;
        QList<int> ids;
        for (int r = 0; r < devices.RecordCount(); ++r) {
            rows << QStringList{
                devices.RowValue(r, QStringLiteral("DeviceName")).toString(),
                database::PortString(devices.RowValue(r, QStringLiteral("DevicePort")).toInt()),
                devices.RowValue(r, QStringLiteral("DeviceType")).toString()};
            ids << devices.RowValue(r, QStringLiteral("DeviceID")).toInt();
        }
        AudioSwitcher->setRows(rows, ids);
    }
}

// ---- loading

void TfrmPrefs_v2::pLoadPrefs() {
    // Reads the values in one pass. The third argument of each call is what a missing key gives,
    // so together they are the settings of a first start: 14 days of event logs, 9600 baud,
    // address 127.0.0.1. A key added here also needs its line in writeRows(), with the same
    // section and name, or a change to it would be lost.
    const settings::TpvMemIniFile ini(iniFileName_);
    const auto str = [&](const QString& s, const QString& k, const QString& d = QString()) {
        return ini.ReadString(s, k, d);
    };
    const auto boolean = [&](const QString& s, const QString& k, bool d = false) {
        return ini.ReadBool(s, k, d);
    };
    const auto integer = [&](const QString& s, const QString& k, int d) { return ini.ReadInteger(s, k, d); };
    const auto check = [](QCheckBox* box, bool value) { box->setChecked(value); };

    // General.
    DefaultMode->setValue(integer(kGeneral, "DefaultMode", 0));
    check(LoadLogAtStartup, boolean(kGeneral, "LoadLogAtStartup"));
    check(PlayLogOnStart, boolean(kGeneral, "PlayLogOnStart"));
    check(AutoSegueAutoEnable, boolean(kGeneral, "AutoSegueAutoEnable"));
    // The choices are stored as IDs, and 0 means that nothing is chosen. They can be selected only
    // once fillDatabaseRows() has put rows into the lists.
    if (nexus_ && nexus_->DatabaseActive()) {
        AudioSwitcher->setCurrentId(integer(kGeneral, "AudioSwitcher", 0));
        StartupAction->setCurrentId(integer(kGeneral, "StartupActionID", 0));
        EmergencyAction->setCurrentId(integer(kGeneral, "EmergencyActionID", 0));
    }
    check(ExtControlEnabled, boolean(kExternal, "Enabled"));
    ComPort->setValue(integer(kExternal, "COMPort", 1));
    // The number goes through text to reach the list, so a missing key gives "9600".
    selectListText(BaudRate, QString::number(integer(kExternal, "BaudRate", 9600)));
    check(UseRemoteServer, boolean(kDatabase, "UseRemoteServer"));
    RemoteServerName->setText(str(kDatabase, "DefRemoteServer"));
    setListIndex(DataCompression, integer(kDatabase, "ClientDataCompression", 0));
    check(AllowRemoteConnections, boolean(kDatabase, "AllowRemoteConnections"));
    RemoteIdentity->setText(str(kDatabase, "LocalServerName", "Corvane"));
    AppLogMaxDays->setValue(integer(kParams, "AppLogMaxDays", 14));
    EventLogDetail->setValue(integer(kGeneral, "EventLogDetail", 0));

    // Audio Properties.
    check(EnforceCartDates, boolean(kParams, "EnforceCartDates"));
    AudioPath->setText(str(kParams, "TarnAudioDir"));
    BackupAudioPath->setText(str(kParams, "TarnAudioDir2"));
    check(GenLocalInv, boolean(kParams, "GenLocalInv", true));
    // Two forms are kept: the member holds the stored text for the save and the row shows the
    // readable one. With no key yet, the selection starts as fGetNodeListText().
    localInvNodes_ = str(kParams, "LocalInvNodes", settings::fGetNodeListText());
    LocalInvNodes->setText(nodeSelectionDisplay(localInvNodes_));
    // setText() leaves the cursor at the end, which would scroll a long selection so that its
    // beginning is out of view.
    LocalInvNodes->setCursorPosition(0);
    CopyInvFileTo->setText(str(kParams, "CopyRBInvFileTo"));
    invCopyNodes_ = str(kParams, "InvCopyNodes", settings::fGetNodeListText());
    FileScanInterval->setValue(integer(kParams, "FileScanInterval", 300));
    check(LazyScan, boolean(kParams, "LazyScan"));
    LazyScanInterval->setValue(integer(kParams, "LazyScanInterval", 50));
    // The outputs are loaded by name, not by number. writeRows() works out the number from the
    // name again at each save, so the stored number is not needed here.
    const char* outputKeys[3] = {"OutPutDevName", "OutPutDevName2", "OutPutDevName3"};
    for (int i = 0; i < 3; ++i)
        selectListText(OutputDevice[i], str(kParams, outputKeys[i]));
    // An index beyond the three decks falls back to the first one.
    setListIndex(DefaultDeck, integer(QStringLiteral("HotButtonDialog"), "Default_Deck", 0));
    check(RemoteStartEnabled, boolean(kRemoteStart, "Enabled"));
    check(SuppressRemoteStart, boolean(kRemoteStart, "SuppressRemoteStart"));
    RSInterval->setValue(integer(kRemoteStart, "RSInterval", 100));
    RSDebounce->setValue(integer(kRemoteStart, "RSDebounce", 500));
    IPAddress->setText(str(kTCPIP, "IPAddress", "127.0.0.1"));
    ListenPort->setValue(integer(kTCPIP, "ListenPort", 5391));
    XfrPort->setValue(integer(kTCPIP, "XfrPort", 6001));
    TcpUserName->setText(str(kTCPIP, "UserName", "Corvane"));
    check(IPEventLogging, boolean(kTCPIP, "EventLogging"));

    // User Interface.
    check(EnableDoubleClick, boolean(QStringLiteral("OpenDlg"), "EnableDoubleClick"));
    check(CopyLogDescToTitle, boolean(QStringLiteral("MainUI"), "CopyLogDescToTitle"));
    TLogDisplayColors colors;
    readLogDisplayColors(ini, colors, true);
    setLogColors(colors);
    // Both steps are needed: load() sets the state, and the check box is then made to follow it
    // without running its toggled handler.
    security_.load(ini);
    setSecurityChecked(security_.enabled());

    // The Stations page's share.
    stations_.defaultName = str(kGeneral, "DefaultStation", "NOT ASSIGNED");
    stations_.defaultGUID = str(kGeneral, "DefaultStationGUID", QLatin1String(kZeroGUID));
    // The node names have no row of their own. They wait in the member for editDisplayedNodes()
    // and go back to DefSiteNames at the save.
    nodeNames_ = stationNodeNames(str(kParams, "DefSiteNames"));
    eventlog::pLogEvent(kLogSource,
                        QStringLiteral("pLoadPrefs: DefStn, DefGUID loaded. Stn: ") + stations_.defaultName +
                            QStringLiteral(" GUID: ") + stations_.defaultGUID,
                        eventlog::llDevelopment);
}

TLogDisplayColors TfrmPrefs_v2::logColors() const {
    // Collects the rows as they stand, saved or not. It is the counterpart of setLogColors(): a
    // new display setting has to be added to both, or the import, which reads with one and writes
    // with the other, would drop it.
    TLogDisplayColors c;
    c.LogFontName = LogFontName->currentText();
    c.LogFontSize = LogFontSize->value();
    c.LogFontBold = LogFontBold->isChecked();
    c.ProbCartBG = ProbCartBG->colorText();
    c.ProbCartFG = ProbCartFG->colorText();
    c.ProbCartBold = ProbCartBold->isChecked();
    c.DirectiveBG = DirectiveBG->colorText();
    c.DirectiveFG = DirectiveFG->colorText();
    c.LogNoteBG = LogNoteBG->colorText();
    c.LogNoteFG = LogNoteFG->colorText();
    c.ProgTitleBG = ProgTitleBG->colorText();
    c.ProgTitleFG = ProgTitleFG->colorText();
    return c;
}

void TfrmPrefs_v2::setLogColors(const TLogDisplayColors& c) {
    // The order does not matter, as the fields do not depend on one another. Callers that need the
    // samples redrawn call updateSamples() afterwards.
    LogFontName->setCurrentText(c.LogFontName);
    LogFontSize->setValue(c.LogFontSize);
    LogFontBold->setChecked(c.LogFontBold);
    ProbCartBG->setColorText(c.ProbCartBG);
    ProbCartFG->setColorText(c.ProbCartFG);
    ProbCartBold->setChecked(c.ProbCartBold);
    DirectiveBG->setColorText(c.DirectiveBG);
    DirectiveFG->setColorText(c.DirectiveFG);
    LogNoteBG->setColorText(c.LogNoteBG);
    LogNoteFG->setColorText(c.LogNoteFG);
    ProgTitleBG->setColorText(c.ProgTitleBG);
    ProgTitleFG->setColorText(c.ProgTitleFG);
}

void TfrmPrefs_v2::updateSamples() {
    const QString family = LogFontName->currentText();
    // The problem cart sample follows its own "Bold" box, while the other three are drawn bold
    // whatever the settings. The font size is not applied to any of these samples.
    paintSample(ProbCartSample, family, colorOf(ProbCartBG), colorOf(ProbCartFG), ProbCartBold->isChecked());
    paintSample(DirectiveSample, family, colorOf(DirectiveBG), colorOf(DirectiveFG), true);
    paintSample(LogNoteSample, family, colorOf(LogNoteBG), colorOf(LogNoteFG), true);
    paintSample(ProgTitleSample, family, colorOf(ProgTitleBG), colorOf(ProgTitleFG), true);
    // The categories page shows the log font too, so it is told of each change and follows "Bold
    // Font" from the Log Font group.
    CategoriesPage->setSampleFont(family, LogFontBold->isChecked());
}

// ---- showing and modification

void TfrmPrefs_v2::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Cleared at each show, so that a window shown again after closing asks about unsaved changes
    // once more.
    closing_ = false;
    // Everything below belongs to the first show; later ones stop here because loading_ is already
    // false.
    if (!loading_)
        return;
    StationsPage->firstShow();
    CategoriesPage->firstShow();
    // Qt draws with the platform's own look, so the event logging rows start collapsed.
    if (QTreeWidgetItem* logging = GeneralGrid->findRow(QStringLiteral("Event Logging")))
        logging->setExpanded(false);
    CategoriesPage->setSampleFont(LogFontName->currentText(), LogFontBold->isChecked());
    // Comes last, so that changes caused by the steps above are not taken for edits.
    loading_ = false;
}

bool TfrmPrefs_v2::event(QEvent* e) {
    // The hints of the bar's buttons show in the status bar, as a main window shows them.
    if (e->type() == QEvent::StatusTip) {
        // The cast relies on the type test above. An empty tip, which Qt sends when the pointer
        // leaves a button, clears the line again.
        StatusBar->showMessage(static_cast<QStatusTipEvent*>(e)->tip());
        return true;
    }
    return QDialog::event(e);
}

void TfrmPrefs_v2::markModified() {
    // Once the window is modified, further changes have nothing to do, so only the first one after
    // loading or a save touches the Apply button.
    if (loading_ || modified_)
        return;
    modified_ = true;
    ApplyButton->setEnabled(true);
}

void TfrmPrefs_v2::showPage(int page) {
    PageControl->setCurrentIndex(page);
}

// ---- checks

bool TfrmPrefs_v2::pValidatePrefs() {
    // 1. The switcher's port against the external control port.
    const int switcher = AudioSwitcher->currentId();
    // The checks run in order and stop at the first refusal, after bringing up the page where it
    // can be put right. This one needs a chosen switcher, an enabled control port and an open
    // device table; if one is missing there is nothing to compare.
    if (switcher > 0 && ExtControlEnabled->isChecked() && nexus_ && nexus_->DatabaseActive() &&
        nexus_->nxTblExtDevices.Active()) {
        const QVariant port = nexus_->nxTblExtDevices.Lookup(QStringLiteral("DeviceID"), switcher,
                                                             QStringLiteral("DevicePort"));
        // The lookup gives a null value when no device has this ID, and the comparison is then
        // skipped instead of treating the port as 0.
        if (!port.isNull() && fCheckControlPort(port.toInt(), true, ComPort->value()) != TPrefsPage::None) {
            showPage(pgGeneral);
            return false;
        }
    }
    // 2. A station being edited.
    if (!StationsPage->postPendingEdit()) {
        // The edit is posted before the default station is checked, because that check reads the
        // same station list and should see the posted values.
        showPage(pgStations);
        return false;
    }
    // 3. The default station.
    if (fCheckDefaultStation(*stationList_, stations_) != TPrefsPage::None) {
        showPage(pgStations);
        return false;
    }
    // 4 to 7. The audio paths and the engine's ports.
    TAudioRows audio;
    // The rows are copied into a plain structure, so the check itself works without the window; it
    // reports the row it refused through the second argument.
    audio.generateInventory = GenLocalInv->isChecked();
    audio.audioPath = AudioPath->text();
    audio.backupPath = BackupAudioPath->text();
    audio.listenPort = ListenPort->value();
    audio.xfrPort = XfrPort->value();
    TAudioRow refused = TAudioRow::None;
    if (fCheckAudioRows(audio, &refused) != TPrefsPage::None) {
        showPage(pgAudioProperties);
        // These texts must match the captions given in buildAudio(), because findRow() searches by
        // caption. Any refusal that is not about a path leads to the "Listen Port" row, which also
        // holds the transfer port.
        const QString row = refused == TAudioRow::AudioPath ? QStringLiteral("Audio Path")
                            : refused == TAudioRow::BackupPath
                                ? QStringLiteral("Backup Audio Path (Optional)")
                                : QStringLiteral("Listen Port");
        AudioGrid->focusRow(AudioGrid->findRow(row));
        return false;
    }
    // 8. The password.
    if (!security_.validate()) {
        // validate() has already shown its warning, so only the page is changed here.
        showPage(pgUserInterface);
        return false;
    }
    return true;
}

// ---- saving

void TfrmPrefs_v2::writeRows(settings::TpvMemIniFile& ini) {
    // The values go into the in-memory file and reach the disk later, in pWritePrefsFiles(). Since
    // pSavePrefs() creates that object from the file's current contents, keys that are not written
    // here keep their values.
    const auto str = [&](const QString& s, const char* k, const QString& v) { ini.WriteString(s, k, v); };
    const auto boolean = [&](const QString& s, const char* k, const QCheckBox* box) {
        ini.WriteBool(s, k, box->isChecked());
    };
    const auto integer = [&](const QString& s, const char* k, int v) { ini.WriteInteger(s, k, v); };

    integer(kGeneral, "DefaultMode", DefaultMode->value());
    boolean(kGeneral, "LoadLogAtStartup", LoadLogAtStartup);
    boolean(kGeneral, "PlayLogOnStart", PlayLogOnStart);
    boolean(kGeneral, "AutoSegueAutoEnable", AutoSegueAutoEnable);
    // Each group is written only when its own table is open. Otherwise its list could not be
    // filled, and writing would replace the stored choice with an empty one.
    if (nexus_ && nexus_->DatabaseActive()) {
        if (nexus_->nxTblExtDevices.Active()) {
            integer(kGeneral, "AudioSwitcher", AudioSwitcher->currentId());
            // The name is stored next to the ID, but pLoadPrefs() selects by the ID alone.
            str(kGeneral, "AudioSwitcherName", AudioSwitcher->currentName());
        }
        if (nexus_->nxTblActions.Active()) {
            integer(kGeneral, "StartupActionID", StartupAction->currentId());
            str(kGeneral, "StartupActionName", StartupAction->currentName());
            integer(kGeneral, "EmergencyActionID", EmergencyAction->currentId());
            str(kGeneral, "EmergencyActionName", EmergencyAction->currentName());
        }
    }
    boolean(kExternal, "Enabled", ExtControlEnabled);
    integer(kExternal, "COMPort", ComPort->value());
    integer(kExternal, "BaudRate", BaudRate->currentText().toInt());
    boolean(kDatabase, "UseRemoteServer", UseRemoteServer);
    str(kDatabase, "DefRemoteServer", RemoteServerName->text());
    // currentIndex() is -1 when nothing is selected; std::max() turns that into 0, so no negative
    // level is stored.
    integer(kDatabase, "ClientDataCompression", std::max(0, DataCompression->currentIndex()));
    boolean(kDatabase, "AllowRemoteConnections", AllowRemoteConnections);
    str(kDatabase, "LocalServerName", RemoteIdentity->text());
    integer(kParams, "AppLogMaxDays", AppLogMaxDays->value());
    integer(kGeneral, "EventLogDetail", EventLogDetail->value());

    boolean(kParams, "EnforceCartDates", EnforceCartDates);
    str(kParams, "TarnAudioDir", AudioPath->text());
    str(kParams, "TarnAudioDir2", BackupAudioPath->text());
    boolean(kParams, "GenLocalInv", GenLocalInv);
    // The stored form from the member is written, not the display text of the row.
    str(kParams, "LocalInvNodes", localInvNodes_);
    str(kParams, "CopyRBInvFileTo", CopyInvFileTo->text());
    str(kParams, "InvCopyNodes", invCopyNodes_);
    integer(kParams, "FileScanInterval", FileScanInterval->value());
    boolean(kParams, "LazyScan", LazyScan);
    integer(kParams, "LazyScanInterval", LazyScanInterval->value());
    const char* nameKeys[3] = {"OutPutDevName", "OutPutDevName2", "OutPutDevName3"};
    const char* numberKeys[3] = {"OutPutDevice", "OutPutDevice2", "OutPutDevice3"};
    // Each output is stored twice, by name and by number. The number is looked up at this moment,
    // because it depends on the devices present now.
    for (int i = 0; i < 3; ++i) {
        str(kParams, nameKeys[i], OutputDevice[i]->currentText());
        integer(kParams, numberKeys[i], settings::fGetWaveDeviceID(OutputDevice[i]->currentText(), false));
    }
    // As with the compression level, no selection is stored as the first entry.
    integer(QStringLiteral("HotButtonDialog"), "Default_Deck", std::max(0, DefaultDeck->currentIndex()));
    boolean(kRemoteStart, "Enabled", RemoteStartEnabled);
    boolean(kRemoteStart, "SuppressRemoteStart", SuppressRemoteStart);
    integer(kRemoteStart, "RSInterval", RSInterval->value());
    integer(kRemoteStart, "RSDebounce", RSDebounce->value());
    str(kTCPIP, "IPAddress", IPAddress->text());
    integer(kTCPIP, "ListenPort", ListenPort->value());
    integer(kTCPIP, "XfrPort", XfrPort->value());
    str(kTCPIP, "UserName", TcpUserName->text());
    boolean(kTCPIP, "EventLogging", IPEventLogging);

    boolean(QStringLiteral("OpenDlg"), "EnableDoubleClick", EnableDoubleClick);
    boolean(QStringLiteral("MainUI"), "CopyLogDescToTitle", CopyLogDescToTitle);
    writeLogDisplayColors(ini, logColors(), true);

    str(kGeneral, "DefaultStation", stations_.defaultName);
    str(kGeneral, "DefaultStationGUID", stations_.defaultGUID);
    // The names are joined into one comma text, the form from which stationNodeNames() rebuilds
    // them in pLoadPrefs().
    str(kParams, "DefSiteNames", settings::toCommaText(nodeNames_));
}

bool TfrmPrefs_v2::pSavePrefs() {
    // Lives until the function returns, so each way out ends the wait cursor.
    const ui::WaitCursor wait;
    // The lists first, each sorted, when it changed.
    const bool categoriesChanged =
        CategoriesPage->dataSource().Modified() || categoryList_->Count() != categoryCountAtLoad_;
    // Either sign of change is enough: the page's modified flag, or a count that differs from the
    // one noted at loading or at the last save.
    if (categoriesChanged) {
        // An empty list needs no sorting, but it is still saved below, so that removing the last
        // category reaches the file too.
        if (categoryList_->Count() > 0) {
            categoryList_->SortBy(settings::catName, settings::sortAsciiNoCase);
            CategoriesPage->refresh();
        }
        settings::pSaveCategoryInfo(iniFileName_, QStringLiteral("Cart Masks"));
    }
    const bool stationsChanged = StationsPage->dataSource().Modified();
    // The same steps as for the categories, except that stations sort by the rules of the locale
    // and categories by ASCII. The pages are refreshed because sorting moves the rows they show.
    if (stationsChanged) {
        if (stationList_->Count() > 0) {
            stationList_->SortBy(settings::stnName, settings::sortLocaleNoCase);
            StationsPage->refresh();
        }
        settings::pSaveStationsInfo(iniFileName_, QStringLiteral("Stations"));
    }

    settings::TpvMemIniFile durnell(QDir(platform::programFolder()).filePath(QStringLiteral("Durnell.ini")));
    // Must be opened after the lists have been saved. The object holds the whole file and is later
    // written whole, so one read earlier would put the old lists back over the new ones.
    settings::TpvMemIniFile ini(iniFileName_);
    // The list writers report nothing: the file read back shows whether they reached it.
    bool listsWritten = true;
    // The proof is the Count key: with 12 categories in memory the section must say 12, and a
    // missing key reads as 0. Lists that were not written are not compared.
    if (categoriesChanged)
        listsWritten = ini.ReadInteger(QStringLiteral("Cart Masks"), QStringLiteral("Count"), 0) ==
                       categoryList_->Count();
    // The && keeps an earlier failure of the categories, so a good station list cannot hide it.
    if (stationsChanged)
        listsWritten = listsWritten && ini.ReadInteger(QStringLiteral("Stations"), QStringLiteral("Count"),
                                                       0) == stationList_->Count();
    writeRows(ini);

    // Filled from the same rows that writeRows() has just stored, so both files get the same
    // folders, devices, address and ports.
    TEngineMirror mirror;
    mirror.AppLogMaxDays = AppLogMaxDays->value();
    mirror.EnforceCartDates = EnforceCartDates->isChecked();
    mirror.TarnAudioDir = AudioPath->text();
    // May be empty, in which case pWriteEngineMirror() does not write that key.
    mirror.TarnAudioDir2 = BackupAudioPath->text();
    for (int i = 0; i < 3; ++i)
        mirror.OutPutDevice[i] = settings::fGetWaveDeviceID(OutputDevice[i]->currentText(), false);
    mirror.IPAddress = IPAddress->text();
    mirror.ListenPort = ListenPort->value();
    mirror.XfrPort = XfrPort->value();
    pWriteEngineMirror(durnell, mirror);

    // Has to come before the files are written, because it changes the same in-memory file. Its
    // result is joined with that of the lists, so a password that could not be stored makes the
    // save count as failed.
    const bool securityWritten = security_.save(ini);

    // The state is a copy. Only Tag is taken back from it below; modified_ is cleared by apply()
    // and FormCloseQuery() after a successful save.
    TPrefsSaveState state{Tag, modified_};
    const bool saved = pWritePrefsFiles(durnell, ini, listsWritten && securityWritten, state);
    Tag = state.Tag;
    // A new baseline is set only after success. After a failure the flags and the old count
    // remain, so the next attempt writes the same lists again.
    if (saved) {
        CategoriesPage->dataSource().ClearModified();
        StationsPage->dataSource().ClearModified();
        categoryCountAtLoad_ = categoryList_->Count();
        // Reads the value just stored and forgets the typed password, so a later save without a
        // new one leaves SecPwd alone.
        security_.load(ini);
    }
    return saved;
}

void TfrmPrefs_v2::apply() {
    // The || stops at the first failure, so nothing is saved when a check refuses. In both cases
    // the window stays modified and Apply stays on.
    if (!pValidatePrefs() || !pSavePrefs())
        return;
    modified_ = false;
    ApplyButton->setEnabled(false);
}

// ---- help and closing

int TfrmPrefs_v2::helpTopic() const {
    // Each page has its own help topic; the default covers the case of no current page, where
    // currentIndex() is -1.
    switch (PageControl->currentIndex()) {
    case pgGeneral:
        return 25008;
    case pgStations:
        return 25009;
    case pgAudioProperties:
        return 25010;
    case pgCartCategories:
        return 25012;
    case pgUserInterface:
        return 25013;
    default:
        return 25007;
    }
}

void TfrmPrefs_v2::help() {
    ui::showHelp(helpTopic());
}

bool TfrmPrefs_v2::FormCloseQuery() {
    // Returns whether the window may close. Without changes it closes at once and no question is
    // shown.
    if (!modified_)
        return true;
    switch (platform::MessageDlg(QStringLiteral("Your preferences have changed. Do you wish to save them?"),
                                 platform::MsgDlgType::mtConfirmation, platform::mbYesNoCancel)) {
    case platform::mrYes:
        // A refused check or a failed save keeps the window open, so the entries are not lost and
        // can be corrected.
        if (!pValidatePrefs() || !pSavePrefs())
            return false;
        modified_ = false;
        ApplyButton->setEnabled(false);
        return true;
    case platform::mrNo:
        // Closes without saving. modified_ stays set, so closing_ is what keeps the question from
        // being asked again during the same close.
        return true;
    // Cancel, or any other answer, leaves the window open.
    default:
        return false;
    }
}

void TfrmPrefs_v2::closeEvent(QCloseEvent* e) {
    // QDialog::closeEvent() calls reject(), which this class overrides. The order of closing_ and
    // the base call therefore decides whether the user is asked once or twice.
    if (!closing_ && !FormCloseQuery()) {
        e->ignore();
        return;
    }
    closing_ = true; // the dialog's own close below rejects without asking again
    QDialog::closeEvent(e);
}

void TfrmPrefs_v2::reject() {
    // The Escape key comes here directly, without a close event, so the question has to be asked
    // in this place as well.
    if (!closing_ && !FormCloseQuery())
        return;
    closing_ = true;
    QDialog::reject();
}

// ---- row buttons

void TfrmPrefs_v2::newSwitcher() {
    // The call is optional: when no function has been set, the button just reads the tables again.
    if (EnterAutomationSetup)
        EnterAutomationSetup(kSetupExternalResources);
    // Makes a device added in the setup window available in the list. It is not selected; the user
    // still has to pick it.
    fillDatabaseRows();
}

void TfrmPrefs_v2::removeSwitcher() {
    // Clears the choice in this row and leaves the device in the database. With nothing chosen, no
    // change is made.
    if (AudioSwitcher->currentId() > 0)
        AudioSwitcher->setCurrentId(0);
}

// The row is not needed, since both action rows show the same table and are refilled together.
void TfrmPrefs_v2::newAction(TLookupList*) {
    if (EnterAutomationSetup)
        EnterAutomationSetup(kSetupActions);
    fillDatabaseRows();
}

void TfrmPrefs_v2::removeAction(TLookupList* row) {
    // ID 0 stands for no action, the same value pLoadPrefs() uses when the key is missing.
    if (row->currentId() > 0)
        row->setCurrentId(0);
}

void TfrmPrefs_v2::selectComPort() {
    const int port = pSelectComPort(ComPort->value(), iniFileName_, this);
    // The box is set only when the port differs, so choosing the same port again does not count as
    // a change.
    if (port != ComPort->value())
        ComPort->setValue(port);
}

void TfrmPrefs_v2::selectRemoteServer() {
    // The names come from the file on disk, so servers entered through "Maintain List" appear here
    // without the window being reopened.
    const settings::TpvMemIniFile ini(iniFileName_);
    const QStringList names = listedServerNames(ini);
    if (names.isEmpty()) {
        platform::ShowWarning(QStringLiteral("There are no remote servers defined."), this);
        return;
    }
    platform::ChoiceRequest r;
    r.caption = QStringLiteral("Select DB Server");
    r.items = names;
    // indexOf() gives -1 when the row's name is not listed; the chooser then gets no preselected
    // entry.
    r.selected = int(names.indexOf(RemoteServerName->text()));
    r.owner = ui::mainWindow();
    // Besides a cancelled dialog, an accepted one without a selection is ignored, since -1 cannot
    // be used as an index below.
    if (!platform::dialogs().chooseItem(r) || r.selected < 0)
        return;
    const QString name = names.value(r.selected);
    if (!name.isEmpty() && name != RemoteServerName->text())
        RemoteServerName->setText(name);
}

void TfrmPrefs_v2::maintainServerList() {
    settings::TpvIniFile ini(iniFileName_);
    // Without a data module an empty function is passed, so the callee can tell that no server
    // list can be fetched.
    if (!pMaintainServerList(ini, this, nexus_ ? GetServerList : std::function<bool(QStringList&)>()))
        return;
    // The default server is read again because maintaining the list may have changed it. If the
    // row kept its old text, the next save would write that over the new name.
    const QString name = ini.ReadString(kDatabase, QStringLiteral("DefRemoteServer"), QString());
    if (!name.isEmpty() && name != RemoteServerName->text())
        RemoteServerName->setText(name);
}

void TfrmPrefs_v2::browseFolder(QLineEdit* row) {
    platform::FileRequest r;
    r.kind = platform::FileRequestKind::Folder;
    // Starts in the row's own folder when it exists, otherwise in the program folder, which covers
    // an empty row and a drive that is not connected.
    r.folder = QFileInfo(row->text()).isDir() ? row->text() : platform::programFolder();
    r.owner = this;
    if (platform::dialogs().chooseFile(r) && !r.fileName.isEmpty())
        row->setText(r.fileName);
}

void TfrmPrefs_v2::browseInventoryFile() {
    platform::FileRequest r;
    r.kind = platform::FileRequestKind::Open;
    r.title = QStringLiteral("Select Inventory File Name");
    r.filter = QStringLiteral("Inventory File (RBINV??.DAT)|RBINV??.DAT|All Files (*.*)|*.*");
    const QString current = CopyInvFileTo->text();
    // The current path is split for the dialog: "D:/Inv/RBINV01.DAT" gives the folder "D:/Inv" and
    // the name "RBINV01.DAT". An empty row starts in the program folder without a name.
    r.folder = current.isEmpty() ? platform::programFolder() : QFileInfo(current).absolutePath();
    r.fileName = current.isEmpty() ? QString() : QFileInfo(current).fileName();
    r.owner = this;
    if (platform::dialogs().chooseFile(r) && !r.fileName.isEmpty())
        CopyInvFileTo->setText(r.fileName);
}

void TfrmPrefs_v2::editDisplayedNodes() {
    // The editor works on copies, so a cancelled edit leaves both members as they were.
    QStringList names = nodeNames_;
    QString selection = localInvNodes_;
    if (!pEditNodeList(names, selection, this))
        return;
    // Confirming without a change must not mark the window as modified.
    if (names == nodeNames_ && selection == localInvNodes_)
        return;
    nodeNames_ = names;
    localInvNodes_ = selection;
    LocalInvNodes->setText(nodeSelectionDisplay(localInvNodes_));
    LocalInvNodes->setCursorPosition(0);
    // Marked directly, because a change to the node names alone need not alter the text of any
    // row.
    markModified();
}

void TfrmPrefs_v2::importLogColors() {
    // Starts from the present rows, and the result reaches them only when the import returns true,
    // so a cancelled or failed import changes nothing.
    TLogDisplayColors colors = logColors();
    if (!pImportLogColors(colors, platform::programFolder(), this))
        return;
    setLogColors(colors);
    // Called directly so that the samples are right whether or not the pickers report a colour set
    // by code. The imported colours are stored at the next save.
    updateSamples();
    markModified();
}

void TfrmPrefs_v2::exportLogColors() {
    // Exports the colours now in the rows, including changes that have not been applied yet.
    pExportLogColors(logColors(), platform::programFolder(), this);
}

} // namespace admin
