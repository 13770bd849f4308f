#pragma once
// TfrmOpenLogDX: the station-and-date picker of the open, new-log and Save As commands. It lists
// the stations of a data set, scans the chosen station's log folder for its day logs
// (TLogScanObject: the date of the name and whether its voice-track companion ".MOD" is there)
// and marks their days on the calendar. TfrmListBoxDlgDX is the small information list that
// shows what a scan found. Both are modal and run on the main thread.

#include "platform/datetime.h"

#include <QCalendarWidget>
#include <QDate>
#include <QDialog>
#include <QPixmap>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QWidget;

namespace settings {
class TGeneralDataSet;
}

namespace logedit {

// One day log found by the scan.
struct TLogScanObject {
    platform::TDateTime LogDate = 0; // 0: the name's first six characters are no date
    bool HasCompanion = false;
    QString FileName;
};

// The logs of a station's folder: the files matching "??????" + code + ".LOG" (letters compared
// without regard to case), newest first.
std::vector<TLogScanObject> scanLogFolder(const QString& folder, const QString& stationCode);

class TfrmListBoxDlgDX : public QDialog {
    Q_OBJECT
public:
    explicit TfrmListBoxDlgDX(QWidget* owner = nullptr);
    QListWidget* list() const { return list_; }
    QPushButton* okButton() const { return ok_; }
    QWidget* bottomPanel() const { return panel_; }
    // Centres the button in the bottom panel.
    void BottomPanelResize();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QListWidget* list_;
    QWidget* panel_;
    QPushButton* ok_;
};

class TfrmOpenLogDX;

// The owner-drawn calendar of the picker.
class TLogCalendar : public QCalendarWidget {
    Q_OBJECT
public:
    explicit TLogCalendar(TfrmOpenLogDX& picker, QWidget* parent = nullptr);
    // Repaints every day (the found logs changed).
    void repaintDays() { updateCells(); }

protected:
    void paintCell(QPainter* painter, const QRect& rect, QDate date) const override;

private:
    TfrmOpenLogDX& picker_;
};

class TfrmOpenLogDX : public QDialog {
    Q_OBJECT
public:
    explicit TfrmOpenLogDX(QWidget* owner = nullptr);
    ~TfrmOpenLogDX() override;

    // The data set and its columns: GUID, name, ID, number, log folder, use-inventory,
    // inventory file.
    void pSetStationColumns(settings::TGeneralDataSet* stations, int guid, int name, int id, int number,
                            int logFolder, int useInventory, int inventoryFile);

    int ScanMode = 0;
    QString InitialStationGUID;
    bool RequireLogFile = false;
    bool AllowDoubleClick = false;
    bool ShowScanInfo = false;
    int HelpContextID = -1;

    // After OK: the station (its index in the data set; -1 none) and the date.
    int selectedStation() const;
    platform::TDateTime selectedDate() const;

    QComboBox* stationCombo() const { return combo_; }
    TLogCalendar* calendar() const { return calendar_; }
    QLabel* scanInfoImage() const { return scanInfo_; }
    const std::vector<TLogScanObject>& foundFiles() const { return found_; }
    // The found log of a day; null when none.
    const TLogScanObject* foundOn(QDate date) const;
    bool firstShowing() const { return firstShowing_; }
    const QPixmap& checkPicture() const { return check_; }
    // The scan-information list of the found files (what the double click on the image shows).
    QStringList scanInfoLines() const;

    void done(int result) override;
    int ShowModal() { return exec(); }

protected:
    void showEvent(QShowEvent* event) override;
    void customEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillStations();
    void scanFolder();
    void stationChanged();
    void showScanInfo();
    QString stationText(int column) const;

    settings::TGeneralDataSet* stations_ = nullptr;
    int cGuid_ = 0, cName_ = 1, cId_ = 2, cNumber_ = 3, cFolder_ = 4, cUseInv_ = 5, cInvFile_ = 6;
    bool firstShowing_ = true;
    bool filled_ = false;
    std::vector<TLogScanObject> found_;
    QPixmap check_;
    QComboBox* combo_;
    TLogCalendar* calendar_;
    QLabel* checkImage_;
    QLabel* scanInfo_;
};

// An open-file request of the dialog service: the title, the filters ("Name|pattern|Name|
// pattern ..."), the filter shown first (1-based); the patterns match without regard to case.
// Empty on Cancel.
QString fileOpenDialog(const QString& title, const QString& filters, int filterIndex,
                       QWidget* owner = nullptr);

} // namespace logedit
