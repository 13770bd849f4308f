#pragma once
// The log validation window: checks every cart of a day log against the cart inventory (missing
// carts, carts not valid on the log's date, lengths outside a tolerance) and lists the problems,
// filtered by kind and by cart category, grouped, sorted, printed and saved as a text report.
// One window exists at a time; it frees itself when closed. All of it runs on the main thread.

#include "common/formats/RiboLogRec.h"
#include "common/formats/pvRiboInventory.h"
#include "platform/datetime.h"

#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QActionGroup;
class QComboBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPrinter;
class QTreeWidget;

namespace admin {

// The report list's views.
enum TValidateView : int {
    rvDefault = 0,
    rvDateOnly = 1,
    rvLengthOnly = 2,
    rvMissingOnly = 3,
    rvGroupByEType = 4,
    rvGroupByCart = 5,
};
constexpr int ValidateViewCount = 6;

// One problem: Problem, Time, Cart, Description, Length, Type, CustNo, Beg Date, End Date.
using TValidateRow = std::array<QString, 9>;

class TfrmValidateRiboLog : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmValidateRiboLog(QWidget* owner = nullptr);
    ~TfrmValidateRiboLog() override;

    void pSetCaptionPrefix(const QString& prefix);
    void pSetSignature(const QString& text);
    void pSetLogInfo(const QString& fileName, const QString& sourceTag, platform::TDateTime logDate,
                     const QString& stationName);
    void pUpdateReportButtons();
    // Validates the log against the inventory, on the window's own copies (taken from the given
    // arrays when keepCopies is set, else the copies of the last run are used again).
    bool fValidate_Log(const std::vector<formats::TRiboLogRec>& log, const formats::TRiboInvArray& inv,
                       bool keepCopies);
    void pLoadMaskCombo();

    // Menu commands.
    void setLengthTolerance(int seconds); // a "Cart Length Check" item
    void setView(int view);
    void selectCartFilter(int index);
    void pSaveReport();
    void pPrintReport();
    void resetDisplayDefaults();

    // The report as saved, and its saving and printing without the dialogs.
    QStringList reportLines() const;
    bool saveReport(const QString& fileName, QString* error = nullptr);
    int printReport(QPrinter& printer);
    QString proposedReportName() const;

    // The rows the current view shows, in its order.
    std::vector<TValidateRow> shownRows() const;
    int errorCount() const { return errorCount_; }
    int lengthTolerance() const { return tolerance_; }
    int view() const { return view_; }
    const QStringList& statusLines() const { return memoLines_; }
    bool hasCopies() const { return bool(logCopy_); }

    // Services of the program: the print dialog, the program-wide extended logging flag.
    std::function<bool(QPrinter& printer, QWidget* owner)> choosePrinter;
    std::function<bool()> extendedLogging;
    std::function<void(bool on)> setExtendedLogging;

    static QString viewName(int view);
    static QString viewTitle(int view);

    // Widgets.
    QLabel* CaptionPanel;
    QLabel* SignatureLabel;
    QPlainTextEdit* StatusMemo;
    QLabel* LogElementsValue;
    QLabel* InventoryCountValue;
    QLabel* StartValue;
    QLabel* EndValue;
    QLabel* ErrorsValue;
    QLabel* LengthCheckValue;
    QComboBox* CartFilterCombo;
    QComboBox* ViewCombo;
    QTreeWidget* ReportList;
    QAction* PrintAction;      // toolbar
    QAction* SaveAction;       // toolbar
    QAction* FilePrintAction;  // File menu
    QAction* FileSaveAction;   // File menu
    QAction* PopupPrintAction; // pop-up
    QAction* PopupSaveAction;  // pop-up
    QAction* ExtendedLoggingAction;
    QAction* ResetDefaultsAction;
    std::array<QAction*, 7> ToleranceActions{};      // Options menu
    std::array<QAction*, 7> PopupToleranceActions{}; // pop-up
    QMenu* Popup;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void runValidation();
    void addRow(const TValidateRow& row);
    void fillList();
    bool rowShown(const TValidateRow& row) const;
    QList<int> fieldOrder(int view) const;
    void saveViewWidths();
    void applyViewWidths();
    void checkToleranceItems();
    void lengthLabel();
    void setMemo();
    QString settingsFile() const;
    void log(const QString& source, const QString& text, int level = 0);

    QString fileName_;
    QString sourceTag_ = QStringLiteral("Corvane 2");
    platform::TDateTime logDate_ = 0;
    QString station_;
    QString captionPrefix_;
    int tolerance_ = 0;
    std::unique_ptr<std::vector<formats::TRiboLogRec>> logCopy_;
    std::unique_ptr<formats::TRiboInvArray> invCopy_;
    int errorCount_ = -1;
    QStringList masks_;
    QStringList memoLines_;
    std::vector<TValidateRow> rows_;
    int view_ = rvDefault;
    std::array<QList<int>, ValidateViewCount> widths_;
    bool sizeRestored_ = false;
};

// The main window's "Validate Log": refuses a missing log or inventory and an empty log, brings
// an open validation window forward, or opens one and validates copies of the arrays after a
// pause of 250 ms. The reference is cleared when the window goes.
void pDoLogValidate(QWidget* mainWindow, QPointer<TfrmValidateRiboLog>& window,
                    const std::vector<formats::TRiboLogRec>* log, const QString& fileName,
                    platform::TDateTime logDate, const formats::TRiboInvArray* inventory,
                    const QString& stationName);

} // namespace admin
