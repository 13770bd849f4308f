/*
 * Checks the cart entries of a log against an inventory and lists, filters, saves and prints the
 * problems found. pDoLogValidate opens the window, passes the log's details and, after a short
 * delay, the arrays; fValidate_Log copies them and runValidation fills rows_ and memoLines_.
 * fillList builds the tree from rows_ under the current view and cart masks, and shownRows reads
 * the tree back, so saved and printed reports follow the filter and sort order on screen.
 * pSetLogInfo must come before fValidate_Log, because the date check and titles use its values.
 */
#include "corvane/admin/frmValidateRiboLog.h"

#include "common/eventlog/pvAppEventLog.h"
#include "common/formats/pvRiboGenLog.h"
#include "common/settings/cartCategories.h"
#include "common/settings/pvIniFile.h"
#include "common/settings/settingsFiles.h"
#include "common/ui/textListFile.h"
#include "platform/dialogservice.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWhatsThis>

namespace admin {

namespace {

const QString kName = QStringLiteral("frmValidateRiboLog");
const QString kAllCarts = QStringLiteral("--- (All Carts) ---");
// The order of these captions is the field order of a TValidateRow: runValidation, rowShown and
// fieldOrder address the fields by these positions, so moving one means changing them all.
const char* const fieldCaptions[9] = {"Problem", "Time",   "Cart",     "Description", "Length",
                                      "Type",    "CustNo", "Beg Date", "End Date"};
// Character widths of the first eight fields in the text report; the ninth is written last and
// needs no padding. They add up to 75, which leaves 10 of the 85 report columns for the end date.
// printReport uses the same widths as proportions.
const int fieldWidths[8] = {9, 6, 5, 25, 7, 5, 7, 11};
constexpr int toleranceTags[7] = {0, 5, 10, 15, 20, 25, 30};
const char* const toleranceTexts[7] = {"None",
                                       "5 Seconds (+/-)",
                                       "10 Seconds (+/-)",
                                       "15 Seconds (+/-)",
                                       "20 Seconds (+/-)",
                                       "25 Seconds (+/-)",
                                       "30 Seconds (+/-)"};
constexpr int reportWidth = 85;

// English grouping is fixed whatever the system locale, so 12345 reads "12,345".
QString number(qlonglong n) {
    return QLocale(QLocale::English).toString(n);
}

// Text longer than the width is kept whole and pushes the rest of the line to the right. This
// happens in the Length field when runValidation appends the inventory's time, since "003:30 ("
// alone is longer than 7.
QString padRight(const QString& text, int width) {
    return text.leftJustified(width, QLatin1Char(' '), false);
}

QString centred(const QString& text, int width) {
    if (text.size() >= width)
        return text;
    // The odd space goes to the right: a text of 60 in a width of 85 gets 12 spaces before it and
    // 13 after.
    const int left = int(width - text.size()) / 2;
    return (QString(left, QLatin1Char(' ')) + text).leftJustified(width, QLatin1Char(' '));
}

// "00330" as "003:30".
QString lengthText(const QString& field) {
    // Padding to five digits first guarantees that there are two to split off: "330" becomes
    // "00330" and then "003:30", and an empty field becomes "000:00".
    const QString padded = field.trimmed().rightJustified(5, QLatin1Char('0'));
    return padded.left(padded.size() - 2) + ":" + padded.right(2);
}

// Number of the problem filter that rowShown applies. The two grouping views fall into the default
// and hide no problem type, just as the default view does.
int filterOf(int view) {
    switch (view) {
    case rvDateOnly:
        return 1;
    case rvLengthOnly:
        return 2;
    case rvMissingOnly:
        return 3;
    default:
        return 0;
    }
}

// Rows sort by the text of the sort column; group headers by their key, whatever the column.
class ReportItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    QString groupKey;
    bool operator<(const QTreeWidgetItem& other) const override {
        const auto* o = dynamic_cast<const ReportItem*>(&other);
        // Two group headers compare by their plain keys, so neither the count added to their text
        // nor the chosen sort column affects their order. Rows have no key and fall back to the
        // base comparison on the sort column.
        if (o && !groupKey.isEmpty() && !o->groupKey.isEmpty())
            return groupKey < o->groupKey;
        return QTreeWidgetItem::operator<(other);
    }
};

} // namespace

// These names become part of the settings section of each view, as in "ValidateColumns.rvDefault",
// so changing one loses the column widths stored under it. The array is indexed by the view
// number, with an out-of-range number clamped to the first or last view.
QString TfrmValidateRiboLog::viewName(int view) {
    static const char* const names[ValidateViewCount] = {"rvDefault",     "rvDateOnly",     "rvLengthOnly",
                                                         "rvMissingOnly", "rvGroupByEType", "rvGroupByCart"};
    return QString::fromLatin1(names[std::clamp(view, 0, ValidateViewCount - 1)]);
}

QString TfrmValidateRiboLog::viewTitle(int view) {
    static const char* const titles[ValidateViewCount] = {
        "Default",        "Date Problems Only",  "Length Problems Only", "Missing Carts Only",
        "Group by Error", "Group by Cart Number"};
    return QString::fromLatin1(titles[std::clamp(view, 0, ValidateViewCount - 1)]);
}

// The window deletes itself on close, so whoever keeps a pointer to it needs one that notices,
// such as the QPointer in pDoLogValidate. The later part of the constructor depends on its order:
// the list gets its columns from fillList before their widths are read, and the view box is
// connected after the widths are loaded.
TfrmValidateRiboLog::TfrmValidateRiboLog(QWidget* owner) : QMainWindow(owner, Qt::Window) {
    setObjectName(kName);
    setAttribute(Qt::WA_DeleteOnClose);
    resize(760, 560);

    // Held as a replaceable callable, so another way of choosing the printer can be put in its
    // place. A false return makes pPrintReport stop without printing.
    choosePrinter = [](QPrinter& printer, QWidget* owner) {
        QPrintDialog dialog(&printer, owner);
        dialog.setWindowTitle(QStringLiteral("Print Validation Report"));
        return dialog.exec() == QDialog::Accepted;
    };

    // Menus.
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    FilePrintAction =
        file->addAction(QStringLiteral("Print Validation Report"), this, [this] { pPrintReport(); });
    FileSaveAction =
        file->addAction(QStringLiteral("Save Validation Report"), this, [this] { pSaveReport(); });
    connect(file, &QMenu::aboutToShow, this, [this] { pUpdateReportButtons(); });
    QMenu* options = menuBar()->addMenu(QStringLiteral("&Options"));
    QMenu* lengthMenu = options->addMenu(QStringLiteral("Cart Length Check"));
    Popup = new QMenu(this);
    PopupPrintAction =
        Popup->addAction(QStringLiteral("Print Validation Report"), this, [this] { pPrintReport(); });
    PopupSaveAction =
        Popup->addAction(QStringLiteral("Save Validation report"), this, [this] { pSaveReport(); });
    QMenu* popupLength = Popup->addMenu(QStringLiteral("Cart Length Check"));
    // Each menu has its own exclusive group. In one shared group only a single item of both menus
    // could be checked, and the two could not show the same tolerance at once.
    auto* group = new QActionGroup(this);
    auto* popupGroup = new QActionGroup(this);
    for (int i = 0; i < 7; ++i) {
        const int tag = toleranceTags[i];
        ToleranceActions[std::size_t(i)] = lengthMenu->addAction(QString::fromLatin1(toleranceTexts[i]));
        PopupToleranceActions[std::size_t(i)] =
            popupLength->addAction(QString::fromLatin1(toleranceTexts[i]));
        for (QAction* a : {ToleranceActions[std::size_t(i)], PopupToleranceActions[std::size_t(i)]}) {
            a->setCheckable(true);
            a->setData(tag);
            // triggered comes from a user's choice and not from setChecked, so checkToleranceItems
            // can set the check marks without calling setLengthTolerance again.
            connect(a, &QAction::triggered, this, [this, tag] { setLengthTolerance(tag); });
        }
        group->addAction(ToleranceActions[std::size_t(i)]);
        popupGroup->addAction(PopupToleranceActions[std::size_t(i)]);
    }
    connect(lengthMenu, &QMenu::aboutToShow, this, [this] { checkToleranceItems(); });
    connect(popupLength, &QMenu::aboutToShow, this, [this] { checkToleranceItems(); });
    connect(Popup, &QMenu::aboutToShow, this, [this] { pUpdateReportButtons(); });
    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->addAction(QStringLiteral("What's This?"), this, [] { QWhatsThis::enterWhatsThisMode(); });
    ExtendedLoggingAction = help->addAction(QStringLiteral("Extended Event Logging"));
    ExtendedLoggingAction->setCheckable(true);
    connect(ExtendedLoggingAction, &QAction::triggered, this, [this](bool on) {
        if (setExtendedLogging)
            setExtendedLogging(on);
    });
    ResetDefaultsAction =
        help->addAction(QStringLiteral("Reset Display Defaults"), this, [this] { resetDisplayDefaults(); });
    // The check mark is read afresh from the extendedLogging callback each time the menu opens, so
    // a change made elsewhere shows up. Without a callback the item is shown unchecked.
    connect(help, &QMenu::aboutToShow, this,
            [this] { ExtendedLoggingAction->setChecked(extendedLogging && extendedLogging()); });

    QToolBar* toolbar = addToolBar(QStringLiteral("Tools"));
    PrintAction = toolbar->addAction(QStringLiteral("Print"), this, [this] { pPrintReport(); });
    SaveAction = toolbar->addAction(QStringLiteral("Save"), this, [this] { pSaveReport(); });
    QAction* helpAction = toolbar->addAction(QStringLiteral("Help"));
    helpAction->setData(19022);

    // Main panel.
    auto* panel = new QWidget(this);
    panel->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(panel, &QWidget::customContextMenuRequested, this,
            [this, panel](const QPoint& pos) { Popup->exec(panel->mapToGlobal(pos)); });
    auto* layout = new QVBoxLayout(panel);
    auto* captionRow = new QHBoxLayout;
    CaptionPanel = new QLabel(QStringLiteral("Log Validation Status"), panel);
    CaptionPanel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    SignatureLabel = new QLabel(panel);
    captionRow->addWidget(CaptionPanel, 1);
    captionRow->addWidget(SignatureLabel);
    layout->addLayout(captionRow);
    auto* middle = new QHBoxLayout;
    StatusMemo = new QPlainTextEdit(panel);
    StatusMemo->setReadOnly(true);
    middle->addWidget(StatusMemo, 1);
    auto* stats = new QGroupBox(QStringLiteral(" Statistics "), panel);
    auto* grid = new QGridLayout(stats);
    auto valueRow = [&](int row, const char* caption) {
        grid->addWidget(new QLabel(QString::fromLatin1(caption), stats), row, 0);
        auto* value = new QLabel(stats);
        grid->addWidget(value, row, 1);
        return value;
    };
    LogElementsValue = valueRow(0, "Log Elements:");
    InventoryCountValue = valueRow(1, "Inventory Count:");
    StartValue = valueRow(2, "Start:");
    EndValue = valueRow(3, "End:");
    ErrorsValue = valueRow(4, "Errors:");
    LengthCheckValue = valueRow(5, "Length-Checking:");
    grid->addWidget(new QLabel(QStringLiteral("Cart Filters"), stats), 6, 0);
    CartFilterCombo = new QComboBox(stats);
    CartFilterCombo->setToolTip(QStringLiteral("Selected User-Defined Cart Mask"));
    grid->addWidget(CartFilterCombo, 6, 1);
    grid->addWidget(new QLabel(QStringLiteral("Data View"), stats), 7, 0);
    ViewCombo = new QComboBox(stats);
    ViewCombo->setToolTip(QStringLiteral("Selected Data View"));
    for (int v = 0; v < ValidateViewCount; ++v)
        ViewCombo->addItem(viewTitle(v));
    grid->addWidget(ViewCombo, 7, 1);
    middle->addWidget(stats);
    layout->addLayout(middle);
    ReportList = new QTreeWidget(panel);
    ReportList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ReportList->setRootIsDecorated(false);
    ReportList->setSortingEnabled(true);
    ReportList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ReportList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { Popup->exec(ReportList->viewport()->mapToGlobal(pos)); });
    layout->addWidget(ReportList, 1);
    setCentralWidget(panel);
    statusBar()->show();

    // Creation.
    errorCount_ = -1;
    const settings::TpvIniFile ini(settingsFile());
    tolerance_ = ini.ReadInteger(QStringLiteral("General"), QStringLiteral("LengthCheck"), 0);
    checkToleranceItems();
    pLoadMaskCombo();
    connect(CartFilterCombo, &QComboBox::activated, this, [this](int index) { selectCartFilter(index); });
    view_ = rvDefault;
    fillList();
    // Each view's field widths; a width not kept yet is the list's present one.
    for (int v = 0; v < ValidateViewCount; ++v) {
        const QString section = QStringLiteral("ValidateColumns.") + viewName(v);
        for (int f = 0; f < 9; ++f)
            widths_[std::size_t(v)] << ini.ReadInteger(section, QString::number(f),
                                                       ReportList->columnWidth(f));
    }
    applyViewWidths();
    // Connected after widths_ is filled, because setView first saves the present widths and then
    // applies those of the new view.
    connect(ViewCombo, &QComboBox::currentIndexChanged, this, [this](int v) { setView(v); });
    if (owner) {
        const QRect frame = owner->frameGeometry();
        // Centres on the owner with the size the window has now. With an owner centred at (1000,
        // 600) and the initial 760 by 560, the corner goes to (620, 320). The stored size is
        // applied later, on the first show.
        move(frame.center() - QPoint(width() / 2, height() / 2));
    }
}

TfrmValidateRiboLog::~TfrmValidateRiboLog() = default;

QString TfrmValidateRiboLog::settingsFile() const {
    return settings::fGetIniFileName();
}

void TfrmValidateRiboLog::log(const QString& source, const QString& text, int level) {
    eventlog::pLogEvent(source, text, level);
}

void TfrmValidateRiboLog::pSetCaptionPrefix(const QString& prefix) {
    captionPrefix_ = prefix;
}
void TfrmValidateRiboLog::pSetSignature(const QString& text) {
    SignatureLabel->setText(text);
}

// Only stores the details; nothing on screen changes until fValidate_Log builds the titles from
// them. The log date also decides which carts runValidation reports as out of date.
void TfrmValidateRiboLog::pSetLogInfo(const QString& fileName, const QString& sourceTag,
                                      platform::TDateTime logDate, const QString& stationName) {
    fileName_ = fileName;
    sourceTag_ = sourceTag;
    logDate_ = logDate;
    station_ = stationName;
}

void TfrmValidateRiboLog::pUpdateReportButtons() {
    // Counts the rows in the list and not those in rows_, so a filter that hides every problem
    // also disables printing and saving.
    const bool any = !shownRows().empty();
    for (QAction* a :
         {PrintAction, SaveAction, FilePrintAction, FileSaveAction, PopupPrintAction, PopupSaveAction})
        a->setEnabled(any);
}

void TfrmValidateRiboLog::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Show events also come when a window is shown again, so the flag limits the restore to the
    // first one and a size the user has set since then is kept.
    if (!sizeRestored_) {
        sizeRestored_ = true;
        const settings::TpvIniFile ini(settingsFile());
        resize(ini.ReadInteger(QStringLiteral("ValidateRiboLog"), QStringLiteral("Width"), width()),
               ini.ReadInteger(QStringLiteral("ValidateRiboLog"), QStringLiteral("Height"), height()));
    }
}

void TfrmValidateRiboLog::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // The event arrives on losing activation as well as on gaining it; the buttons are brought up
    // to date only on gaining it.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        pUpdateReportButtons();
}

void TfrmValidateRiboLog::closeEvent(QCloseEvent* event) {
    // The present view's widths live only in the list until they are saved here. Those of the
    // other views were put into widths_ when setView left them, or when the constructor loaded
    // them.
    saveViewWidths();
    settings::TpvIniFile ini(settingsFile());
    for (int v = 0; v < ValidateViewCount; ++v) {
        const QString section = QStringLiteral("ValidateColumns.") + viewName(v);
        for (int f = 0; f < widths_[std::size_t(v)].size(); ++f)
            ini.WriteInteger(section, QString::number(f), widths_[std::size_t(v)][f]);
    }
    ini.WriteInteger(QStringLiteral("ValidateRiboLog"), QStringLiteral("Height"), height());
    ini.WriteInteger(QStringLiteral("ValidateRiboLog"), QStringLiteral("Width"), width());
    event->accept();
}

void TfrmValidateRiboLog::resetDisplayDefaults() {
    settings::TpvIniFile ini(settingsFile());
    for (int v = 0; v < ValidateViewCount; ++v)
        ini.EraseSection(QStringLiteral("ValidateColumns.") + viewName(v));
}

// Keeps both menus in step with tolerance_. A value from the settings file that is not in
// toleranceTags, such as 12, leaves all items unchecked but still counts in runValidation.
void TfrmValidateRiboLog::checkToleranceItems() {
    for (int i = 0; i < 7; ++i) {
        ToleranceActions[std::size_t(i)]->setChecked(toleranceTags[i] == tolerance_);
        PopupToleranceActions[std::size_t(i)]->setChecked(toleranceTags[i] == tolerance_);
    }
}

// Choosing the tolerance already in force only refreshes the check marks. A new one is stored
// before the question is asked, so it holds for later runs even if the user answers no. The
// question is skipped while there is no log to check again.
void TfrmValidateRiboLog::setLengthTolerance(int seconds) {
    const int previous = tolerance_;
    tolerance_ = seconds;
    checkToleranceItems();
    if (seconds == previous)
        return;
    settings::TpvIniFile(settingsFile())
        .WriteInteger(QStringLiteral("General"), QStringLiteral("LengthCheck"), seconds);
    if (!logCopy_ || !invCopy_)
        return;
    // Passing false for keepCopies matters here: the arguments are the window's own copies, and
    // the call uses them in place instead of copying them onto themselves.
    if (platform::TimedMessageDlg(QStringLiteral("Do you want to re-validate?"),
                                  platform::MsgDlgType::mtConfirmation, platform::mbYesNo, 0,
                                  platform::mrNone, this, 0) == platform::mrYes)
        fValidate_Log(*logCopy_, *invCopy_, false);
}

void TfrmValidateRiboLog::pLoadMaskCombo() {
    // The choice is remembered by name before the box is cleared, since positions can shift when
    // the categories change. If the name is gone, indexOf gives -1, which is raised to 0 and
    // selects the entry for all carts.
    const QString remembered =
        CartFilterCombo->currentText().isEmpty() ? kAllCarts : CartFilterCombo->currentText();
    CartFilterCombo->clear();
    settings::TGeneralDataSet* categories = settings::CategoriesDataSet();
    if (!categories) {
        log(QStringLiteral("pLoadMaskCombo"),
            kName + " Cart mask combo box not loaded." + " Dataset not assigned.");
        masks_.clear();
        return;
    }
    QStringList names;
    for (int i = 0; i < categories->Count(); ++i)
        names << categories->GetRecord(i)->text(settings::catName);
    names.insert(0, kAllCarts);
    CartFilterCombo->addItems(names);
    CartFilterCombo->setCurrentIndex(names.size() < 2 ? 0 : std::max(0, int(names.indexOf(remembered))));
    log(QStringLiteral("pLoadMaskCombo"), kName + " Cart mask combo box loaded.", eventlog::llDebug);
    selectCartFilter(CartFilterCombo->currentIndex());
}

// Turns the chosen name into masks_ and refills the list from the existing rows, so no new
// validation is needed. Empty masks_ means no cart filter; that is the result for the all-carts
// entry, an empty name and a missing dataset. setCurrentIndex does not emit activated, so the call
// does not come back here.
void TfrmValidateRiboLog::selectCartFilter(int index) {
    if (index >= 0 && index != CartFilterCombo->currentIndex())
        CartFilterCombo->setCurrentIndex(index);
    const QString name = CartFilterCombo->currentText();
    if (!settings::CategoriesDataSet()) {
        log(QStringLiteral("pLoadMaskCombo"),
            kName + " Cart mask items combo box not loaded." + " Dataset not assigned.");
        masks_.clear();
    } else if (name == kAllCarts || name.isEmpty()) {
        masks_.clear();
        log(QStringLiteral("pLoadMaskCombo"), kName + " Cart mask updated. [ " + kAllCarts + " ]");
    } else {
        masks_ = settings::fromCommaText(settings::fGetCategoryMasks(name));
        log(QStringLiteral("pLoadMaskCombo"), kName + " Cart mask updated. [ " + name + " ]");
    }
    fillList();
}

void TfrmValidateRiboLog::lengthLabel() {
    if (tolerance_ == 0)
        LengthCheckValue->setText(QStringLiteral("None"));
    else if (tolerance_ >= 1 && tolerance_ <= 60)
        LengthCheckValue->setText(QString::number(tolerance_) + " seconds (+/-)");
    else
        LengthCheckValue->clear();
}

void TfrmValidateRiboLog::setMemo() {
    StatusMemo->setPlainText(memoLines_.join(QLatin1Char('\n')));
}

// With keepCopies false and copies already held, the two array arguments are ignored and the held
// ones are checked again. Returns true however many problems are found; the count is in
// errorCount_.
bool TfrmValidateRiboLog::fValidate_Log(const std::vector<formats::TRiboLogRec>& log,
                                        const formats::TRiboInvArray& inv, bool keepCopies) {
    CaptionPanel->setText("Log Validation Status [ " + station_ + " - " +
                          platform::FormatDateTime(QStringLiteral("mmm dd, yyyy"), logDate_) + " ]");
    setWindowTitle(captionPrefix_ + " " +
                   platform::FormatDateTime(QStringLiteral("dddd mmm dd, yyyy"), logDate_) + " for " +
                   station_);
    // Lets the new titles be painted before the check occupies the thread.
    QApplication::processEvents();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The window works on its own copies: the caller's inventory keeps its order.
    if (keepCopies || !logCopy_ || !invCopy_) {
        // Both copies are finished before either member is replaced, so the arguments may refer to
        // the old copies, and a failed allocation leaves the old pair intact.
        auto logCopy = std::make_unique<std::vector<formats::TRiboLogRec>>(log);
        auto invCopy = std::make_unique<formats::TRiboInvArray>(inv);
        logCopy_ = std::move(logCopy);
        invCopy_ = std::move(invCopy);
    }
    runValidation();
    QApplication::restoreOverrideCursor();
    pUpdateReportButtons();
    // The parameter named log hides the method, hence the explicit this.
    this->log(QStringLiteral("fValidate_Log"),
              kName + " Log " + fileName_ + " validated. [Validation Errors: " + number(errorCount_) + "]");
    return true;
}

// Works on the held copies only, so both must exist before the call. Counters, memo and rows start
// afresh, which makes a repeated run replace the earlier result. An element yields at most one
// row, because a missing cart or a date problem ends its checks.
void TfrmValidateRiboLog::runValidation() {
    std::vector<formats::TRiboLogRec>& log = *logCopy_;
    formats::TRiboInvArray& inv = *invCopy_;
    memoLines_.clear();
    rows_.clear();
    ReportList->setUpdatesEnabled(false);
    errorCount_ = 0;
    for (QLabel* l : {LogElementsValue, InventoryCountValue, StartValue, EndValue, ErrorsValue})
        l->clear();
    lengthLabel();

    // The first record is not counted as an element, and the loop below starts at 1 for the same
    // reason. A log of 101 records has 100 elements, and an empty one gives 0 instead of -1.
    const int elements = std::max(0, int(log.size()) - 1);
    const QString started = platform::DateTimeToStr(platform::fromQDateTime(QDateTime::currentDateTime()));
    memoLines_ << "  Validation started " + started;
    // The line end at the end of the text makes split return an empty last entry, which becomes a
    // blank line in the memo.
    memoLines_ << ("  Log: " + fileName_ + "\r\n").split(QStringLiteral("\r\n"));
    memoLines_ << "  Log Elements: " + QString::number(elements);
    memoLines_
        << ("  Inventory Count: " + QString::number(inv.size()) + "\r\n").split(QStringLiteral("\r\n"));
    // The count is not known yet, so the position is remembered and the line is replaced after the
    // loop. Lines may only be added after it, or the wrong one would be overwritten.
    const int errorsLine = int(memoLines_.size());
    memoLines_ << QStringLiteral("  Validation Errors:");
    StartValue->setText(started);
    LogElementsValue->setText(number(elements));
    InventoryCountValue->setText(number(qlonglong(inv.size())));

    formats::TpvRiboInventory sorter;
    // Puts the inventory in cart order before the fFindInvCart calls in the loop. It reorders the
    // array in place, which is why a copy is used.
    sorter.ftarnCartSort(inv, formats::TInvSort::isCart);

    for (std::size_t i = 1; i < log.size(); ++i) {
        const formats::TRiboLogRec& rec = log[i];
        // Only records of type C, in either case, name a cart to look up; other lines are passed
        // over without a row.
        if (QChar::fromLatin1(rec.LineType).toUpper() != QLatin1Char('C'))
            continue;
        const QString cart = rec.bodyField(4, 7).toUpper();
        if (cart == QStringLiteral("****"))
            continue;
        // Takes hours and minutes from the first four characters, so "061530" is shown as "06:15".
        const QString time = rec.logTimeText().left(2) + ":" + rec.logTimeText().mid(2, 2);
        TValidateRow row{QString(),
                         time,
                         cart,
                         rec.bodyField(8, 31),
                         lengthText(rec.bodyField(34, 38)),
                         rec.bodyField(39, 42),
                         rec.bodyField(43, 48),
                         QString(),
                         QString()};
        // A negative index means the cart is not in the inventory. The row then goes out with both
        // date fields empty, since there is no inventory record to take them from.
        const int found = formats::TpvRiboInventory::fFindInvCart(inv, cart);
        if (found < 0) {
            row[0] = QStringLiteral("Missing");
            addRow(row);
            continue;
        }
        const formats::TRiboInvRec& item = inv[std::size_t(found)];
        row[7] = formats::TpvRiboInventory::ftarnCalcBegDateStr(item.BegDate);
        row[8] = formats::TpvRiboInventory::ftarnCalcEndDateStr(item.EndDate);
        // The date is tested before the length, so a cart that is both out of date and of the
        // wrong length is listed under "Date" alone.
        if (!formats::TpvRiboInventory::ftarnValidDate(item.BegDate, item.EndDate, logDate_)) {
            row[0] = QStringLiteral("Date");
            addRow(row);
            continue;
        }
        if (tolerance_ > 0) {
            const int seconds = formats::TpvRiboGenLog::fLengthStrToSecs(
                rec.bodyField(34, 38).trimmed().rightJustified(5, '0'));
            // A log length of zero gives nothing to compare with, so the element is passed over.
            if (seconds > 0) {
                const int invSeconds = formats::TpvRiboInventory::fCalcLengthSecs(item.AuxMark);
                // Both limits are allowed values: with 210 seconds on the log and a tolerance of
                // 5, an inventory length from 205 to 215 passes, while 204 and 216 are reported.
                if (invSeconds < seconds - tolerance_ || invSeconds > seconds + tolerance_) {
                    row[0] = QStringLiteral("Length");
                    // The Length field shows the log's time first and the inventory's in brackets,
                    // so the two can be compared in one column.
                    row[4] += " (" + formats::TpvRiboInventory::ftarnCalcTimeStr(item.AuxMark) + ")";
                    addRow(row);
                }
            }
        }
    }

    // The memo's texts hold their own line ends.
    auto addText = [this](const QString& text) { memoLines_ << text.split(QStringLiteral("\r\n")); };
    if (!rows_.empty())
        addText(QStringLiteral("\r\n  Log validation has found carts missing or out-of-date. \r\n  See "
                               "validation error list below."));
    const QString complete = platform::DateTimeToStr(platform::fromQDateTime(QDateTime::currentDateTime()));
    addText(QStringLiteral("  ") + "\r\n  Validation Complete: " + complete);
    EndValue->setText(complete);
    memoLines_[errorsLine] = "  Validation Errors: " + QString::number(errorCount_);
    ErrorsValue->setText(number(errorCount_));
    setMemo();
    fillList();
    ReportList->setUpdatesEnabled(true);
}

// Row and counter grow together, and runValidation clears both, so errorCount_ is the number of
// all rows found, whatever the list currently filters out.
void TfrmValidateRiboLog::addRow(const TValidateRow& row) {
    rows_.push_back(row);
    ++errorCount_;
}

// The position in the list is the visible column and the number there is the field of the row.
// Grouping by cart puts field 2 first, so the key leads. Each order must hold all nine fields
// once, because shownRows uses it to turn columns back into fields.
QList<int> TfrmValidateRiboLog::fieldOrder(int view) const {
    if (view == rvGroupByCart)
        return {2, 0, 1, 3, 4, 5, 6, 7, 8};
    return {0, 1, 2, 3, 4, 5, 6, 7, 8};
}

// A row must pass both the view's problem filter and the cart masks. A row without a cart number
// is not held back by the masks.
bool TfrmValidateRiboLog::rowShown(const TValidateRow& row) const {
    switch (filterOf(view_)) {
    case 1:
        if (row[0] != QStringLiteral("Date"))
            return false;
        break;
    case 2:
        if (row[0] != QStringLiteral("Length"))
            return false;
        break;
    case 3:
        if (row[0] != QStringLiteral("Missing"))
            return false;
        break;
    default:
        break;
    }
    if (!row[2].isEmpty() && !masks_.isEmpty())
        return settings::fCartMatchesMaskList(row[2].left(4), masks_);
    return true;
}

// Rebuilds the whole tree from rows_, so it can run after any change of view, masks or results.
// The present sort is kept if the list had entries; coming from an empty list it goes to column 1,
// ascending.
void TfrmValidateRiboLog::fillList() {
    const int sortColumn = ReportList->header()->sortIndicatorSection();
    const Qt::SortOrder order = ReportList->header()->sortIndicatorOrder();
    const bool keepSort = ReportList->topLevelItemCount() > 0 && sortColumn >= 0;
    // Sorting is off while the rows go in; otherwise each insertion could move items, and the
    // order would be worked out again and again.
    ReportList->setSortingEnabled(false);
    ReportList->clear();
    const QList<int> fields = fieldOrder(view_);
    QStringList headers;
    for (int f : fields)
        headers << QString::fromLatin1(fieldCaptions[f]);
    ReportList->setColumnCount(9);
    ReportList->setHeaderLabels(headers);
    const bool grouped = view_ == rvGroupByEType || view_ == rvGroupByCart;
    ReportList->setRootIsDecorated(grouped);
    std::map<QString, QTreeWidgetItem*> groups;
    for (const TValidateRow& row : rows_) {
        if (!rowShown(row))
            continue;
        QStringList texts;
        for (int f : fields)
            texts << row[std::size_t(f)];
        if (!grouped) {
            ReportList->addTopLevelItem(new ReportItem(texts));
            continue;
        }
        const QString key = row[view_ == rvGroupByEType ? 0 : 2];
        // A reference into the map: a new key gives a null pointer, and assigning the new header
        // to it stores the header for the later rows of the same group.
        QTreeWidgetItem*& group = groups[key];
        if (!group) {
            auto* header = new ReportItem(QStringList{key});
            header->groupKey = key;
            group = header;
            group->setFirstColumnSpanned(true);
            ReportList->addTopLevelItem(group);
        }
        group->addChild(new ReportItem(texts));
    }
    for (auto& [key, group] : groups) {
        // The count is known only after all rows are in, so the text becomes, say, "Date (12)"
        // here, while groupKey keeps plain "Date" for sorting.
        group->setText(0, key + " (" + QString::number(group->childCount()) + ")");
        group->setExpanded(true);
    }
    ReportList->setSortingEnabled(true);
    ReportList->sortByColumn(keepSort ? sortColumn : 1, keepSort ? order : Qt::AscendingOrder);
}

// Reads the rows from the list and not from rows_, which gives them filtered and in the order on
// screen. Each column goes back to its field: when grouped by cart, column 0 is stored in field 2.
// Group headers are left out and only their children are returned.
std::vector<TValidateRow> TfrmValidateRiboLog::shownRows() const {
    std::vector<TValidateRow> out;
    const QList<int> fields = fieldOrder(view_);
    auto take = [&](const QTreeWidgetItem* item) {
        TValidateRow row;
        for (int c = 0; c < 9; ++c)
            row[std::size_t(fields[c])] = item->text(c);
        out.push_back(row);
    };
    const bool grouped = view_ == rvGroupByEType || view_ == rvGroupByCart;
    for (int i = 0; i < ReportList->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* top = ReportList->topLevelItem(i);
        if (!grouped) {
            take(top);
            continue;
        }
        for (int c = 0; c < top->childCount(); ++c)
            take(top->child(c));
    }
    return out;
}

// Files the widths under view_, so it has to run while view_ still names the view on screen.
void TfrmValidateRiboLog::saveViewWidths() {
    QList<int> widths;
    for (int c = 0; c < ReportList->columnCount(); ++c)
        widths << ReportList->columnWidth(c);
    widths_[std::size_t(view_)] = widths;
}

void TfrmValidateRiboLog::applyViewWidths() {
    const QList<int>& widths = widths_[std::size_t(view_)];
    for (int c = 0; c < widths.size() && c < ReportList->columnCount(); ++c)
        ReportList->setColumnWidth(c, widths[c]);
}

void TfrmValidateRiboLog::setView(int view) {
    if (view < 0 || view >= ValidateViewCount)
        return;
    // Must come before view_ changes, or the old view's widths would be stored under the new one.
    saveViewWidths();
    view_ = view;
    if (ViewCombo->currentIndex() != view) {
        // Without the block, moving the box would signal and call setView again from within
        // itself.
        const QSignalBlocker block(ViewCombo);
        ViewCombo->setCurrentIndex(view);
    }
    fillList();
    // A new view starts sorted on column 1, which is the time in most views and the problem when
    // grouped by cart.
    ReportList->sortByColumn(1, Qt::AscendingOrder);
    applyViewWidths();
    pUpdateReportButtons();
}

// Builds the name from the six-digit log date and the station: "North/South" ends up as
// "North_South_Validate.TXT" after the date. The replacement is made on a copy, so the titles keep
// the real name.
QString TfrmValidateRiboLog::proposedReportName() const {
    // The station's name may hold a path separator.
    QString station = station_;
    station.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
    return platform::FormatDateTime(QStringLiteral("mmddyy"), logDate_) + station + "_Validate." + "TXT";
}

QStringList TfrmValidateRiboLog::reportLines() const {
    const QString rule(reportWidth, QLatin1Char('-'));
    QStringList lines;
    lines << rule;
    lines << centred("Log Validatation Report: " +
                         platform::FormatDateTime(QStringLiteral("dddd mmm dd, yyyy"), logDate_) + " for " +
                         station_,
                     reportWidth);
    lines << rule;
    // The memo gives the number of all problems found, while the rows below are only those shown.
    // With a filter on, the report can list fewer rows than its error count.
    lines << memoLines_;
    lines << rule;
    QString heading;
    for (int f = 0; f < 8; ++f)
        heading += padRight(QString::fromLatin1(fieldCaptions[f]), fieldWidths[f]);
    lines << heading + QString::fromLatin1(fieldCaptions[8]);
    lines << rule;
    for (const TValidateRow& row : shownRows()) {
        QString line;
        for (int f = 0; f < 8; ++f)
            line += padRight(row[std::size_t(f)], fieldWidths[f]);
        lines << line + row[8];
    }
    return lines;
}

bool TfrmValidateRiboLog::saveReport(const QString& fileName, QString* error) {
    return ui::writeTextListFile(fileName, reportLines(), error);
}

void TfrmValidateRiboLog::pSaveReport() {
    platform::FileRequest request;
    request.kind = platform::FileRequestKind::Save;
    request.title = QStringLiteral("Save Validation Report");
    request.filter = QStringLiteral("Validation Reports (*.TXT)|*.TXT|All Files (*.*)|*.*");
    request.defaultExtension = QStringLiteral("TXT");
    request.fileName = proposedReportName();
    request.owner = this;
    // A cancelled dialog or an empty name ends the save with nothing written and no message.
    if (!platform::dialogs().chooseFile(request) || request.fileName.isEmpty())
        return;
    const QString name = request.fileName;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString error;
    const bool ok = saveReport(name, &error);
    // Override cursors stack, so this undoes the one set above, and does so before the warning so
    // that the user does not meet a wait cursor there.
    QApplication::restoreOverrideCursor();
    if (!ok) {
        log(QStringLiteral("pSaveReport"),
            kName + " Unable to save the validation report to " + name + ": " + error);
        platform::TimedMessageDlg("Unable to save the validation report to " + name + ":\r\n" + error,
                                  platform::MsgDlgType::mtWarning, platform::mbOK, 0, platform::mrNone, this,
                                  0);
    }
}

// Returns the number of pages, or 0 if painting cannot start on the printer. The rows are taken
// once from shownRows, so the pages follow the list's filter and order, without group headings.
int TfrmValidateRiboLog::printReport(QPrinter& printer) {
    QPainter p;
    if (!p.begin(&printer))
        return 0;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    // Only the size of the printable area is used; all drawing is relative to its top left corner.
    const QRect area(0, 0, page.width(), page.height());
    QFont font(QStringLiteral("Arial"), 9);
    QFont bold = font;
    bold.setBold(true);
    p.setFont(font);
    const int lineHeight = QFontMetrics(font, &printer).lineSpacing();
    const QString title = "Log Validatation Report: " +
                          platform::FormatDateTime(QStringLiteral("dddd mmm dd, yyyy"), logDate_) + " for " +
                          station_;
    // The sort indicator counts visible columns, so it is translated into a field first: when
    // grouped by cart, column 0 is named "Cart". Without a usable column the heading falls back to
    // field 1, the time.
    const int sortField = fieldOrder(view_).value(ReportList->header()->sortIndicatorSection(), 1);
    const QString sortLine =
        "[ " + viewTitle(view_) + " View - Sorted on " + QString::fromLatin1(fieldCaptions[sortField]) +
        (ReportList->header()->sortIndicatorOrder() == Qt::DescendingOrder ? " (Descending)" : "") + " ]";
    const QString filterLine = "Cart Filter: " + CartFilterCombo->currentText();
    const QString printed = platform::FormatDateTime(QStringLiteral("mm/dd/yyyy h:mm ampm"),
                                                     platform::fromQDateTime(QDateTime::currentDateTime()));
    // Column positions in proportion to the report's character widths.
    const int units = 9 + 6 + 5 + 25 + 7 + 5 + 7 + 11 + 11;
    std::array<int, 10> x{};
    int acc = 0;
    for (int f = 0; f < 9; ++f) {
        // Multiplying before dividing keeps the precision. The widths add up to 86 units, so on an
        // area 4300 pixels wide the description, which follows 9 + 6 + 5 = 20 units, starts at
        // 1000.
        x[std::size_t(f)] = area.width() * acc / units;
        acc += f < 8 ? fieldWidths[f] : 11;
    }
    const std::vector<TValidateRow> rows = shownRows();
    int pageNumber = 0;
    std::size_t next = 0;
    // The test is at the end so that a report without rows still prints one page with its headings
    // and footer.
    do {
        if (pageNumber > 0)
            printer.newPage();
        ++pageNumber;
        int y = 0;
        p.setFont(bold);
        p.drawText(QRect(0, y, area.width(), lineHeight), Qt::AlignHCenter, title);
        p.setFont(font);
        p.drawText(QRect(0, y, area.width(), lineHeight), Qt::AlignRight, printed);
        y += lineHeight;
        p.drawText(QRect(0, y, area.width(), lineHeight), Qt::AlignHCenter, sortLine);
        y += lineHeight;
        p.drawText(QRect(0, y, area.width(), lineHeight), Qt::AlignHCenter, filterLine);
        y += 2 * lineHeight;
        p.setFont(bold);
        for (int f = 0; f < 9; ++f)
            p.drawText(x[std::size_t(f)], y + lineHeight, QString::fromLatin1(fieldCaptions[f]));
        p.setFont(font);
        y += lineHeight + lineHeight / 2;
        // Keeps the last two line heights free, so that the rows stay clear of the footer. With
        // lines of 50 and an area 3275 high, the rows start at y = 275 and must end by 3175, which
        // gives 58 to a page.
        const int bottom = area.height() - 2 * lineHeight;
        while (next < rows.size() && y + lineHeight <= bottom) {
            for (int f = 0; f < 9; ++f)
                p.drawText(x[std::size_t(f)], y + lineHeight, rows[next][std::size_t(f)]);
            y += lineHeight;
            ++next;
        }
        const int footer = area.height() - lineHeight;
        p.drawText(QRect(0, footer, area.width(), lineHeight), Qt::AlignLeft, fileName_);
        p.drawText(QRect(0, footer, area.width(), lineHeight), Qt::AlignHCenter, QStringLiteral("Corvane 2"));
        p.drawText(QRect(0, footer, area.width(), lineHeight), Qt::AlignRight,
                   "Page: " + QString::number(pageNumber));
    } while (next < rows.size());
    p.end();
    QApplication::restoreOverrideCursor();
    return pageNumber;
}

void TfrmValidateRiboLog::pPrintReport() {
    QPrinter printer;
    if (!choosePrinter || !choosePrinter(printer, this))
        return;
    printReport(printer);
}

// Opens a validation window, or brings the visible one forward. The window pointer belongs to the
// caller and is set here; being a QPointer, it turns null when the window deletes itself on close.
void pDoLogValidate(QWidget* mainWindow, QPointer<TfrmValidateRiboLog>& window,
                    const std::vector<formats::TRiboLogRec>* log, const QString& fileName,
                    platform::TDateTime logDate, const formats::TRiboInvArray* inventory,
                    const QString& stationName) {
    auto info = [mainWindow](const QString& text) {
        platform::TimedMessageDlg(text, platform::MsgDlgType::mtInformation, platform::mbOK, 0,
                                  platform::mrNone, mainWindow, 0);
    };
    // Null arrays are caught here, before log->size() is read below and before they are copied. An
    // empty inventory is refused too, as it would report each cart as missing.
    if (!log || !inventory || inventory->empty()) {
        info(QStringLiteral("You must have both a valid log and valid inventory to validate."));
        return;
    }
    if (log->size() <= 1) {
        info(QStringLiteral("There are no elements on the log to validate."));
        return;
    }
    // A visible window is only restored to normal size and raised. The log and inventory passed in
    // are not validated in that case, and its earlier results stay.
    if (window && window->isVisible()) {
        window->setWindowState(window->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
        window->raise();
        window->activateWindow();
        return;
    }
    auto* form = new TfrmValidateRiboLog(mainWindow);
    window = form;
    form->pSetCaptionPrefix(QStringLiteral("Corvane 2 Log Validation -"));
    form->pSetSignature(QStringLiteral("Corvane"));
    form->pUpdateReportButtons();
    form->pSetLogInfo(fileName, QStringLiteral("Corvane 2"), logDate, stationName);
    form->show();
    form->repaint();
    // The arrays as they are now; the window validates its own copies of them.
    auto logCopy = std::make_shared<std::vector<formats::TRiboLogRec>>(*log);
    auto invCopy = std::make_shared<formats::TRiboInvArray>(*inventory);
    QPointer<TfrmValidateRiboLog> guard(form);
    // The delay returns control to the event loop, so the new window appears before the check
    // starts. The lambda shares ownership of the copies, so the caller may change or free its
    // arrays meanwhile. With form as the context, the call is dropped if the window is destroyed
    // first.
    QTimer::singleShot(250, form, [guard, logCopy, invCopy, fileName] {
        if (!guard)
            return;
        guard->fValidate_Log(*logCopy, *invCopy, true);
        eventlog::pLogEvent(QStringLiteral("pDoLogValidate"), "Log validated. [ " + fileName + " ]",
                            eventlog::llNormal);
    });
}

} // namespace admin
