#pragma once
// What the log views and editors ask of the main window that holds them, and the windows of the
// log commands that other units provide.
//
// TLogWindow is implemented by the main window: its status bar, its log toolbar buttons, its
// caption and day tabs, and the on-air state that the logs read (active carts, directives). Every
// operation has a harmless default, so a window implements what it has.
//
// TLogCommandHooks are the windows that the open and new-log commands call: the station-and-date
// picker, Save As, the time fix-up progress window, the text viewer, the inventory view, the
// music lookup and the inventory file chooser. A hook left empty is skipped (the picker and the
// chooser then answer Cancel, a save fails).

#include "corvane/logedit/logArrays.h"
#include "platform/datetime.h"

#include <QString>
#include <QStringList>

class QWidget;

#include <functional>
#include <utility>

namespace database {
class TDMNexus;
}
namespace formats {
class TpvAuditRptThread;
}

namespace logedit {

// The log buttons of the toolbar that the log state enables.
enum class TLogButton { PrintLog, ValidateLog, SaveLog, JumpNowPlaying, JumpCurrentTime };

// The log buttons in toolbar order, with their captions.
inline constexpr std::pair<TLogButton, const char*> kLogButtonCaptions[] = {
    {TLogButton::PrintLog, "Print Log"},
    {TLogButton::ValidateLog, "Validate Log"},
    {TLogButton::SaveLog, "Save Log"},
    {TLogButton::JumpNowPlaying, "Jump to Now Playing item"},
    {TLogButton::JumpCurrentTime, "Jump to Current Time"}};

// Status-bar panels that the logs write.
enum TStatusPanel : int { spMessage = 0, spLogState = 1, spLogCount = 2, spInventoryCount = 3 };

class TLogWindow {
public:
    virtual ~TLogWindow() = default;

    // The Today tab is the one shown.
    virtual bool todayTabShown() const { return true; }
    virtual void setStatusText(int /*panel*/, const QString& /*text*/) {}
    // The picture of an indicator panel (an index in the status bar's image list).
    virtual void setStatusImage(int /*panel*/, int /*image*/) {}
    virtual void setLogButtonEnabled(TLogButton /*button*/, bool /*enabled*/) {}
    virtual void setCaption(const QString& /*caption*/) {}

    // The log record with this ID started an entry of the active cart list.
    virtual bool isLogRecActive(int /*recordId*/) const { return false; }
    // Today's-log index of the most recently started active cart still in the log; -1.
    virtual int lastActiveCartIdx() const { return -1; }
    // Recomputes the active and next directives of the logs; true when they changed.
    virtual bool updateDirectiveInfo(bool /*dump*/) { return false; }
    // Hands the next directive's time to the running event threads.
    virtual void updateEventThreadDirectiveTime() {}
    // Resets the window's state fields to their start values.
    virtual void initFormFields() {}
    // Enables the log menu and pop-up items from the visible tab's state.
    virtual void updateLogMenuStates() {}
    // The audit report thread, when one runs.
    virtual formats::TpvAuditRptThread* auditThread() const { return nullptr; }
    // Next-To-Play becomes the first playable item of today's log after the index.
    virtual void setNextToPlayAfter(int /*index*/) {}
    // Next-To-Play after an item of today's log moved from one index to another.
    virtual void updateNextPointer(int /*from*/, int /*to*/, int /*current*/) {}
    // The database module; null when there is none.
    virtual database::TDMNexus* databaseModule() const { return nullptr; }
};

// The station and date chosen in the station-and-date picker.
struct TLogPick {
    QString stationGUID, stationName, stationID, stationNumber, logFolder, inventoryFile;
    bool useInventory = false;
    platform::TDateTime date = 0;
};

// How the open and new-log commands set up the picker.
struct TLogPickerSetup {
    QString caption;
    int scanMode = 0;
    QString initialStationGUID;
    bool allowDoubleClick = false;
    bool requireLogFile = false;
    bool showScanInfo = false;
    int helpContextID = 19000;
};

// The search options of the text-file viewer, as [FileViewDlg] keeps them.
struct TFileViewOptions {
    bool ShowSearch = false;
    bool GlobalSearch = false;
    bool SearchBackwards = true;
    bool CaseSensitive = false;
    QString SearchStr;
};

struct TLogCommandHooks {
    // Shows the picker modally; true with the choice on OK.
    std::function<bool(const TLogPickerSetup& setup, TLogPick& pick)> pickStationAndDate;
    // Saves today's log under a name the operator chooses; true when saved.
    std::function<bool()> saveLogAs;
    // Saves that day's log under the file name; true when saved.
    std::function<bool(TLogDay day, const QString& fileName)> saveLogFile;
    // Runs the work while the time fix-up progress window is shown.
    std::function<void(const std::function<void()>& work)> withRestructureStatus;
    // Shows lines in the text viewer.
    std::function<void(const QStringList& lines)> viewStringList;
    // Refills the inventory view from the inventory; empties it.
    std::function<void()> loadInventoryView;
    std::function<void()> clearInventoryView;
    // Fills titles and artists of the log's records from the music data, from the index on
    // (TMainLogs fills it with its pMusicLookup for station 0).
    std::function<void(formats::TRiboLogArray& log, int fromIndex)> musicLookup;
    // Shows a text file modally in the text-file viewer (caption "View: " + the file name, no
    // minimize button, the text focused), at its last line with the backward search checked when
    // startAtEnd is set; the options go in and come back as the viewer's check boxes and search
    // text left them. False when the file could not be loaded (nothing was shown). TLogEditor
    // fills it with TfrmLogView.
    std::function<bool(const QString& fileName, bool startAtEnd, TFileViewOptions& options)> viewLogFile;
    // The inventory panel of the spot and play-cart dialogs: fills the dialog's panel (a widget
    // the dialog owns) from the inventory; empty, the dialogs' "&Show Inv" stays disabled.
    std::function<void(QWidget* panel)> inventoryPanel;
    // The grid keys of the find and jump commands (F2, Shift+F4/F4, Shift+F8/F8); empty, the key
    // does nothing.
    std::function<void(TLogDay day)> jumpToTime;
    std::function<void(TLogDay day, bool backward)> gotoNextDirective;
    std::function<void(TLogDay day, bool backward)> gotoNextOpenAvail;
    // The inventory file chosen in the open-file dialog ("Inventory File|RBINV??.DAT", titled
    // "Select Inventory File"); empty on Cancel.
    std::function<QString()> chooseInventoryFile;
    // The log file chosen in the open-file dialog titled "Open Log File"; empty on Cancel.
    std::function<QString()> chooseLogFile;
};

} // namespace logedit
