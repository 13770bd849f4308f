#pragma once
// TfrmLogDisplay: one log held as a TRiboLogList (a saved log status, or a Binary Log File) in a
// read-only grid of 15 columns, with search, a custom filter, exports of the displayed rows to
// HTML, XML, a spreadsheet or text, and Open and Save of Binary Log Files. Its caller creates
// it, hands it a stream, tells it where to keep its settings, shows it modally and frees it.

#include "common/formats/RiboLogDataSource.h"
#include "common/formats/RiboLogList.h"
#include "common/ui/logExport.h"
#include "common/ui/logFilter.h"

#include <QDialog>
#include <QSortFilterProxyModel>
#include <QStringList>

#include <functional>

class QAction;
class QIODevice;
class QLabel;
class QMenu;
class QMenuBar;
class QTableView;
class QToolBar;

namespace ui {

// The grid's view of the data source: the custom filter, the captions, the row colours of
// directives, program titles and log notes, "Aired OK" as a check shown only when true, and no
// editing.
class TLogGridModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit TLogGridModel(formats::TRiboLogDataSource* source, QObject* parent = nullptr);
    void setFilterSet(const FilterSet& set);
    const FilterSet& filterSet() const { return filter_; }
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    formats::TRiboLogDataSource* source_;
    FilterSet filter_;
};

// The columns: component name suffix, caption and width.
struct LogColumn {
    const char* name;
    const char* caption;
    int width;
};
const LogColumn& logColumn(int column);

// "#,###": thousands with ","; 0 gives an empty text.
QString formatCount(int n);

class TfrmLogDisplay : public QDialog {
    Q_OBJECT
public:
    explicit TfrmLogDisplay(QWidget* parent = nullptr);
    ~TfrmLogDisplay() override;

    // The sections the automation setup window passes for its log data page.
    static constexpr const char* setupSearchSection = "LogSearchMRU";
    static constexpr const char* setupExportSection = "cvLogGridExport";
    static constexpr const char* setupFolderSection = "BLF";

    // Settings given before showing; an empty one switches its use off.
    QString SettingsFile, SearchSection, ExportSection, FolderSection;
    QString AboutName, AboutVersion, AboutNotice;
    // (sender, the window's component name, text).
    std::function<void(QObject*, const QString&, const QString&)> OnLogEvent;

    bool LoadFromStream(QIODevice& stream);

    // The commands.
    void Search();
    void SearchAgain();
    // Steps after the search dialog: the text goes to the top of the recent list, the search runs.
    void searchFor(int column, const QString& text, bool anywhere, bool backward);
    void CustomFilter();
    void applyFilter(const FilterSet& set);
    void OpenBLF();
    void SaveBLF();
    void Export(ExportKind kind);
    // The export once its dialog is answered (status dialog, file, event, settings keys).
    bool exportDisplayed(ExportKind kind, const QString& fileName, bool all, bool expandGroups);
    void About();

    formats::TRiboLogList& list() { return list_; }
    formats::TRiboLogDataSource* dataSource() const { return source_; }
    TLogGridModel* gridModel() const { return model_; }
    QTableView* grid() const { return grid_; }
    QLabel* totalPanel() const { return total_; }
    QLabel* displayedPanel() const { return displayed_; }
    QAction* searchAction() const { return search_; }
    QAction* searchAgainAction() const { return searchAgain_; }
    QAction* exportMenuAction() const { return exportMenu_; }
    QAction* saveAction() const { return save_; }
    QMenu* fileMenu() const { return fileMenu_; }
    QMenu* popupMenu() const { return popup_; }
    QMenuBar* menuBar() const { return menuBar_; }
    QToolBar* toolBar() const { return toolBar_; }

    // The search state.
    int searchColumn() const { return searchColumn_; }
    int lastFound() const { return lastFound_; }
    QString searchText() const { return searchText_; }
    bool searchAnywhere() const { return anywhere_; }
    bool searchBackward() const { return backward_; }
    QStringList recentSearches() const { return recent_; }
    // The text of a row's column as the search compares it.
    QString searchTextOf(int row, int column) const;
    // The data row with the focus, -1 when none has it.
    int focusedRow() const;
    // The rows the filter lets through.
    int displayedCount() const;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void logEvent(const QString& text);
    void updateCounts();
    void updateCommands();
    void runSearch(int start, bool fromFocusedRow);
    bool focusRow(int row);
    void readSearchSettings();
    void writeSearchSettings();
    ExportTable displayedTable(bool all) const;

    formats::TRiboLogList list_;
    formats::TRiboLogDataSource* source_;
    TLogGridModel* model_;
    QTableView* grid_;
    QMenuBar* menuBar_;
    QToolBar* toolBar_;
    QMenu* fileMenu_;
    QMenu* popup_;
    QLabel* total_;
    QLabel* displayed_;
    QAction* search_;
    QAction* searchAgain_;
    QAction* exportMenu_;
    QAction* popupExport_;
    QAction* save_;
    QAction* popupSave_;
    bool started_ = false;

    int searchColumn_ = -1;
    int lastFound_ = -1;
    QString searchText_;
    bool anywhere_ = false;
    bool backward_ = false;
    QStringList recent_;
};

} // namespace ui
