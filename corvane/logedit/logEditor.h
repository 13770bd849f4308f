#pragma once
// TLogEditor: the operator's editing of the two day logs in their grids. It adds, edits, deletes,
// moves and drops log items (the kind routines run the item dialogs and write the records), keeps
// the cart times numbered, answers the grids' mouse, drag and key events, saves the logs, and
// holds the Edit menu and the grids' pop-up menu, the drag scroll timer and the time-check
// status window. After every change it moves Next-To-Play, queues the audit record, updates the
// totals and the status light through TMainLogs and the window (TLogWindow).
//
// The main window creates one over its TMainLogs and TLogPages and puts its menus in place; other
// units add their items to editMenu() and gridPopup(). Main thread only; dialogs are modal.

#include "common/formats/pvRiboInventory.h"
#include "corvane/logedit/logArrays.h"
#include "corvane/logedit/logWindow.h"

#include <QObject>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>

class QAction;
class QDialog;
class QMenu;
class QMimeData;
class QTimer;
class QWidget;

namespace logedit {

class TMainLogs;
class TLogPages;
class TLogGridView;
class TfrmRestructureStatus;
class TLogItemDlg;
class TCartItemDlg;
struct TNonAudioKind;

// Where a position of a log grid lies. Row 0 is the headings row; -1 below the last row, -2
// above or outside the grid.
enum class TGridRegion { Main, Locked, Unused, Outside };
struct TGridHit {
    TGridRegion region = TGridRegion::Outside;
    int row = -2;
    int column = -1; // the column position (0 the leftmost shown)
};

class TLogEditor : public QObject {
    Q_OBJECT
public:
    TLogEditor(TMainLogs& logs, TLogPages& pages, QWidget* owner);
    ~TLogEditor() override;

    // Shows a dialog modally and returns its result; tests drive the dialog instead.
    std::function<int(QDialog& dialog)> showModal;
    // "Set Next to Play" of the pop-up, with the pop-up row + 1 (the window's PMISetNexttoPlayClick).
    std::function<void(int tag)> setNextToPlayClick;

    // ---- menus
    QMenu* editMenu() const { return editMenu_; }
    QMenu* gridPopup() const { return gridPopup_; }
    QAction *MIAddLogItem = nullptr, *MIEditLogItem = nullptr, *MIDeleteLogItem = nullptr;
    QAction *PMIAddLogItem = nullptr, *PMIEditLogItem = nullptr, *PMIDeleteLogItem = nullptr;
    QAction *PMISetNextToPlay = nullptr, *PMISetNextToPlaySeparator = nullptr;
    void MIAddLogItemClick() { pItemAdd(shownDay()); }
    void MIEditLogItemClick() { pItemEdit(shownDay()); }
    void MIDeleteLogItemClick() { pItemDelete(shownDay()); }
    void PMIAddLogItemClick() { pItemAdd(shownDay()); }
    void PMIEditLogItemClick() { pItemEdit(shownDay()); }
    void PMIDeleteLogItemClick() { pItemDelete(shownDay()); }
    // File "Save Log &As...".
    void MISaveAsClick() { pDoSaveLogAs(); }
    void mnuEditClick();
    void puTablePopUpPopup();
    int popupRow() const { return popupRow_; }
    // The day whose grid the menu items work on: the shown tab's.
    TLogDay shownDay() const;

    // ---- adding, editing, deleting
    void pItemAdd(TLogDay day);
    void pItemEdit(TLogDay day);
    void pItemDelete(TLogDay day);
    bool pItemInsert(int kind, int mode, TLogDay day);
    bool fDoBlankLine(int mode, TLogDay day, int row);
    bool fDoLogNote(int mode, TLogDay day, int row);
    bool fDoProgTitle(int mode, TLogDay day, int row);
    bool fDoDirective(int mode, TLogDay day, int row);
    bool fDoXFLWDirective(int mode, bool loadWindow, int row, TLogDay day);
    bool fDoPlayCartRecord(int mode, TLogDay day, int row);
    bool fDoSpotRecord(int mode, TLogDay day, int row);
    bool fDoOpenAvailRecord(int mode, TLogDay day, int row);
    // Renumbers the cart times after the index from s; repairs the log when they run into the
    // next item's minute.
    void pUpdateCRecTimes(int index, int s, TLogDay day);

    // ---- the grids' mouse, drag and keys
    TGridHit hitTest(TLogDay day, QPoint gridPos) const;
    void OvcLogTableMouseDown(TLogDay day, Qt::MouseButton button, QPoint gridPos, bool doubleClick);
    bool OvcLogTableDragOver(TLogDay day, const QMimeData* data, QPoint gridPos);
    void OvcLogTableDragDrop(TLogDay day, const QMimeData* data, QPoint gridPos);
    bool fDoDroppedSpotInsert(int row, TLogDay day, const formats::TRiboInvRec& cart);
    // True when the key was handled (consumed).
    bool OvcLogTableKeyDown(TLogDay day, int key, Qt::KeyboardModifiers modifiers);
    int dragSourceRow() const { return dragSourceRow_; }
    void OvcLogTableEndDrag();
    void TimerTblTimer();
    QTimer* dragTimer() const { return timerTbl_; }
    // The direction the drag timer scrolls: -1 up, 1 down, 0 none.
    int dragTimerTag() const { return timerTag_; }
    void startDragTimer(int tag);

    // ---- saving
    bool pSaveLogFile(const QString& fileName, TLogDay day);
    bool pDoSaveLogAs();
    void pIRecordUpdate(const QString& stationID);
    void actSaveModifiedLogExecute();

    // ---- upkeep
    void pViewLogFile(const QString& fileName, bool startAtEnd);
    void GenLogTimeFixBegin(int position);
    void GenLogTimeFixProgress(int position);
    void GenLogTimeFixEnd(int position);
    // Assigns the play-log component's time-check events.
    void pHandTimeCheckCallbacks();
    TfrmRestructureStatus* restructureStatus() const { return restructureStatus_.get(); }

    // The grid's active row (record index), and setting it.
    int activeRow(TLogDay day) const;
    void setActiveRow(TLogDay day, int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int exec(QDialog& dialog);
    TLogGridView* grid(TLogDay day) const;
    // The day of a grid, its viewport or its header; false for another object.
    bool dayOfWidget(QObject* widget, TLogDay& day, bool& header) const;
    QString logName(TLogDay day) const;
    int warn(const QString& text);
    // The names of the cart categories, the masks of the spot and play-cart dialogs.
    static QStringList cartMaskNames();
    // The common follow-up of a change: rows, totals, modified flag, audit, status light, directives.
    void afterChange(TLogDay day, int auditKind, int auditIndex);
    // The text-file viewer TfrmLogView, shown modally with the search options; false when the
    // file could not be loaded.
    bool showTextFile(const QString& fileName, bool startAtEnd, TFileViewOptions& options);
    void refreshRows(TLogDay day, int activeRow);
    void directiveUpdate(TLogDay day);
    void musicLookupOne(TLogDay day, int index, const QString& routine);
    // Inserts, replaces or appends the record; false (and the warning) on a failure.
    bool placeRecord(int mode, TLogDay day, int row, const formats::TRiboLogRec& rec,
                     const QString& insertFail, const QString& appendFail, const QString& editFail);
    // Non-audio kinds: the bounds and refusal, then the dialog until its time is accepted.
    bool nonAudioWindow(int mode, TLogDay day, int row, const QString& kindName, int& p, int& n);
    bool runNonAudioKind(const TNonAudioKind& kind, int mode, TLogDay day, int row, TLogItemDlg& dialog,
                         const std::function<bool(bool editing, const formats::TRiboLogRec& old)>& fill,
                         const std::function<bool()>& extraCheck,
                         const std::function<void(formats::TRiboLogRec& rec)>& write);
    // The inventory panel of a cart dialog, when an inventory is loaded and a view fills it.
    void offerInventory(TCartItemDlg& dialog);
    bool runTimedDialog(QDialog& dialog, const std::function<int()>& timeOf, int start, int p, int n,
                        const std::function<bool()>& extraCheck);
    void logEdit(int mode, TLogDay day, int row, const QString& lineName, const formats::TRiboLogRec& rec,
                 const QString& source, const QString& cartPart, bool withDesc);
    void logCancel(int mode, int row, const QString& cancelName, const QString& source);
    void afterInsertNextToPlay(int mode, TLogDay day, int row, bool strictlyBefore);
    bool moveItem(TLogDay day, int from, int to);
    void finishGridDrop(TLogDay day);
    void startGridDrag(TLogDay day);

    TMainLogs& logs_;
    TLogPages& pages_;
    QWidget* owner_;
    QMenu* editMenu_ = nullptr;
    QMenu* gridPopup_ = nullptr;
    int popupRow_ = -1;
    int dragSourceRow_ = -1;
    TLogDay dragSourceDay_ = TLogDay::Today;
    QPoint pressPos_;
    bool pressOnCart_ = false;
    QTimer* timerTbl_ = nullptr;
    int timerTag_ = 0;
    std::unique_ptr<TfrmRestructureStatus> restructureStatus_;
};

} // namespace logedit
