#pragma once
// TMainLogs: the day logs of the main window and what keeps their views in step. It owns the two
// log arrays and the inventory array, the models of the two log grids and of the hour list, and
// the play-log and inventory components that load them; it reads and sets the session through
// TLogSession and reaches the window's status bar, buttons and on-air state through TLogWindow.
//
// The main window creates one, shows its models (TLogPages) and calls its operations:
// fLoadLog, fLoadInv, LoadInventory1Click, pChkForModFile, pGetHourTotals, pUpdateStatusLED,
// pUpdateLoadDirectiveLengths, fCalcStopSetLength, fGetInvCartLength. A log that fails to load
// leaves the log in place, its track and Next-To-Play unchanged. Main thread only.

#include "corvane/logedit/hourTotalsModel.h"
#include "corvane/logedit/logArrays.h"
#include "corvane/logedit/logGridModel.h"
#include "corvane/logedit/logTotals.h"
#include "corvane/logedit/logWindow.h"

#include <QObject>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>

namespace logedit {

class TLogSession;

// The settings the logs read from the main settings file.
struct TLogSettings {
    bool GenLocalInv = false;        // [Params] GenLocalInv: the program builds its own inventory
    bool OpenDlgDoubleClick = false; // [OpenDlg] EnableDoubleClick
    bool LogFontBold = false;        // [Colors] LogFontBold
    bool CopyLogDescToTitle = false; // [MainUI] CopyLogDescToTitle: the music lookup copies texts
};
TLogSettings readLogSettings();

// The program's own inventory file: the program folder + "RBINVCV.DAT".
QString defaultInventoryFile();

class TMainLogs : public QObject {
    Q_OBJECT
public:
    TMainLogs(TLogSession& session, TLogWindow& window, QObject* parent = nullptr);
    ~TMainLogs() override;

    TLogArrays& arrays() { return arrays_; }
    const TLogArrays& arrays() const { return arrays_; }
    TLogSession& session() { return session_; }
    TLogWindow& window() { return window_; }
    TLogCommandHooks& hooks() { return hooks_; }
    TLogGridModel& gridModel(TLogDay day) { return *models_[size_t(day)]; }
    THourTotalsModel& hourTotals() { return hours_; }
    formats::TpvRiboGenLog& genLog() { return genLog_; }
    formats::TpvRiboInventory& inventoryComponent() { return invComponent_; }
    const TLogSettings& settings() const { return settings_; }
    // Reads the settings again (after the preferences changed them).
    void reloadSettings();
    // Where cart lengths come from now.
    TInvLengths invLengths() const;

    // Loads a day-log file into that day's array. False when the file does not exist or cannot be
    // read; the log in place, its file stamp, next record ID and flags then stay as they were.
    bool fLoadLog(TLogDay day, const QString& fileName);
    // The lines that the last load skipped (unknown line kinds), as the play-log component
    // reported them.
    const QStringList& lastLoadErrors() const { return lastLoadErrors_; }

    // Loads an inventory file into the inventory array; with explicitFile false and
    // [Params] GenLocalInv set, the program's own inventory file is loaded instead.
    bool fLoadInv(const QString& fileName, bool explicitFile);
    // Loads an inventory for the totals: on success its lengths are used and today's grid is
    // repainted; on failure they are not and the inventory is freed.
    bool fLoadInvForTotals(const QString& fileName, bool explicitFile);
    // The inventory view's "Load Inventory" item.
    void LoadInventory1Click();
    // Frees the inventory array and empties the inventory view.
    void freeInventory();
    // Warns when the log has a voice-track modification file (".MOD") beside it.
    void pChkForModFile(const QString& logFileName);

    int fGetInvCartLength(const QString& cart) const;
    bool fCalcStopSetLength(TLogDay day, int index, QString& total);
    void pUpdateLoadDirectiveLengths(TLogDay day);
    // Recomputes the hour list and the estimated air times of that day's log; without a log the
    // list shows empty hours and the log count panel is cleared.
    void pGetHourTotals(TLogDay day);
    void pInitHourTotals() { hours_.pInitHourTotals(); }
    // The log buttons and the log state panel, for the log of the tab shown.
    void pUpdateStatusLED();

    // ---- upkeep after a change
    // The inventory's aux-mark length (centiseconds) and description (25 characters) of the
    // cart; -1 and empty, false, when it is not found or no inventory is loaded.
    bool fLookupInvCart(const QString& cart, std::int32_t& lengthCs, QString& description) const;
    // Queues the audit record of a change of today's log (kind 30-33, TLogChangeKind) with the
    // audit thread; nothing without one. text is the splice time of kind 33.
    void pAuditLogChange(int kind, const QString& text, const formats::TRiboLogRec& rec);
    // Fills titles and artists of the log's records from the music table: from start to the end,
    // or the record at start alone.
    void pMusicLookup(formats::TRiboLogArray* log, int start, int stationID, bool single);
    // "Refresh Song Information": the lookup over today's log.
    void MIRefreshSongInfoClick();

    // The label above a day's grid.
    QString logLabel(TLogDay day) const { return labels_[size_t(day)]; }
    void setLogLabel(TLogDay day, const QString& text);
    // Repaints a day's grid (the session's marks or the inventory changed).
    void repaintGrid(TLogDay day) { gridModel(day).refresh(); }
    // Puts a log in a day's place (null removes it), the grid told.
    void replaceLog(TLogDay day, std::unique_ptr<formats::TRiboLogArray> log);
    // Asks the view to give a day's grid the focus.
    void focusGrid(TLogDay day) { emit gridFocusRequested(day); }

signals:
    void logLabelChanged(logedit::TLogDay day, const QString& text);
    void gridFocusRequested(logedit::TLogDay day);

private:
    TLogSession& session_;
    TLogWindow& window_;
    TLogCommandHooks hooks_;
    TLogSettings settings_;
    TLogArrays arrays_;
    std::array<std::unique_ptr<TLogGridModel>, 2> models_;
    THourTotalsModel hours_;
    formats::TpvRiboGenLog genLog_;
    formats::TpvRiboInventory invComponent_;
    QStringList lastLoadErrors_;
    std::array<QString, 2> labels_;
};

// Shows the hourglass cursor for the life of the object (when there is a GUI application).
class TBusyCursor {
public:
    TBusyCursor();
    ~TBusyCursor();
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;

private:
    bool set_ = false;
};

} // namespace logedit
