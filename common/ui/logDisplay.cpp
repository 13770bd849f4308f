/*
 * Holds a log in list_ and shows it through two layers: source_ serves the cell values and model_
 * filters and colours them for the grid. Searches, lastFound_ and list access count data rows,
 * while the grid and the navigator count displayed rows, so each crossing goes through mapToSource
 * or mapFromSource. Model signals lead to updateCounts, which also refreshes the commands. The
 * settings file and section names have to be set before the window is shown, because the first
 * showEvent reads the search state and done writes it back.
 */
#include "common/ui/logDisplay.h"

#include "common/settings/pvIniFile.h"
#include "common/ui/aboutDX.h"
#include "common/ui/logViewSearch.h"
#include "common/ui/qGridExportProperties.h"
#include "common/ui/statusDlg.h"
#include "common/ui/waitCursor.h"
#include "platform/dialogservice.h"
#include "platform/files.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

#include <memory>

namespace ui {

using formats::TRiboLogDataSource;

namespace {

// Indexed by the data source's column number, so the order here must follow its column constants.
// The names and captions also go into exports, and the captions into the search dialog and its
// messages.
const LogColumn columns[TRiboLogDataSource::ColumnCount] = {
    {"ID", "ID", 50},
    {"LogTime", "Log Time", 60},
    {"AiredOK", "Aired OK", 50},
    {"TimeAired", "Time Aired", 60},
    {"LineType", "Line Type", 50},
    {"DirType", "Dir Type", 30},
    {"CartNo", "Cart No", 55},
    {"Description", "Description", 220},
    {"Length", "Length", 70},
    {"TypeCode", "Type Code", 40},
    {"RelayCustNo", "Relay / Cust#", 50},
    {"ProdCode", "Prod Code", 55},
    {"Title", "Title", 150},
    {"Artist", "Artist", 150},
    {"RecordID", "Record ID", 55},
};

const QString blfFilter = QStringLiteral("Binary Log File (*.BLF)|*.BLF|All Files (*.*)|*.*");
constexpr int maxRecent = 15;

QString boolText(bool b) {
    return b ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

const LogColumn& logColumn(int column) {
    // An index out of range is clamped to the nearest column: -1, the search column before any
    // search, gives "ID", and 20 gives "Record ID".
    return columns[qBound(0, column, int(TRiboLogDataSource::ColumnCount) - 1)];
}

QString formatCount(int n) {
    if (n == 0)
        return QString();
    QString digits = QString::number(qAbs(n));
    // Working from the right keeps the positions still to come valid after an insert. 1234567 gets
    // commas at 4 and then 1, giving 1,234,567; 123 starts at 0, so the loop never runs and no
    // leading comma appears.
    for (int i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, ',');
    return n < 0 ? '-' + digits : digits;
}

TLogGridModel::TLogGridModel(TRiboLogDataSource* source, QObject* parent)
    : QSortFilterProxyModel(parent), source_(source) {
    setSourceModel(source);
}

// Invalidating the filter makes the proxy ask filterAcceptsRow again, so the grid follows the new
// set at once.
void TLogGridModel::setFilterSet(const FilterSet& set) {
    filter_ = set;
    invalidateFilter();
}

bool TLogGridModel::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
    const formats::TRiboLogList* list = source_->List();
    if (!list || sourceRow < 0 || sourceRow >= list->Count())
        return false;
    return filterMatches(filter_, list->Item(sourceRow));
}

QVariant TLogGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    // The proxy drops rows but leaves columns alone, so the row alone needs mapping to the source.
    const int row = mapToSource(index).row();
    const int column = index.column();
    const formats::TRiboLogList* list = source_->List();
    // A row outside the list gets an empty type, which matches none of the styles below and so
    // leaves the default look.
    const QString type = list && row >= 0 && row < list->Count() ? list->Item(row).LineType : QString();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        // This column is drawn as a check mark through CheckStateRole, so it gives no text or
        // tooltip.
        if (column == TRiboLogDataSource::colAiredOK)
            return {};
        return source_->GetValue(row, column).toString();
    case Qt::CheckStateRole:
        // A false "Aired OK" is left empty: no check box.
        if (column == TRiboLogDataSource::colAiredOK && source_->GetValue(row, column).toBool())
            return Qt::Checked;
        return {};
    case Qt::ForegroundRole:
        // D and L share this navy text and are told apart by their backgrounds, cyan for D and
        // yellow for L.
        if (type == QLatin1String("D") || type == QLatin1String("L"))
            return QColor(0, 0, 128);
        if (type == QLatin1String("P"))
            return QColor(255, 255, 0);
        return {};
    case Qt::BackgroundRole:
        if (type == QLatin1String("D"))
            return QColor(0, 255, 255);
        if (type == QLatin1String("P"))
            return QColor(0, 128, 128);
        if (type == QLatin1String("L"))
            return QColor(255, 255, 0);
        return {};
    case Qt::FontRole:
        if (type == QLatin1String("D") || type == QLatin1String("P") || type == QLatin1String("L")) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return {};
    default:
        return {};
    }
}

QVariant TLogGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < TRiboLogDataSource::ColumnCount)
        return QString::fromLatin1(columns[section].caption);
    return QSortFilterProxyModel::headerData(section, orientation, role);
}

Qt::ItemFlags TLogGridModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    // With neither the editable nor the user-checkable flag, a click on the "Aired OK" mark cannot
    // change it.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

TfrmLogDisplay::TfrmLogDisplay(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmLogDisplay"));
    setWindowTitle(QStringLiteral("Log Display"));
    // The source keeps the address of list_, and LoadFromStream refills that same object, so the
    // pointer stays good for the window's life.
    source_ = new TRiboLogDataSource(&list_, this);
    model_ = new TLogGridModel(source_, this);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // The main menu exists for its commands and keys, but only the toolbar is shown.
    menuBar_ = new QMenuBar(this);
    fileMenu_ = menuBar_->addMenu(QStringLiteral("&File"));
    QMenu* exportSub = fileMenu_->addMenu(QStringLiteral("Export Displayed Data"));
    exportSub->addAction(QStringLiteral("Export to HTML (*.HTM)"), this, [this] { Export(ekHTML); });
    exportSub->addAction(QStringLiteral("Export to XML (*.XML)"), this, [this] { Export(ekXML); });
    exportSub->addAction(QStringLiteral("Export to Excel (*.XLS)"), this, [this] { Export(ekExcel); });
    exportSub->addAction(QStringLiteral("Export to Text (*.TXT)"), this, [this] { Export(ekText); });
    exportMenu_ = exportSub->menuAction();
    auto* open =
        fileMenu_->addAction(QStringLiteral("Open Binary Log File (*.BLF)"), this, &TfrmLogDisplay::OpenBLF);
    save_ = fileMenu_->addAction(QStringLiteral("Save to Binary Log File (*.BLF)"), this,
                                 &TfrmLogDisplay::SaveBLF);
    fileMenu_->addSeparator();
    fileMenu_->addAction(QStringLiteral("E&xit"), this, &QDialog::close);
    QMenu* edit = menuBar_->addMenu(QStringLiteral("&Edit"));
    search_ = edit->addAction(QStringLiteral("Search"), this, &TfrmLogDisplay::Search);
    search_->setShortcut(Qt::Key_F11);
    searchAgain_ = edit->addAction(QStringLiteral("Search Again"), this, &TfrmLogDisplay::SearchAgain);
    searchAgain_->setShortcut(Qt::Key_F12);
    // Adding both actions to the dialog ties F11 and F12 to the window itself, so they do not
    // depend on the hidden menu bar.
    addAction(search_);
    addAction(searchAgain_);
    QMenu* help = menuBar_->addMenu(QStringLiteral("&Help"));
    help->addAction(QStringLiteral("About"), this, &TfrmLogDisplay::About);
    menuBar_->hide();

    toolBar_ = new QToolBar(this);
    toolBar_->addAction(search_);
    toolBar_->addAction(searchAgain_);
    toolBar_->addAction(QStringLiteral("Custom Filter"), this, &TfrmLogDisplay::CustomFilter);
    outer->addWidget(toolBar_);

    grid_ = new QTableView(this);
    grid_->setObjectName(QStringLiteral("tvLog"));
    grid_->setModel(model_);
    grid_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setShowGrid(false);
    // Rows stay in log order, which lets a search that walks the list also move steadily up or
    // down the grid.
    grid_->setSortingEnabled(false);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->horizontalHeader()->setDefaultAlignment(
        Qt::Alignment::fromInt(int(Qt::AlignCenter) | int(Qt::TextWordWrap)));
    grid_->verticalHeader()->hide();
    QPalette pal = grid_->palette();
    pal.setColor(QPalette::Base, QColor(255, 255, 241));
    grid_->setPalette(pal);
    for (int c = 0; c < TRiboLogDataSource::ColumnCount; ++c)
        grid_->setColumnWidth(c, columns[c].width);
    // Hiding the ID column also keeps it out of the search fields and the exports, since both skip
    // hidden columns.
    grid_->setColumnHidden(TRiboLogDataSource::colId, true);
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    outer->addWidget(grid_, 1);

    popup_ = new QMenu(this);
    // The popup shares the File menu's submenu and actions, so enabling or disabling one of them
    // takes effect in both menus.
    popup_->addMenu(exportSub);
    popup_->addAction(open);
    popup_->addAction(save_);
    connect(grid_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { popup_->popup(grid_->viewport()->mapToGlobal(pos)); });
    // The commands are checked again each time either menu opens, which catches changes to the
    // list made through list() without a model signal.
    connect(fileMenu_, &QMenu::aboutToShow, this, &TfrmLogDisplay::updateCommands);
    connect(popup_, &QMenu::aboutToShow, this, &TfrmLogDisplay::updateCommands);

    // The record navigator: moves only, no edit buttons.
    auto* navigator = new QToolBar(this);
    navigator->setObjectName(QStringLiteral("Navigator"));
    // -2 and 2 stand for the first and last row; -1 and 1 are steps from the current one. Steps
    // are clamped: on the last of 10 rows, Next asks for row 10 and stays on 9. With no current
    // row the step counts from row 0, so Next goes to row 1.
    auto move = [this](int to) {
        const int rows = model_->rowCount();
        if (rows == 0)
            return;
        const int current = grid_->currentIndex().isValid() ? grid_->currentIndex().row() : 0;
        const int target = to == -2 ? 0 : to == 2 ? rows - 1 : qBound(0, current + to, rows - 1);
        grid_->setCurrentIndex(model_->index(target, TRiboLogDataSource::colLogTime));
    };
    navigator->addAction(QStringLiteral("|<"), this, [move] { move(-2); })
        ->setToolTip(QStringLiteral("First"));
    navigator->addAction(QStringLiteral("<"), this, [move] { move(-1); })
        ->setToolTip(QStringLiteral("Prior"));
    navigator->addAction(QStringLiteral(">"), this, [move] { move(1); })->setToolTip(QStringLiteral("Next"));
    navigator->addAction(QStringLiteral(">|"), this, [move] { move(2); })->setToolTip(QStringLiteral("Last"));
    outer->addWidget(navigator);

    auto* status = new QStatusBar(this);
    total_ = new QLabel(this);
    displayed_ = new QLabel(this);
    status->addWidget(total_, 1);
    status->addWidget(displayed_, 1);
    outer->addWidget(status);

    // Loads and filter changes reach the status bar through these signals, whichever code caused
    // them.
    connect(model_, &QAbstractItemModel::layoutChanged, this, &TfrmLogDisplay::updateCounts);
    connect(model_, &QAbstractItemModel::modelReset, this, &TfrmLogDisplay::updateCounts);
    connect(model_, &QAbstractItemModel::rowsInserted, this, &TfrmLogDisplay::updateCounts);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, &TfrmLogDisplay::updateCounts);
    resize(900, 560);
    // Run once by hand because no signal has come yet: the list is empty, so this also starts with
    // search, export and save disabled.
    updateCounts();
}

// list_ is a member and is destroyed before the child widgets, which the QObject base deletes
// later. Without this step the grid could still ask for rows of a list that is gone.
TfrmLogDisplay::~TfrmLogDisplay() {
    // The view lets go of the model before the list that it reads goes.
    grid_->setModel(nullptr);
}

void TfrmLogDisplay::logEvent(const QString& text) {
    // Calling an empty std::function throws, so a window without a handler drops its events here.
    if (OnLogEvent)
        OnLogEvent(this, objectName(), text);
}

// The grid and counts are refreshed whether or not the load succeeded, so they match whatever
// list_ holds afterwards. The outcome is logged here, so callers need not log it again.
bool TfrmLogDisplay::LoadFromStream(QIODevice& stream) {
    QString error;
    const bool ok = formats::LoadRiboLogFromStream(stream, list_, error);
    logEvent(ok ? QStringLiteral("Log LoadFromStream successful.") : error);
    grid_->setUpdatesEnabled(false);
    for (int c = 0; c < TRiboLogDataSource::ColumnCount; ++c)
        grid_->setColumnHidden(c, c == TRiboLogDataSource::colId);
    // The source announces the new data before updateCounts runs, because the displayed count is
    // read from the proxy. Painting is held back meanwhile, so the column and row changes appear
    // together.
    source_->DataChanged();
    grid_->setUpdatesEnabled(true);
    updateCounts();
    return ok;
}

int TfrmLogDisplay::displayedCount() const {
    return model_->rowCount();
}

void TfrmLogDisplay::updateCounts() {
    total_->setText(QStringLiteral("  Total Records: ") + formatCount(list_.Count()));
    displayed_->setText(QStringLiteral("  Displayed Records: ") + formatCount(displayedCount()));
    updateCommands();
}

// Search and save depend on the whole list, export on the rows that pass the filter. A filter that
// hides every row therefore disables export but leaves saving possible.
void TfrmLogDisplay::updateCommands() {
    search_->setEnabled(list_.Count() > 0);
    searchAgain_->setEnabled(list_.Count() > 0);
    exportMenu_->setEnabled(displayedCount() > 0);
    save_->setEnabled(list_.Count() > 0);
}

QString TfrmLogDisplay::searchTextOf(int row, int column) const {
    if (row < 0 || row >= list_.Count())
        return QString();
    // The log time is compared as the item keeps it, whatever the grid shows for it.
    if (column == TRiboLogDataSource::colLogTime)
        return list_.Item(row).LogTimeText;
    return source_->GetValue(row, column).toString();
}

int TfrmLogDisplay::focusedRow() const {
    const QModelIndex current = grid_->currentIndex();
    // The grid's current row is a displayed row; callers get the data row behind it. If the filter
    // hides data rows 0 and 1, focus on the top grid row gives 2.
    return current.isValid() ? model_->mapToSource(current).row() : -1;
}

// Takes a data row and returns false when the filter hides it, because mapFromSource then gives an
// invalid index. runSearch relies on this to pass over hidden matches.
bool TfrmLogDisplay::focusRow(int row) {
    // The lower bound of 1 keeps the current cell off the hidden ID column when the search column
    // is 0 or still -1.
    const QModelIndex at = model_->mapFromSource(source_->index(row, qMax(1, searchColumn_)));
    if (!at.isValid())
        return false;
    grid_->setCurrentIndex(at);
    grid_->selectionModel()->select(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    grid_->scrollTo(at);
    return true;
}

void TfrmLogDisplay::Search() {
    if (list_.Count() == 0)
        return;
    TfrmLogViewSearch dlg(this);
    std::vector<std::pair<QString, int>> fields;
    // Each caption travels with its column number, since the skipped columns make positions in the
    // dialog's list differ from those in the table.
    for (int c = 0; c < TRiboLogDataSource::ColumnCount; ++c)
        if (!grid_->isColumnHidden(c) && c != TRiboLogDataSource::colAiredOK)
            fields.emplace_back(QString::fromLatin1(columns[c].caption), c);
    dlg.setFields(fields);
    dlg.setRecent(recent_);
    dlg.setShowBackward(true);
    dlg.setSearch(searchColumn_, searchText_, anywhere_, backward_);
    if (dlg.exec() != QDialog::Accepted)
        return;
    searchFor(dlg.column(), dlg.text(), dlg.anywhere(), dlg.backward());
}

// Goes on from the last hit, not from the focused row, in the direction and column last used.
// lastFound_ is not among the stored settings, so the first use after creating the window opens
// the dialog even when a search text was read back.
void TfrmLogDisplay::SearchAgain() {
    if (lastFound_ >= 0 && !searchText_.isEmpty() && searchColumn_ >= 0) {
        runSearch(lastFound_, true);
        return;
    }
    Search();
}

void TfrmLogDisplay::searchFor(int column, const QString& text, bool anywhere, bool backward) {
    searchColumn_ = column;
    searchText_ = text;
    anywhere_ = anywhere;
    backward_ = backward;
    // Removing the text first moves a repeated search to the top instead of listing it twice: A,
    // B, C and then a search for C gives C, A, B. The comparison is case-sensitive, so "abc" and
    // "ABC" remain two entries, although the search itself ignores case.
    recent_.removeAll(text);
    recent_.prepend(text);
    while (recent_.size() > maxRecent)
        recent_.removeLast();
    // A focused row is taken as already seen and the search moves off it; with no focus, a forward
    // search tests row 0 as well.
    const int focused = focusedRow();
    if (focused >= 0)
        runSearch(focused, true);
    else
        runSearch(0, false);
}

// Walks the data rows from start and stops at the first match that the grid can show. A hit moves
// the focus and is kept in lastFound_; a miss leaves lastFound_ alone and tells the user.
void TfrmLogDisplay::runSearch(int start, bool fromFocusedRow) {
    const int count = list_.Count();
    auto matches = [&](int row) {
        const QString value = searchTextOf(row, searchColumn_);
        return anywhere_ ? value.contains(searchText_, Qt::CaseInsensitive)
                         : value.startsWith(searchText_, Qt::CaseInsensitive);
    };
    // Single selection holds while the hit is being selected; extended selection is put back
    // before the message, so it returns on a hit and on a miss.
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->clearSelection();
    int found = -1;
    if (backward_) {
        // Starts one row above start, and a start of 0 goes round to the end. With 5 rows, start 3
        // tests 2, 1, 0, and start 0 tests 4 down to 0.
        for (int r = start == 0 ? count - 1 : start - 1; r >= 0 && found < 0; --r)
            if (matches(r) && focusRow(r))
                found = r;
    } else {
        // A focused row (or the last one found) is where the search stands; without one the
        // search begins at the first row and tests it too.
        for (int r = fromFocusedRow ? start + 1 : start; r < count && found < 0; ++r)
            if (matches(r) && focusRow(r))
                found = r;
    }
    grid_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    if (found >= 0) {
        lastFound_ = found;
        return;
    }
    platform::ShowInformation(
        (start == 0 ? QStringLiteral("No instances of ") : QStringLiteral("No further instances of ")) + '"' +
            searchText_ + '"' + QStringLiteral(" were found in column ") + '"' +
            QString::fromLatin1(logColumn(searchColumn_).caption) + '"' + '.',
        this);
}

void TfrmLogDisplay::CustomFilter() {
    TfrmLogFilter dlg(this);
    // The dialog begins with the filter in force, and cancelling it leaves that filter as it is.
    dlg.setFilterSet(model_->filterSet());
    if (dlg.exec() == QDialog::Accepted)
        applyFilter(dlg.filterSet());
}

void TfrmLogDisplay::applyFilter(const FilterSet& set) {
    model_->setFilterSet(set);
    updateCounts();
}

void TfrmLogDisplay::OpenBLF() {
    // Both the file and the section are needed to remember a folder. Without them ini stays null,
    // the prompt starts in the program folder and nothing is written.
    const bool keep = !SettingsFile.isEmpty() && !FolderSection.isEmpty();
    std::unique_ptr<settings::TpvIniFile> ini;
    if (keep)
        ini = std::make_unique<settings::TpvIniFile>(SettingsFile);
    const QString folder = ini ? ini->ReadString(FolderSection, "LastOpenFolder", platform::programFolder())
                               : platform::programFolder();
    const QString path = platform::PromptForFileName(platform::FileRequestKind::Open, QString(), blfFilter,
                                                     QStringLiteral("BLF"), folder, QString(), false, this);
    if (path.isEmpty())
        return;
    // Lets the window repaint where the file prompt was before the load blocks the event loop.
    QCoreApplication::processEvents();
    // The folder is stored before the file is opened, so it is remembered even if the load then
    // fails.
    if (ini)
        ini->WriteString(FolderSection, "LastOpenFolder", QFileInfo(path).absolutePath());
    QFile file(path);
    bool ok = file.open(QIODevice::ReadOnly);
    if (ok)
        ok = LoadFromStream(file);
    else
        logEvent(QStringLiteral("Unable to open %1: %2").arg(path, file.errorString()));
    if (ok)
        setWindowTitle(QStringLiteral("Viewing: ") + path);
    else
        platform::ShowWarning(QStringLiteral("Unable to load: ") + path + '.', this);
}

void TfrmLogDisplay::SaveBLF() {
    // The save action is disabled for an empty list, but this method is public and can be called
    // without it.
    if (list_.Count() == 0) {
        platform::ShowInformation(QStringLiteral("There is no data to save."), this);
        return;
    }
    const bool keep = !SettingsFile.isEmpty() && !FolderSection.isEmpty();
    std::unique_ptr<settings::TpvIniFile> ini;
    if (keep)
        ini = std::make_unique<settings::TpvIniFile>(SettingsFile);
    const QString folder = ini ? ini->ReadString(FolderSection, "LastSaveFolder", platform::programFolder())
                               : platform::programFolder();
    const QString path = platform::PromptForFileName(platform::FileRequestKind::Save, QString(), blfFilter,
                                                     QStringLiteral("BLF"), folder, QString(), true, this);
    if (path.isEmpty())
        return;
    if (ini)
        ini->WriteString(FolderSection, "LastSaveFolder", QFileInfo(path).absolutePath());
    QString error;
    // The whole list is written, including rows that the filter hides; exports are what follow the
    // filter.
    if (formats::SaveRiboLogToFile(path, list_, error)) {
        const QString text = QStringLiteral("Log saved to: ") + path + '.';
        logEvent(text);
        platform::ShowInformation(text, this);
    } else {
        logEvent(error);
        platform::ShowWarning(QStringLiteral("Save log to ") + path + QStringLiteral(" failed!") + '\n' +
                                  QStringLiteral("Error: ") + error,
                              this);
    }
}

// Fills the dialog from the last export of the same kind, as each kind has its own keys.
// Cancelling writes nothing; the new values are stored by exportDisplayed after a successful
// export.
void TfrmLogDisplay::Export(ExportKind kind) {
    TfrmQGridExportProperties dlg(this);
    dlg.setKind(kind);
    const bool keep = !SettingsFile.isEmpty() && !ExportSection.isEmpty();
    const ExportKeys& keys = exportKeys(kind);
    if (keep) {
        settings::TpvIniFile ini(SettingsFile);
        dlg.setFileName(ini.ReadString(ExportSection, keys.lastFile, QString()));
        dlg.setExportAll(ini.ReadBool(ExportSection, keys.saveAll, true));
        dlg.setExpandGroups(ini.ReadBool(ExportSection, keys.expandGroups, false));
    }
    if (dlg.exec() != QDialog::Accepted)
        return;
    exportDisplayed(kind, dlg.fileName(), dlg.exportAll(), dlg.expandGroups());
}

// Builds the export from the visible columns and the rows that pass the filter. With all false,
// those rows are narrowed further to the selected ones, and an empty selection gives headings
// without rows.
ExportTable TfrmLogDisplay::displayedTable(bool all) const {
    ExportTable t;
    QList<int> shown;
    for (int c = 0; c < TRiboLogDataSource::ColumnCount; ++c)
        if (!grid_->isColumnHidden(c)) {
            shown << c;
            t.names << QString::fromLatin1(columns[c].name);
            t.captions << QString::fromLatin1(columns[c].caption);
        }
    const QItemSelectionModel* selection = grid_->selectionModel();
    for (int r = 0; r < model_->rowCount(); ++r) {
        if (!all && !selection->isRowSelected(r, QModelIndex()))
            continue;
        // r counts displayed rows, while source_ wants a data row. Column 0 serves for the mapping
        // even though the grid hides it.
        const int row = model_->mapToSource(model_->index(r, 0)).row();
        QStringList values;
        for (int c : shown) {
            // Values come from source_ and not from model_, which returns no display text for
            // "Aired OK".
            const QVariant v = source_->GetValue(row, c);
            if (c == TRiboLogDataSource::colAiredOK) {
                values << (v.toBool() ? QStringLiteral("True") : QStringLiteral("False"));
                continue;
            }
            // The blanks that fill a fixed field out are not part of its text.
            QString text = v.toString();
            while (text.endsWith(' '))
                text.chop(1);
            values << text;
        }
        t.rows.push_back(values);
    }
    return t;
}

// Returns whether the file was written. Success is logged and its choices stored; failure is
// logged and shown in a warning, and the stored settings stay as they were.
bool TfrmLogDisplay::exportDisplayed(ExportKind kind, const QString& fileName, bool all, bool expandGroups) {
    QString path = fileName;
    // The kind's extension is added just to names that have none. "log.2" counts as having the
    // suffix "2" and is left as it is.
    if (QFileInfo(path).suffix().isEmpty())
        path += '.' + exportExtension(kind);
    // The total panel doubles as a progress line during the export, so its text is kept here and
    // put back on success and on failure.
    const QString keptPanel = total_->text();
    bool ok = false;
    {
        // The enclosing block sets the lifetime of the wait cursor and the status dialog: both are
        // gone before the panel text is restored.
        WaitCursor wait;
        total_->setText(QStringLiteral("Exporting ") + path);
        QCoreApplication::processEvents();
        TfrmStatusDlg status(this);
        status.Setup(false, false, QStringLiteral("Exporting ") + path, QStringLiteral("Export"));
        status.show();
        // The export runs on this thread, so the status dialog must get its paint events now or it
        // would stay blank until the end.
        QCoreApplication::processEvents();
        QString error;
        ok = platform::writeFileAtomically(
            path, exportTable(kind, displayedTable(all), QFileInfo(path).completeBaseName()), &error);
        if (ok) {
            logEvent(exportLogLead(kind) + path + '.');
            if (!SettingsFile.isEmpty() && !ExportSection.isEmpty()) {
                settings::TpvIniFile ini(SettingsFile);
                const ExportKeys& keys = exportKeys(kind);
                ini.WriteString(ExportSection, keys.lastFile, path);
                ini.WriteString(ExportSection, keys.saveAll, boolText(all));
                ini.WriteString(ExportSection, keys.expandGroups, boolText(expandGroups));
            }
        } else {
            const QString text = QStringLiteral("Unable to export to %1: %2").arg(path, error);
            logEvent(text);
            // The status dialog is hidden first so that it does not stand beside the modal
            // warning.
            status.hide();
            platform::ShowWarning(text, this);
        }
    }
    total_->setText(keptPanel);
    return ok;
}

void TfrmLogDisplay::About() {
    TfrmAboutDX about(this);
    about.setSignatureSize(26);
    about.SetInfo(AboutName, AboutVersion, AboutNotice);
    about.exec();
}

void TfrmLogDisplay::readSearchSettings() {
    if (SettingsFile.isEmpty() || SearchSection.isEmpty())
        return;
    settings::TpvIniFile ini(SettingsFile);
    // A missing key gives 0, so after this read the search column is no longer -1 even in a new
    // settings file.
    searchColumn_ = ini.ReadInteger(SearchSection, "FieldIdx", 0);
    searchText_ = ini.ReadString(SearchSection, "LookFor", QString());
    anywhere_ = ini.ReadBool(SearchSection, "SearchAnywhere", false);
    backward_ = ini.ReadBool(SearchSection, "BackwardSearch", false);
    recent_.clear();
    const int count = ini.ReadInteger(SearchSection, "Count", 0);
    // Reading ends at the stored count or at 15 texts, whichever comes first, and empty entries
    // take no place. With a count of 20 and just ST3 empty, ST1 to ST16 are read.
    for (int i = 1; i <= count && recent_.size() < maxRecent; ++i) {
        const QString text = ini.ReadString(SearchSection, QStringLiteral("ST%1").arg(i), QString());
        if (!text.isEmpty())
            recent_ << text;
    }
}

void TfrmLogDisplay::writeSearchSettings() {
    if (SettingsFile.isEmpty() || SearchSection.isEmpty())
        return;
    settings::TpvIniFile ini(SettingsFile);
    ini.WriteString(SearchSection, "FieldIdx", QString::number(searchColumn_));
    ini.WriteString(SearchSection, "LookFor", searchText_);
    ini.WriteString(SearchSection, "SearchAnywhere", boolText(anywhere_));
    ini.WriteString(SearchSection, "BackwardSearch", boolText(backward_));
    // With no recent texts, the count and entries already in the file are left untouched.
    if (recent_.isEmpty())
        return;
    ini.WriteString(SearchSection, "Count", QString::number(recent_.size()));
    // Keys count from 1, as readSearchSettings expects: the newest text goes to ST1 and so keeps
    // its place at the top.
    for (int i = 0; i < recent_.size(); ++i)
        ini.WriteString(SearchSection, QStringLiteral("ST%1").arg(i + 1), recent_[i]);
}

// Settings are read here and not in the constructor because the caller fills in the file and
// section names after construction. started_ keeps a repeated show event from reading them again
// and losing searches made since.
void TfrmLogDisplay::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (started_)
        return;
    started_ = true;
    logEvent(QStringLiteral("Starting."));
    readSearchSettings();
}

// Accepting, rejecting and closing the dialog end up here, so the search state is saved on each of
// those ways out. Clearing started_ makes a later show log its start and read the settings again;
// a window that was never shown writes nothing.
void TfrmLogDisplay::done(int result) {
    if (started_) {
        started_ = false;
        logEvent(QStringLiteral("Closing."));
        writeSearchSettings();
    }
    QDialog::done(result);
}

} // namespace ui
