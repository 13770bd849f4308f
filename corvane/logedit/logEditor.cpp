/*
 * Adds, edits, deletes, moves and saves the items of the two day logs, as asked by the menus, the
 * grids' keys, the mouse and drags. An entry point such as pItemAdd settles the row and the mode,
 * and an fDo routine then builds the record and places it in the log array. The non-audio kinds
 * share runNonAudioKind, while spots and open avails take their time from the item before them.
 * After a change, follow-up routines renew the times of the carts behind it, the grid, the totals,
 * the modified flag and the directive information. Rows are record indexes, so items start at 1
 * and row 0 is the information record.
 */
#include "corvane/logedit/logEditor.h"

#include "common/eventlog/pvAppEventLog.h"
#include "common/formats/logItemDesc.h"
#include "common/formats/pvRibo_AdtRpt_Thread.h"
#include "common/settings/cartCategories.h"
#include "common/settings/pvIniFile.h"
#include "common/settings/settingsFiles.h"
#include "common/settings/stations.h"
#include "common/ui/logView.h"
#include "common/ui/messageForm.h"
#include "common/ui/pvUtils.h"
#include "corvane/logedit/dragItem.h"
#include "corvane/logedit/logFileNames.h"
#include "corvane/logedit/logGridModel.h"
#include "corvane/logedit/logGridView.h"
#include "corvane/logedit/logItemDialogs.h"
#include "corvane/logedit/logItemRecords.h"
#include "corvane/logedit/logOpenCommands.h"
#include "corvane/logedit/logPages.h"
#include "corvane/logedit/logSession.h"
#include "corvane/logedit/logUpkeep.h"
#include "corvane/logedit/logUpkeepWindows.h"
#include "corvane/logedit/mainLogs.h"
#include "platform/clock.h"
#include "platform/dialogservice.h"
#include "platform/files.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimeEdit>
#include <QTimer>

namespace logedit {

using formats::TRiboLogArray;
using formats::TRiboLogRec;
using platform::MsgDlgType;

namespace {

// The event log source of the lines that do not name their own routine.
const QString kCorvane = QStringLiteral("Corvane 2");
// Shared by the refusals of the menu insert, the spot and open avail routines, and both kinds of
// drop.
const QString kMidnight = QStringLiteral("You cannot insert an item before Midnight. [00:00]");
// Both places that build the log label, pSaveLogFile and pDoSaveLogAs, use this format, so the
// label reads alike after either.
const QString kLabelDate = QStringLiteral("dddd MMM dd, yyyy");

// A mode that is neither edit nor append reads as insert. The trailing blank parts the word from
// the kind's name that the callers add.
QString modeCaption(int mode) {
    return mode == emEdit     ? QStringLiteral("Edit ")
           : mode == emAppend ? QStringLiteral("Append ")
                              : QStringLiteral("Insert ");
}

QString num(int n) {
    return QString::number(n);
}

// An unreadable file date gives 0, which pSaveLogFile takes as "no stamp known" and so does not
// compare with the disk.
platform::TDateTime fileStamp(const QString& path) {
    platform::TDateTime stamp = 0;
    return ui::pvGetFileDate(path, stamp) ? stamp : 0;
}

// The stored form of the name is converted first, and the result is then looked up without regard
// to case. The result serves disk access, while the session and the messages keep the name as it
// was given.
QString resolvedPath(const QString& fileName) {
    return platform::resolvePathNoCase(platform::fromStoredPath(fileName));
}

} // namespace

// Builds the two menus, the drag timer and the event filters, and puts the editor's routines into
// the shared command hooks. The hooks keep this pointer, so the editor has to live as long as
// anything may call them.
TLogEditor::TLogEditor(TMainLogs& logs, TLogPages& pages, QWidget* owner)
    : logs_(logs), pages_(pages), owner_(owner) {
    // exec() shows its dialogs through this function, so replacing it changes how they are
    // answered. The message boxes do not pass through it.
    showModal = [](QDialog& d) { return d.exec(); };

    editMenu_ = new QMenu(QStringLiteral("&Edit"), owner);
    editMenu_->setObjectName(QStringLiteral("mnuEdit"));
    MIAddLogItem = editMenu_->addAction(QStringLiteral("&Add Log Item"));
    MIEditLogItem = editMenu_->addAction(QStringLiteral("Edi&t Log Item"));
    MIDeleteLogItem = editMenu_->addAction(QStringLiteral("&Delete Log Item"));
    connect(MIAddLogItem, &QAction::triggered, this, &TLogEditor::MIAddLogItemClick);
    connect(MIEditLogItem, &QAction::triggered, this, &TLogEditor::MIEditLogItemClick);
    connect(MIDeleteLogItem, &QAction::triggered, this, &TLogEditor::MIDeleteLogItemClick);
    connect(editMenu_, &QMenu::aboutToShow, this, &TLogEditor::mnuEditClick);

    gridPopup_ = new QMenu(owner);
    gridPopup_->setObjectName(QStringLiteral("puTablePopUp"));
    PMIAddLogItem = gridPopup_->addAction(QStringLiteral("&Add Log Item"));
    PMIEditLogItem = gridPopup_->addAction(QStringLiteral("Ed&it Log Item"));
    PMIDeleteLogItem = gridPopup_->addAction(QStringLiteral("&Delete Log Item"));
    PMISetNextToPlaySeparator = gridPopup_->addSeparator();
    PMISetNextToPlay = gridPopup_->addAction(QStringLiteral("Set Next to Play"));
    connect(PMIAddLogItem, &QAction::triggered, this, &TLogEditor::PMIAddLogItemClick);
    connect(PMIEditLogItem, &QAction::triggered, this, &TLogEditor::PMIEditLogItemClick);
    connect(PMIDeleteLogItem, &QAction::triggered, this, &TLogEditor::PMIDeleteLogItemClick);
    // The row is the one under the pointer when the menu was opened, not the grid's current row.
    // Below the last item popupRow_ is -1, so the hook then gets 0.
    connect(PMISetNextToPlay, &QAction::triggered, this, [this] {
        if (setNextToPlayClick)
            setNextToPlayClick(popupRow_ + 1);
    });
    connect(gridPopup_, &QMenu::aboutToShow, this, &TLogEditor::puTablePopUpPopup);

    // Scrolls the grid during a drag, one scroll bar step per tick, so about 13 steps a second. It
    // stays stopped until startDragTimer gives it a direction.
    timerTbl_ = new QTimer(this);
    timerTbl_->setInterval(75);
    connect(timerTbl_, &QTimer::timeout, this, &TLogEditor::TimerTblTimer);

    for (TLogDay day : {TLogDay::Today, TLogDay::Tomorrow}) {
        TLogGridView* g = grid(day);
        // Keys arrive at the grid itself, and mouse and drop events at its viewport. The heading
        // has a viewport of its own and needs the filter and the drops too: hovering there during
        // a row drag is what scrolls the grid up.
        g->installEventFilter(this);
        g->viewport()->installEventFilter(this);
        g->viewport()->setAcceptDrops(true);
        g->horizontalHeader()->viewport()->installEventFilter(this);
        g->horizontalHeader()->viewport()->setAcceptDrops(true);
        g->setAcceptDrops(true);
    }

    TLogCommandHooks& h = logs_.hooks();
    h.saveLogFile = [this](TLogDay day, const QString& name) { return pSaveLogFile(name, day); };
    h.saveLogAs = [this] { return pDoSaveLogAs(); };
    h.viewLogFile = [this](const QString& fileName, bool startAtEnd, TFileViewOptions& o) {
        return showTextFile(fileName, startAtEnd, o);
    };
    // The status window exists just while the work runs. The GenLogTimeFix routines test this
    // pointer, so a time check made outside this hook shows no progress.
    h.withRestructureStatus = [this](const std::function<void()>& work) {
        restructureStatus_ = std::make_unique<TfrmRestructureStatus>(owner_);
        work();
        restructureStatus_.reset();
    };
}

TLogEditor::~TLogEditor() = default;

int TLogEditor::exec(QDialog& dialog) {
    ui::placeDialogOver(&dialog, owner_);
    return showModal(dialog);
}

TLogGridView* TLogEditor::grid(TLogDay day) const {
    return pages_.grid(day);
}

TLogDay TLogEditor::shownDay() const {
    return pages_.todayTabShown() ? TLogDay::Today : TLogDay::Tomorrow;
}

// Falls back to the grid model's own active record when the grid has no current cell. The result
// may be no item at all, so callers either raise it to 1 or reject anything below 1.
int TLogEditor::activeRow(TLogDay day) const {
    const QModelIndex i = grid(day)->currentIndex();
    return i.isValid() ? TLogGridModel::recordOfRow(i.row()) : logs_.gridModel(day).activeRecord();
}

// Keeps the current column, so that changing the row does not scroll the grid sideways. Without a
// current cell the column is -1, which becomes 0.
void TLogEditor::setActiveRow(TLogDay day, int row) {
    TLogGridView* g = grid(day);
    const int column = std::max(g->currentIndex().column(), 0);
    g->setCurrentIndex(logs_.gridModel(day).indexOfRecord(row, column));
}

QString TLogEditor::logName(TLogDay day) const {
    return day == TLogDay::Today ? QStringLiteral("Primary Log ") : QStringLiteral("Secondary Log ");
}

// The names come in the order of the category data set; without a data set the list is empty.
QStringList TLogEditor::cartMaskNames() {
    QStringList names;
    if (const settings::TGeneralDataSet* categories = settings::CategoriesDataSet())
        for (int i = 0; i < categories->Count(); ++i)
            names << categories->GetRecord(i)->text(settings::catName);
    return names;
}

int TLogEditor::warn(const QString& text) {
    return ui::MsgDlgOverForm(text, MsgDlgType::mtWarning, platform::mbOK, owner_);
}

// ---------------------------------------------------------------- menus

void TLogEditor::mnuEditClick() {
    // The item states are worked out when the menu opens, so they need no upkeep while the log
    // changes. The grid's pop-up menu uses the same window routine.
    logs_.window().updateLogMenuStates();
}

void TLogEditor::puTablePopUpPopup() {
    logs_.window().updateLogMenuStates();
}

// ---------------------------------------------------------------- follow-up of a change

void TLogEditor::refreshRows(TLogDay day, int row) {
    // Brings the grid in line with the array after records were added, changed or removed. The
    // model is told first, because the row can be selected only once the model knows the new
    // count. Updates are held back meanwhile so that no half-finished state is painted.
    TLogGridView* g = grid(day);
    g->setUpdatesEnabled(false);
    logs_.gridModel(day).logChanged();
    const int count = logs_.arrays().count(day);
    // The selection stays within the items. Deleting row 4 of a log of 5 records leaves 4, so row
    // 4 becomes row 3. With just the information record left, no row is selected here.
    if (count > 1)
        setActiveRow(day, std::clamp(row, 1, count - 1));
    logs_.pUpdateLoadDirectiveLengths(day);
    logs_.pGetHourTotals(day);
    g->setUpdatesEnabled(true);
    g->viewport()->update();
}

// Concerns today's log alone. The event thread gets a new directive time only when the window
// reports true for its update.
void TLogEditor::directiveUpdate(TLogDay day) {
    if (day == TLogDay::Today && logs_.window().updateDirectiveInfo(false))
        logs_.window().updateEventThreadDirectiveTime();
}

// The common end of a dialog insert and of an edit; deleting and dropping run their own steps.
// auditIndex is the record's place after the change, as it is used both for selecting the row and
// for reading the record to audit. Only today's log is audited.
void TLogEditor::afterChange(TLogDay day, int auditKind, int auditIndex) {
    refreshRows(day, auditIndex);
    logs_.session().setLogModified(day, true);
    const TRiboLogArray* log = logs_.arrays().log(day);
    if (day == TLogDay::Today && log && auditIndex >= 0 && auditIndex < int(log->size()))
        logs_.pAuditLogChange(auditKind, QString(), (*log)[size_t(auditIndex)]);
    logs_.pUpdateStatusLED();
    directiveUpdate(day);
}

// Looks up the one record at index, between two debug lines. The record must be in the log
// already, so callers that appended pass row + 1.
void TLogEditor::musicLookupOne(TLogDay day, int index, const QString& routine) {
    eventlog::pLogEvent(kCorvane, "Starting music database lookup. [" + routine + "]", eventlog::llDebug);
    logs_.pMusicLookup(logs_.arrays().log(day), index, 0, true);
    eventlog::pLogEvent(kCorvane, "Finished music database lookup. [" + routine + "]", eventlog::llDebug);
}

// ---------------------------------------------------------------- adding, editing, deleting

void TLogEditor::pItemAdd(TLogDay day) {
    // Settles the mode, then lets the user choose the kind, and passes both to pItemInsert.
    // Without a loaded log it does nothing.
    TRiboLogArray* log = logs_.arrays().log(day);
    if (!log || !logs_.session().logLoaded(day))
        return;
    int mode = emInsert;
    int mask = kAllKindsMask;
    // With no item current the insert goes to row 1, ahead of the first item but behind the
    // information record.
    const int row = std::max(activeRow(day), 1);
    const int last = int(log->size()) - 1;
    // The question comes up just on the last item, where "before" and "after" are both possible.
    // OK appends, Yes goes on with an insert before the item, and any other answer gives up. A log
    // with the information record alone has last = 0 and skips the question.
    if (last >= 1 && row == last) {
        // After 23:59 no later minute of the day is left for a timed item, so the chooser is
        // limited to the carts-only kinds. The limit stays in force when the user answers Yes and
        // inserts before the last item.
        const bool cartsOnly = (*log)[size_t(last)].logTimeText() == QLatin1String("2359");
        if (cartsOnly)
            mask = kCartsOnlyMask;
        TfrmAppendDlg ask(cartsOnly, owner_);
        const int answer = exec(ask);
        if (answer == platform::mrOk)
            mode = emAppend;
        else if (answer != platform::mrYes)
            return;
    }
    // An append goes behind an existing item, so the midnight check is needed for inserts alone.
    if (mode == emAppend || fInsertAllowed(row, *log)) {
        TfrmLEInsert chooser(owner_);
        chooser.setMask(mask);
        chooser.setAppendForm(mode == emAppend);
        if (exec(chooser) != QDialog::Accepted)
            return;
        const int kind = chooser.kind();
        if (kind > 8)
            warn(QStringLiteral("An invalid record type has been selected."));
        else
            pItemInsert(kind, mode, day);
    } else {
        warn(kMidnight);
    }
}

bool TLogEditor::pItemInsert(int kind, int mode, TLogDay day) {
    // Runs the routine of the kind and, when that placed a record, the common follow-up. False
    // means that nothing was added: no log, a refusal, a cancelled dialog or an unlisted kind.
    TRiboLogArray* log = logs_.arrays().log(day);
    if (!log)
        return false;
    const int row = std::max(activeRow(day), 1);
    // A cart or open avail takes its time from the item before it. Ahead of a first non-audio item
    // at 00:00 there is no earlier time to take, so the insert is refused before any dialog opens.
    if ((kind == ikCart || kind == ikOpenAvail) && mode == emInsert && row == 1 && log->size() > 1 &&
        !fIsAudioItem((*log)[1]) && (*log)[1].logTimeText() == QLatin1String("0000")) {
        ui::MsgDlgOverForm(kMidnight, MsgDlgType::mtInformation, platform::mbOK, owner_);
        return false;
    }
    bool done = false;
    switch (kind) {
    case ikBlankLine:
        done = fDoBlankLine(mode, day, row);
        break;
    case ikCart:
        done = fDoSpotRecord(mode, day, row);
        break;
    case ikExecFunction:
        done = fDoXFLWDirective(mode, false, row, day);
        break;
    case ikLoadDirective:
        done = fDoDirective(mode, day, row);
        break;
    case ikLoadWindow:
        done = fDoXFLWDirective(mode, true, row, day);
        break;
    case ikLogNote:
        done = fDoLogNote(mode, day, row);
        break;
    case ikOpenAvail:
        done = fDoOpenAvailRecord(mode, day, row);
        break;
    case ikPlayCart:
        done = fDoPlayCartRecord(mode, day, row);
        break;
    case ikProgramTitle:
        done = fDoProgTitle(mode, day, row);
        break;
    default:
        break;
    }
    // An append behind row 12 put the record at 13, so 13 is the index to select and audit.
    if (done)
        afterChange(day, lcInserted, mode == emAppend ? row + 1 : row);
    return done;
}

void TLogEditor::pItemEdit(TLogDay day) {
    // Picks the dialog by the record's letter, and for a directive by its two-character code as
    // well. Row 0, the information record, cannot be edited here.
    TRiboLogArray* log = logs_.arrays().log(day);
    const int row = activeRow(day);
    if (!log || row < 1 || row >= int(log->size()))
        return;
    const TRiboLogRec& rec = (*log)[size_t(row)];
    bool done = false;
    // The letter is compared in upper case, so both cases of a letter lead to the same dialog. The
    // directive is the exception: its small letter is refused below.
    switch (QChar::fromLatin1(rec.LineType).toUpper().unicode()) {
    case 'B':
        done = fDoBlankLine(emEdit, day, row);
        break;
    case 'C':
        done = fDoSpotRecord(emEdit, day, row);
        break;
    case 'D': {
        // CR, PV, XF and LW share one dialog and differ in the load window flag. LP, LR and LS use
        // the directive dialog, and PC the play-cart dialog.
        const QString code = rec.bodyField(1, 2).toUpper();
        if (rec.LineType == 'd') {
            warn(QStringLiteral("Unknown directive type cannot be edited."));
        } else if (code == QLatin1String("CR") || code == QLatin1String("PV") ||
                   code == QLatin1String("XF")) {
            done = fDoXFLWDirective(emEdit, false, row, day);
        } else if (code == QLatin1String("LW")) {
            done = fDoXFLWDirective(emEdit, true, row, day);
        } else if (code == QLatin1String("LP") || code == QLatin1String("LR") ||
                   code == QLatin1String("LS")) {
            done = fDoDirective(emEdit, day, row);
        } else if (code == QLatin1String("PC")) {
            done = fDoPlayCartRecord(emEdit, day, row);
        } else {
            warn(QStringLiteral("Unknown directive type cannot be edited."));
        }
        break;
    }
    case 'L':
        done = fDoLogNote(emEdit, day, row);
        break;
    case 'P':
        done = fDoProgTitle(emEdit, day, row);
        break;
    default:
        break;
    }
    if (done)
        afterChange(day, lcChanged, row);
}

void TLogEditor::pItemDelete(TLogDay day) {
    // Deletes the current item after a confirmation. It does not go through afterChange, because
    // the audit needs the deleted record and Next-To-Play has to move down instead of up.
    TRiboLogArray* log = logs_.arrays().log(day);
    const int row = activeRow(day);
    if (!log || log->size() <= 1 || row < 1 || row >= int(log->size()))
        return;
    if (ui::MsgDlgOverForm(QStringLiteral("Are you sure?\r\nDeletion is permanent."),
                           MsgDlgType::mtConfirmation, platform::mbYesNo, owner_) != platform::mrYes)
        return;
    // A copy, not a reference: the event line and the audit need the record after it has left the
    // array.
    const TRiboLogRec copy = (*log)[size_t(row)];
    QString message;
    if (!logs_.genLog().fDeleteLogItem(*log, row, message)) {
        warn(message);
        return;
    }
    const QString source = QStringLiteral("pItemDelete");
    const QString what = num(row) + " Time: " + copy.logTimeText() + " ID: " + num(copy.RecordID) +
                         " Desc: " + formats::fGetLogItemDesc(copy);
    if (day == TLogDay::Today) {
        // Deleting shifts the later items down by one. With Next-To-Play at 10, deleting row 4
        // moves that item to 9, so 8 is passed, the index before it. Deleting row 10 itself passes
        // 9, so the search starts with the item that moved up into 10. A deletion behind it
        // changes nothing.
        const int n = logs_.session().nextToPlay();
        eventlog::pLogEvent(source, "Primary Log item deleted. Index: " + what + " NextIdx: " + num(n),
                            eventlog::llNormal);
        if (row < n)
            logs_.window().setNextToPlayAfter(n - 2);
        else if (row == n)
            logs_.window().setNextToPlayAfter(n - 1);
        logs_.pAuditLogChange(lcDeleted, QString(), copy);
    } else {
        eventlog::pLogEvent(source, "Secondary Log item deleted. Index: " + what, eventlog::llNormal);
    }
    // The carts behind the gap are timed again from the item that now precedes them. This comes
    // before refreshRows, so that the lengths and hour totals are worked out from the new times.
    pUpdateCRecTimes(row - 1, fPrevItemTime(row, *log), day);
    refreshRows(day, row);
    logs_.session().setLogModified(day, true);
    logs_.pUpdateStatusLED();
    directiveUpdate(day);
}

void TLogEditor::pUpdateCRecTimes(int index, int s, TLogDay day) {
    // Gives the carts behind index new times, starting from time s. It must run after the record
    // was placed or removed, because it walks the array as it stands.
    TRiboLogArray* log = logs_.arrays().log(day);
    if (!log)
        return;
    const QString source = QStringLiteral("pUpdateCRecTimes");
    const TCartRenumber r = fRenumberCarts(*log, index, s);
    // The new times ran past the next scheduled item, so the user is told and the whole log goes
    // through the fix-up, which may adjust other times too.
    if (r.overran) {
        const QString text = QStringLiteral(
            "Error: Spot time update - last updated time exceeds scheduled time of next scheduled log item");
        platform::TimedMessageDlg(text, MsgDlgType::mtWarning, platform::mbOK, 0, platform::mrOk, owner_,
                                  3000);
        eventlog::pLogEvent(source, text, eventlog::llNormal);
        const QString file = logs_.session().logFileName(day);
        QStringList report;
        logs_.genLog().fFixLogTimes(*log, report, file);
        const QString count = num(int(report.size()));
        eventlog::pLogEvent(source, "Log fix-up run. [ " + file + " ] Problems: " + count,
                            eventlog::llNormal);
        // The offer to look at the changes is made only when the fix-up reported some. A Yes
        // without a viewer hook shows nothing.
        if (!report.isEmpty()) {
            const int answer = platform::TimedMessageDlg(
                "Some log times were adjusted.  Do you want to see the changes?\r\n[ " + count + " Items ]",
                MsgDlgType::mtConfirmation, platform::mbYesNo, 0, platform::mrNo, owner_, 10000);
            if (answer == platform::mrYes && logs_.hooks().viewStringList)
                logs_.hooks().viewStringList(
                    QStringList{"Log Time Fixup Report: " + file + " [ " + count + " items ]", QString()} +
                    report);
        }
    }
    eventlog::pLogEvent(source, QStringLiteral("Spot times updated."), eventlog::llDebug);
    // Needed on both paths, as the renumbering alone already changed times shown in the grid.
    logs_.gridModel(day).refresh();
}

// ---------------------------------------------------------------- the kind routines

bool TLogEditor::nonAudioWindow(int mode, TLogDay day, int row, const QString& kindName, int& p, int& n) {
    // Sets p and n to the times of the non-audio items before and after the row, which bound the
    // time the user may enter. False means there is no room between them, and the user has been
    // told. The caller must have checked that the log exists.
    const TRiboLogArray& log = *logs_.arrays().log(day);
    p = fPrevNonAudioTime(row, mode, log);
    n = fNextNonAudioTime(row, mode, log);
    const QString refusal = fTimeWindowRefusal(p, n, mode, kindName);
    if (refusal.isEmpty())
        return true;
    warn(refusal);
    return false;
}

bool TLogEditor::runTimedDialog(QDialog& dialog, const std::function<int()>& timeOf, int start, int p, int n,
                                const std::function<bool()>& extraCheck) {
    // Shows the same dialog object again after a refused time, so the user's entries are still
    // there. It ends with false only when the dialog is cancelled. extraCheck runs after the time
    // was accepted and has to show its own message.
    for (;;) {
        if (exec(dialog) != QDialog::Accepted)
            return false;
        if (!fTimeInWindow(timeOf(), start, p, n)) {
            ui::MsgDlgOverForm(fTimeRangeMessage(p, n), MsgDlgType::mtInformation, platform::mbOK, owner_);
            continue;
        }
        if (extraCheck && !extraCheck())
            continue;
        return true;
    }
}

bool TLogEditor::placeRecord(int mode, TLogDay day, int row, const TRiboLogRec& rec,
                             const QString& insertFail, const QString& appendFail, const QString& editFail) {
    // An edit overwrites the record in place; an insert or append goes through fInsertLogItem,
    // which can refuse with a message. False leaves the record number and the later steps of the
    // callers undone.
    TRiboLogArray& log = *logs_.arrays().log(day);
    if (mode == emEdit) {
        if (row < 1 || row >= int(log.size())) {
            eventlog::pLogEvent(kCorvane, editFail, eventlog::llNormal);
            return false;
        }
        log[size_t(row)] = rec;
        return true;
    }
    QString message;
    if (!logs_.genLog().fInsertLogItem(log, rec, message, mode == emAppend ? row + 1 : row)) {
        warn(message);
        eventlog::pLogEvent(kCorvane, (mode == emAppend ? appendFail : insertFail) + message,
                            eventlog::llNormal);
        return false;
    }
    // The number is used up only once the record is in the log, so a refused insert leaves it for
    // the next try.
    logs_.session().setNextRecordID(day, logs_.session().nextRecordID(day) + 1);
    return true;
}

void TLogEditor::logEdit(int mode, TLogDay day, int row, const QString& lineName, const TRiboLogRec& rec,
                         const QString& source, const QString& cartPart, bool withDesc) {
    // Gives lines such as "Primary Log Note appended. Index: 13 ID: 57" for an append behind row
    // 12. logName() ends in a blank, so lineName follows it directly.
    const QString done = mode == emEdit     ? QStringLiteral(" edited. Index: ")
                         : mode == emAppend ? QStringLiteral(" appended. Index: ")
                                            : QStringLiteral(" inserted. Index: ");
    QString line =
        logName(day) + lineName + done + num(mode == emAppend ? row + 1 : row) + " ID: " + num(rec.RecordID);
    if (!cartPart.isEmpty())
        line += " CartNo: " + cartPart;
    if (withDesc)
        line += " Desc: " + formats::fGetLogItemDesc(rec);
    eventlog::pLogEvent(source, line, eventlog::llNormal);
}

void TLogEditor::logCancel(int mode, int row, const QString& cancelName, const QString& source) {
    // An append names the place the record would have taken, row + 1, to match the line of a
    // completed one.
    const QString text = mode == emEdit     ? " edit canceled. Index: " + num(row)
                         : mode == emAppend ? " append canceled. Index: " + num(row + 1)
                                            : " insert canceled. Index: " + num(row);
    eventlog::pLogEvent(source, cancelName + text, eventlog::llNormal);
}

void TLogEditor::afterInsertNextToPlay(int mode, TLogDay day, int row, bool strictlyBefore) {
    // An insert shifts the items from its row on up by one, so a pointer behind it has to follow.
    // With Next-To-Play at 10, an insert at 4 moves that item to 11, and 10 is passed as the index
    // before it. An insert at 10 itself moves the pointer only when strictlyBefore is false;
    // otherwise the new item takes the place of the next one. Appends never shift it.
    if (mode != emInsert || day != TLogDay::Today)
        return;
    const int n = logs_.session().nextToPlay();
    if (n > 0 && (strictlyBefore ? row < n : row <= n))
        logs_.window().setNextToPlayAfter(n);
}

// What the six non-audio kinds differ in: the record's letter, the dialog's caption, the texts
// of the no-room message, the log lines and the failures, and what follows the change.
struct TNonAudioKind {
    // Used for new records only; an edit keeps the letter the record has.
    char letter;
    const char* caption;
    const char* routine;
    const char* roomName;
    const char* lineName;
    const char* cancelName;
    // The insert and append texts end in a colon and a blank because placeRecord adds the reason
    // to them. The edit text is logged alone.
    const char* insertFail;
    const char* appendFail;
    const char* editFail;
    bool withDesc = true;        // the line names the description; the music lookup runs
    bool cartInLine = false;     // the line names the cart (the play-cart directive)
    bool strictlyBefore = false; // Next-To-Play moves only for an insert before it
};

namespace {

// With withDesc false the event line has no description and the music lookup is left out.
const TNonAudioKind kBlank{'B',
                           "Blank Record",
                           "fDoBlankLine",
                           "Blank Row",
                           "Blank Line",
                           "Blank Line",
                           "Blank line insert failed: ",
                           "Blank line append failed: ",
                           "",
                           false};
const TNonAudioKind kNote{'L',
                          "Log Note",
                          "fDoLogNote",
                          "Log Note",
                          "Note",
                          "Log Note",
                          "Log Note insert failed: ",
                          "Log Note append failed: ",
                          ""};
const TNonAudioKind kTitle{'P',
                           "Program Title",
                           "fDoProgTitle",
                           "Program Title",
                           "Program Title",
                           "Program Title",
                           "Program Title insert failed: ",
                           "Program Title append failed: ",
                           "Program Title edit failed. "};
const TNonAudioKind kDirective{'D',
                               "Log Directive",
                               "fDoDirective",
                               "Directive",
                               "Directive",
                               "Directive",
                               "Directive insert failed: ",
                               "Directive append failed: ",
                               "Directive edit failed."};
// This kind and kLoadWindow differ in the caption alone; the loadWindow flag of fDoXFLWDirective
// decides what is written to the record.
const TNonAudioKind kExecFunction{
    'D',     "Execute Function Directive", "fDoXFLWDirective",      "Directive",         "XF/LW",
    "XF/LW", "XF/LW insert failed: ",      "XF/LW append failed: ", "XF/LW edit failed."};
const TNonAudioKind kLoadWindow{
    'D',     "Load Window Directive", "fDoXFLWDirective",      "Directive",         "XF/LW",
    "XF/LW", "XF/LW insert failed: ", "XF/LW append failed: ", "XF/LW edit failed."};
// Names its cart in the event line. Inserted exactly at Next-To-Play, it becomes the next item
// itself, as a spot does, while the other non-audio kinds push the pointer past themselves.
const TNonAudioKind kPlayCart{'D',
                              "Play Cart Directive",
                              "fDoPlayCartRecord",
                              "Play Cart Directive",
                              "Play Cart Directive",
                              "Play Cart Directive",
                              "Play Cart Directive insert failed: ",
                              "Play Cart Directive append failed: ",
                              "Play Cart Directive edit failed.",
                              true,
                              true,
                              true};

bool lengthAllowed(int secs, QWidget* owner) {
    // 59999 is 999 * 60 + 59 seconds. At 60000 the user gets the message, and runTimedDialog shows
    // the dialog again.
    if (secs <= 59999)
        return true;
    ui::MsgDlgOverForm(QStringLiteral("The length value is greater than 999 minutes, 59 seconds"),
                       MsgDlgType::mtInformation, platform::mbOK, owner);
    return false;
}

} // namespace

// The scheme of the six non-audio kinds: the time window, the dialog until its time is accepted,
// the record written and placed, the line, Next-To-Play, the cart times and the music lookup.
bool TLogEditor::runNonAudioKind(const TNonAudioKind& k, int mode, TLogDay day, int row, TLogItemDlg& dlg,
                                 const std::function<bool(bool editing, const TRiboLogRec& old)>& fill,
                                 const std::function<bool()>& extraCheck,
                                 const std::function<void(TRiboLogRec& rec)>& write) {
    // fill loads the dialog before it is shown, and write moves its contents into the record after
    // it was accepted. Up to placeRecord nothing in the log has changed, so the early returns need
    // no undoing.
    TRiboLogArray* log = logs_.arrays().log(day);
    if (!log)
        return false;
    int p = 0, n = 0;
    if (!nonAudioWindow(mode, day, row, QLatin1String(k.roomName), p, n))
        return false;
    dlg.setWindowTitle(modeCaption(mode) + QLatin1String(k.caption));
    // An edit whose row is not an item counts as not editing: the dialog opens with default
    // values, and placeRecord then refuses the record.
    const bool editing = mode == emEdit && row >= 1 && row < int(log->size());
    // A new item is offered one minute after the previous non-audio item: behind one at 10:15,
    // 36900 seconds, the dialog starts at 36960, which is 10:16.
    const int start = editing ? fRecordMinuteSecs((*log)[size_t(row)]) : p + 60;
    dlg.setLogTime(start);
    // The old record is handed over only for an edit; otherwise fill gets an empty one. When fill
    // returns false, the dialog is never shown.
    if (!fill(editing, editing ? (*log)[size_t(row)] : TRiboLogRec()))
        return false;
    if (!runTimedDialog(
            dlg, [&] { return dlg.logTime(); }, start, p, n, extraCheck)) {
        logCancel(mode, row, QLatin1String(k.cancelName), QLatin1String(k.routine));
        return false;
    }
    const int t = dlg.logTime();
    // An edit starts from a copy of the old record, so its RecordID and whatever write does not
    // set stay as they were.
    TRiboLogRec rec =
        editing ? (*log)[size_t(row)] : fNewItemRecord(k.letter, t, logs_.session().nextRecordID(day));
    write(rec);
    if (!placeRecord(mode, day, row, rec, QLatin1String(k.insertFail), QLatin1String(k.appendFail),
                     QLatin1String(k.editFail)))
        return false;
    logEdit(mode, day, row, QLatin1String(k.lineName), rec, QLatin1String(k.routine),
            k.cartInLine ? rec.bodyField(8, 11) : QString(), k.withDesc);
    afterInsertNextToPlay(mode, day, row, k.strictlyBefore);
    // The carts behind the record follow on from its time, so both an insert and an edit have them
    // timed again. Nothing lies behind an appended item.
    if (mode != emAppend)
        pUpdateCRecTimes(row, t, day);
    if (k.withDesc)
        musicLookupOne(day, mode == emAppend ? row + 1 : row, QLatin1String(k.routine));
    return true;
}

bool TLogEditor::fDoBlankLine(int mode, TLogDay day, int row) {
    // The time is the one thing to enter, so fill has nothing to load and no extra check is made.
    TfrmBlankRec dlg(owner_);
    return runNonAudioKind(
        kBlank, mode, day, row, dlg, [](bool, const TRiboLogRec&) { return true; }, nullptr,
        [&](TRiboLogRec& rec) { fWriteBlankLine(rec, dlg.logTime()); });
}

bool TLogEditor::fDoLogNote(int mode, TLogDay day, int row) {
    TfrmLogNote dlg(owner_);
    return runNonAudioKind(
        kNote, mode, day, row, dlg,
        [&](bool editing, const TRiboLogRec& old) {
            if (editing)
                dlg.edNote->setText(fReadLogNote(old).note);
            return true;
        },
        nullptr,
        [&](TRiboLogRec& rec) {
            fWriteLogNote(rec, {dlg.logTime(), dlg.edNote->text()});
        });
}

bool TLogEditor::fDoProgTitle(int mode, TLogDay day, int row) {
    TfrmProgramTitle dlg(owner_);
    return runNonAudioKind(
        kTitle, mode, day, row, dlg,
        [&](bool editing, const TRiboLogRec& old) {
            // A new title starts with the default field values, and the same code then loads the
            // dialog for both cases.
            const TProgTitleFields f = editing ? fReadProgTitle(old) : TProgTitleFields();
            dlg.edDesc->setText(f.title);
            dlg.setType(f.typeCode);
            dlg.setLength(f.length);
            return true;
        },
        [&] { return lengthAllowed(dlg.length(), owner_); },
        [&](TRiboLogRec& rec) {
            fWriteProgTitle(rec, {dlg.logTime(), dlg.edDesc->text(), dlg.length(), dlg.typeCode()});
        });
}

bool TLogEditor::fDoDirective(int mode, TLogDay day, int row) {
    TfrmDirective dlg(owner_);
    return runNonAudioKind(
        kDirective, mode, day, row, dlg,
        [&](bool editing, const TRiboLogRec& old) {
            const TDirectiveFields f = editing ? fReadDirective(old) : TDirectiveFields();
            dlg.setShownDescription(f.description);
            dlg.setLength(f.length);
            // A new directive leaves the type the dialog starts with; only an edit has a code to
            // select.
            if (editing)
                dlg.selectType(f.code);
            return true;
        },
        [&] { return lengthAllowed(dlg.length(), owner_); },
        [&](TRiboLogRec& rec) {
            QString code;
            dlg.getCode(code);
            fWriteDirective(rec, {dlg.logTime(), code, dlg.edDesc->text(), dlg.length()});
        });
}

bool TLogEditor::fDoXFLWDirective(int mode, bool loadWindow, int row, TLogDay day) {
    TfrmXFLWDlg dlg(owner_);
    return runNonAudioKind(
        loadWindow ? kLoadWindow : kExecFunction, mode, day, row, dlg,
        [&](bool editing, const TRiboLogRec& old) {
            TXFLWFields f;
            // A relay field that is not a number ends the edit before the dialog opens and leaves
            // the record alone. The message shows the field's text.
            if (editing && !fReadXFLW(old, f)) {
                warn("'" + old.bodyField(3, 6).trimmed() + "' is not a valid integer value");
                return false;
            }
            dlg.edDesc->setText(f.description);
            // Keeps the value within 1 to 9999, so a stored 0 goes into the dialog as 1.
            dlg.edRelay->setValue(std::clamp(f.relay, 1, 9999));
            return true;
        },
        nullptr,
        [&](TRiboLogRec& rec) {
            fWriteXFLW(rec, {dlg.logTime(), loadWindow, dlg.edRelay->value(), dlg.edDesc->text()});
        });
}

bool TLogEditor::fDoPlayCartRecord(int mode, TLogDay day, int row) {
    TfrmPCDlg dlg(owner_);
    return runNonAudioKind(
        kPlayCart, mode, day, row, dlg,
        [&](bool editing, const TRiboLogRec& old) {
            const TPlayCartFields f = editing ? fReadPlayCart(old) : TPlayCartFields();
            dlg.logDate = logs_.session().logDate(day);
            dlg.setMaskNames(cartMaskNames());
            dlg.edCart->setText(f.cart);
            dlg.edDesc->setText(f.description);
            dlg.setType(f.typeCode);
            dlg.setLength(f.length);
            // The relay of a play-cart directive is shown in the control named edCustNo, and write
            // reads it back from there.
            dlg.edCustNo->setText(f.relay);
            dlg.edProdCode->setText(f.prodCode);
            offerInventory(dlg);
            return true;
        },
        nullptr,
        [&](TRiboLogRec& rec) {
            TPlayCartFields w;
            w.time = dlg.logTime();
            w.cart = dlg.edCart->text();
            w.description = dlg.edDesc->text();
            w.typeCode = dlg.typeCode();
            w.prodCode = dlg.edProdCode->text();
            w.relay = dlg.edCustNo->text();
            w.length = dlg.length();
            fWritePlayCart(rec, w);
        });
}

void TLogEditor::offerInventory(TCartItemDlg& dlg) {
    // The panel is offered only when an inventory is loaded and the hook that fills it is set. It
    // is filled before it is enabled; otherwise the dialog stays as it was built.
    if (logs_.arrays().inventory() && logs_.hooks().inventoryPanel) {
        logs_.hooks().inventoryPanel(dlg.invPanel);
        dlg.enableInventory();
    }
}

bool TLogEditor::fDoSpotRecord(int mode, TLogDay day, int row) {
    // Does not use runNonAudioKind, because a spot is not placed within a time window: a new one
    // takes its time from the item before it. The dialog therefore runs once and no time check
    // follows.
    TRiboLogArray* log = logs_.arrays().log(day);
    if (!log)
        return false;
    const QString source = QStringLiteral("fDoSpotRecord");
    // pItemInsert leads here without making this check itself, so it is needed besides the one in
    // pItemAdd.
    if (mode == emInsert && !fInsertAllowed(row, *log)) {
        warn(kMidnight);
        return false;
    }
    const bool editing = mode == emEdit && row >= 1 && row < int(log->size());
    // An append goes to row + 1, so the item before it is the current one. An insert pushes the
    // current item back and follows the one before that.
    const int b = mode == emAppend ? fPrevItemTime(row + 1, *log) : fPrevItemTime(row, *log);
    const int t = fNextCartTime(b);
    TfrmSpotDlg dlg(owner_);
    dlg.setWindowTitle(modeCaption(mode) + QStringLiteral("Spot Record"));
    dlg.logDate = logs_.session().logDate(day);
    dlg.setMaskNames(cartMaskNames());
    offerInventory(dlg);
    TSpotFields f;
    // The seconds within the minute are handed to fWriteSpot apart from the time: t = 36915 gives
    // 15. An edit takes them from the old record, so the spot keeps its place among the carts of
    // the same minute.
    int seconds = t % 60;
    if (editing) {
        const TRiboLogRec& old = (*log)[size_t(row)];
        f = fReadSpot(old);
        seconds = fItemSecs(old) % 60;
        dlg.setLogTime(f.time);
    } else {
        f.time = t;
        dlg.setLogTime(t);
    }
    dlg.edCart->setText(f.cart);
    dlg.edDesc->setText(f.description);
    dlg.setType(f.typeCode);
    dlg.setLength(f.length);
    dlg.edCustNo->setText(f.custNo);
    dlg.edProdCode->setText(f.prodCode);
    dlg.edModId->setText(f.modId);
    // The box has a blank entry for "no flag", so an empty flag is looked up as one blank. A flag
    // that is not in the list gives -1, which becomes the first entry. Reading it back trims the
    // blank away again.
    dlg.cbPosFlag->setCurrentIndex(
        std::max(dlg.cbPosFlag->findText(f.posFlag.isEmpty() ? QStringLiteral(" ") : f.posFlag), 0));
    if (exec(dlg) != QDialog::Accepted) {
        logCancel(mode, row, QStringLiteral("Spot"), source);
        return false;
    }
    TRiboLogRec rec =
        editing ? (*log)[size_t(row)] : fNewItemRecord('C', t, logs_.session().nextRecordID(day));
    TSpotFields w;
    // A new spot keeps the computed time whatever the dialog shows; only an edit takes the time
    // from the dialog.
    w.time = editing ? dlg.logTime() : t;
    w.cart = dlg.edCart->text();
    w.description = dlg.edDesc->text();
    w.typeCode = dlg.typeCode();
    w.custNo = dlg.edCustNo->text();
    w.posFlag = dlg.cbPosFlag->currentText().trimmed();
    w.prodCode = dlg.edProdCode->text();
    w.length = dlg.length();
    fWriteSpot(rec, w, seconds);
    if (!placeRecord(mode, day, row, rec, QStringLiteral("Spot insertion failed: "),
                     QStringLiteral("Spot append failed: "), QStringLiteral("Spot record edit failed.")))
        return false;
    logEdit(mode, day, row, QStringLiteral("spot record"), rec, source, rec.bodyField(4, 7), true);
    // Strictly before: a spot inserted exactly at Next-To-Play becomes the next item to play.
    afterInsertNextToPlay(mode, day, row, true);
    // Only an insert moves the carts behind it in time. Unlike the non-audio kinds, an edited spot
    // leaves their times alone.
    if (mode == emInsert)
        pUpdateCRecTimes(row, t, day);
    musicLookupOne(day, mode == emAppend ? row + 1 : row, source);
    return true;
}

bool TLogEditor::fDoOpenAvailRecord(int mode, TLogDay day, int row) {
    // Has no dialog: the record is built from the computed time alone and inserted at once. An
    // edit has nothing to change here and returns false.
    TRiboLogArray* log = logs_.arrays().log(day);
    if (!log || mode == emEdit)
        return false;
    const QString source = QStringLiteral("fDoOpenAvailRecord");
    if (mode == emInsert && !fInsertAllowed(row, *log)) {
        warn(kMidnight);
        return false;
    }
    const int b = mode == emAppend ? fPrevItemTime(row + 1, *log) : fPrevItemTime(row, *log);
    const int t = fNextCartTime(b);
    const TRiboLogRec rec = fOpenAvailRecord(t, logs_.session().nextRecordID(day));
    QString message;
    const int at = mode == emAppend ? row + 1 : row;
    if (!logs_.genLog().fInsertLogItem(*log, rec, message, at)) {
        warn(message);
        eventlog::pLogEvent(source,
                            (mode == emAppend ? QStringLiteral("Open Avail append failed: ")
                                              : QStringLiteral("Open Avail insertion failed: ")) +
                                message,
                            eventlog::llNormal);
        return false;
    }
    eventlog::pLogEvent(source,
                        (mode == emAppend ? QStringLiteral("Open Avail record appended. Index: ")
                                          : QStringLiteral("Open Avail record inserted. Index: ")) +
                            num(at) + " ID: " + num(rec.RecordID),
                        eventlog::llNormal);
    logs_.session().setNextRecordID(day, logs_.session().nextRecordID(day) + 1);
    // Not strictly before: an open avail put in at Next-To-Play moves the pointer past itself, so
    // the item that was next stays next.
    afterInsertNextToPlay(mode, day, row, false);
    if (mode == emInsert)
        pUpdateCRecTimes(row, t, day);
    return true;
}

// ---------------------------------------------------------------- the grids' mouse, drag and keys

TGridHit TLogEditor::hitTest(TLogDay day, QPoint p) const {
    // Tells what lies at a point in the grid's coordinates. Row 0 stands for the headings, -1 for
    // a place without an item and -2 for a point outside. Columns are counted as shown, not as the
    // model numbers them.
    TLogGridView* g = grid(day);
    QHeaderView* h = g->horizontalHeader();
    // Tested first, because the headings lie outside the viewport and would otherwise count as
    // Outside.
    const QRect headerRect(h->mapTo(g, QPoint(0, 0)), h->size());
    if (headerRect.contains(p))
        return {TGridRegion::Locked, 0, h->visualIndexAt(h->mapFrom(g, p).x())};
    QWidget* vp = g->viewport();
    const QPoint v = vp->mapFrom(g, p);
    if (!vp->rect().contains(v))
        return {TGridRegion::Outside, -2, -1};
    const int modelRow = g->rowAt(v.y());
    const int logical = g->columnAt(v.x());
    // The user may have moved columns, so the visual index decides. The first two columns as shown
    // are the locked ones, whatever they contain.
    const int column = logical >= 0 ? h->visualIndex(logical) : -1;
    const int record = modelRow >= 0 ? TLogGridModel::recordOfRow(modelRow) : -1;
    if (record < 1 || record >= logs_.arrays().count(day))
        return {TGridRegion::Unused, -1, column};
    // Right of the last column the region is Unused but the record is still given. A drop behind
    // the last item is therefore recognised by region and row -1 together.
    if (column < 0)
        return {TGridRegion::Unused, record, column};
    return {column < 2 ? TGridRegion::Locked : TGridRegion::Main, record, column};
}

void TLogEditor::OvcLogTableMouseDown(TLogDay day, Qt::MouseButton button, QPoint pos, bool doubleClick) {
    // A right press notes the row for the pop-up menu, a double click sets Next-To-Play or hides a
    // column, and a left press on an audio item prepares a drag. The drag itself starts in
    // eventFilter once the mouse has moved far enough.
    const TGridHit hit = hitTest(day, pos);
    if (button == Qt::RightButton)
        popupRow_ = hit.row;
    const TRiboLogArray* log = logs_.arrays().log(day);
    if (doubleClick) {
        // The first press of the double click may have prepared a drag, which must not start while
        // a question is on screen.
        pressOnCart_ = false;
        OvcLogTableEndDrag();
        if (day != TLogDay::Today || !log)
            return;
        const bool cells = hit.region == TGridRegion::Main || hit.region == TGridRegion::Locked;
        if (cells && hit.row >= 1 && hit.row < int(log->size())) {
            if (ui::MsgDlgOverForm(QStringLiteral("Set Next-To-Play?"), MsgDlgType::mtConfirmation,
                                   platform::mbYesNo, owner_) == platform::mrYes) {
                // Passes the index before the clicked row, so that the row itself is the first to
                // be considered. The event line gives both the clicked row and the resulting
                // pointer.
                logs_.window().setNextToPlayAfter(hit.row - 1);
                eventlog::pLogEvent(kCorvane,
                                    "User set Next-To-Play [Dbl-Click].  MarkIndex: " + num(hit.row) +
                                        " Result: " + num(logs_.session().nextToPlay()) + ".",
                                    eventlog::llNormal);
            }
        } else if (hit.row == 0 && hit.column > 1) {
            // The headings behind the two locked columns can be hidden. The hit gives the visual
            // column, while the model and the hiding go by the logical one, hence the conversion.
            TLogGridView* g = grid(day);
            const int logical = g->horizontalHeader()->logicalIndex(hit.column);
            const QString heading = g->model()->headerData(logical, Qt::Horizontal).toString();
            if (ui::MsgDlgOverForm("Hide column " + heading + "?", MsgDlgType::mtConfirmation,
                                   platform::mbYesNo, owner_) == platform::mrYes)
                g->setColumnHidden(logical, true);
        }
        return;
    }
    // Any new press drops an earlier preparation, so a move after pressing on a note or on the
    // headings cannot drag the cart pressed before.
    pressOnCart_ = false;
    if (button == Qt::LeftButton && hit.region == TGridRegion::Main && log && hit.row >= 1 &&
        hit.row < int(log->size()) && fIsAudioItem((*log)[size_t(hit.row)])) {
        dragSourceRow_ = hit.row;
        dragSourceDay_ = day;
        pressOnCart_ = true;
        pressPos_ = pos;
    }
}

void TLogEditor::startDragTimer(int tag) {
    // The direction may change while the timer runs. start() is left out then, because it would
    // begin the 75 ms anew, and steady mouse moves could hold back the tick.
    timerTag_ = tag;
    if (!timerTbl_->isActive())
        timerTbl_->start();
}

bool TLogEditor::OvcLogTableDragOver(TLogDay day, const QMimeData* data, QPoint pos) {
    // True accepts the drag at this place. An inventory cart is accepted anywhere here and judged
    // when dropped; a log row is accepted only over the grid of its own log.
    formats::TRiboInvRec cart;
    if (fReadInventoryCartMimeData(data, cart))
        return true;
    TLogDay from;
    int row = 0;
    if (!fReadLogRowMimeData(data, from, row) || from != day)
        return false;
    // Over the headings or above the grid the timer scrolls up, outside the rows in the lower half
    // it scrolls down, and elsewhere it stops. The headings still count as accepted, although a
    // drop on them is refused later.
    const TGridHit hit = hitTest(day, pos);
    if (hit.row == 0 || pos.y() < 0)
        startDragTimer(-1);
    else if (hit.region == TGridRegion::Outside && pos.y() >= grid(day)->height() / 2)
        startDragTimer(1);
    else {
        timerTbl_->stop();
        timerTag_ = 0;
    }
    return true;
}

bool TLogEditor::moveItem(TLogDay day, int from, int to) {
    // to may equal the record count, meaning behind the last item. False leaves the pointer, the
    // audit and the selection untouched.
    TRiboLogArray& log = *logs_.arrays().log(day);
    const int count = int(log.size());
    const TRiboLogRec rec = log[size_t(from)];
    QString message;
    if (!logs_.genLog().fMoveLogItem(log, rec, message, to, from)) {
        warn(message);
        eventlog::pLogEvent(QStringLiteral("LogTableDragDrop"), "Spot move failed: " + message,
                            eventlog::llNormal);
        return false;
    }
    // Taking the record out shortens the log by one before it is put back, so with 20 records a
    // move to 20 ends up at 19.
    const int newIndex = to >= count ? count - 1 : to;
    const QString what = num(from) + " to " + num(newIndex) + " ID: " + num(rec.RecordID) +
                         " CartNo: " + rec.bodyField(4, 7) + " Desc: " + formats::fGetLogItemDesc(rec);
    if (day == TLogDay::Today) {
        // The pointer is read before it is adjusted: updateNextPointer gets both places of the
        // item and the old value.
        const int n = logs_.session().nextToPlay();
        eventlog::pLogEvent(kCorvane, "Primary log item moved from index " + what + " NextIdx: " + num(n),
                            eventlog::llNormal);
        logs_.pAuditLogChange(lcChanged, QString(), rec);
        logs_.window().updateNextPointer(from, newIndex, n);
    } else {
        eventlog::pLogEvent(kCorvane, "Secondary log item moved from index " + what, eventlog::llNormal);
    }
    setActiveRow(day, newIndex);
    return true;
}

void TLogEditor::finishGridDrop(TLogDay day) {
    TRiboLogArray& log = *logs_.arrays().log(day);
    TLogGridView* g = grid(day);
    // Read before resequencing, as moveItem has just made the moved item current. refreshRows
    // selects that row again after the model was told of the change.
    const int active = activeRow(day);
    g->setUpdatesEnabled(false);
    QStringList changes;
    logs_.genLog().fResequenceLog(log, changes);
    refreshRows(day, active);
    g->setUpdatesEnabled(true);
    logs_.session().setLogModified(day, true);
    logs_.pUpdateStatusLED();
    directiveUpdate(day);
}

void TLogEditor::OvcLogTableDragDrop(TLogDay day, const QMimeData* data, QPoint pos) {
    // An inventory cart is inserted and a log row is moved. Carts return early because
    // fDoDroppedSpotInsert does its own follow-up, while row drops end in finishGridDrop.
    TRiboLogArray* log = logs_.arrays().log(day);
    if (!log)
        return;
    const TGridHit hit = hitTest(day, pos);
    formats::TRiboInvRec cart;
    if (fReadInventoryCartMimeData(data, cart)) {
        // On an item the cart goes in before it, and below the last item it goes to the end. A
        // drop on the headings or the locked columns does nothing.
        if (hit.region == TGridRegion::Main && hit.row > 0) {
            if (fDoDroppedSpotInsert(hit.row, day, cart))
                setActiveRow(day, hit.row);
        } else if (hit.region == TGridRegion::Unused && hit.row == -1) {
            const int at = int(log->size());
            if (fDoDroppedSpotInsert(at, day, cart))
                setActiveRow(day, at);
        }
        return;
    }
    TLogDay from;
    int f = 0;
    if (!fReadLogRowMimeData(data, from, f) || from != day || f < 1 || f >= int(log->size()))
        return;
    if (hit.row == 0 || pos.y() < 0) {
        // The timer may still be scrolling up from hovering over the headings, so it is stopped
        // before the message opens.
        timerTbl_->stop();
        timerTag_ = 0;
        ui::MsgDlgOverForm(QStringLiteral("You cannot drop the item on the headings row"),
                           MsgDlgType::mtInformation, platform::mbOK, owner_);
        return;
    }
    const int count = int(log->size());
    // Dropped below the items, the row goes to the end, unless it is the last one already.
    if (hit.region == TGridRegion::Unused && hit.row == -1) {
        if (f != count - 1)
            moveItem(day, f, count);
    } else if ((hit.region == TGridRegion::Main || hit.region == TGridRegion::Locked) && hit.row > 0) {
        // Unlike a cart, a row may also be dropped on the locked columns. The midnight rule
        // applies as it does for an insert.
        if (!fInsertAllowed(hit.row, *log)) {
            warn(kMidnight);
            return;
        }
        moveItem(day, f, hit.row);
    }
    finishGridDrop(day);
}

bool TLogEditor::fDoDroppedSpotInsert(int r, TLogDay day, const formats::TRiboInvRec& cart) {
    // Inserts without a dialog at row r, which may equal the record count for the end of the log.
    // It does its own follow-up in full, so callers just select the row.
    TRiboLogArray* log = logs_.arrays().log(day);
    if (!log)
        return false;
    if (!fInsertAllowed(r, *log)) {
        warn(kMidnight);
        return false;
    }
    TLogSession& s = logs_.session();
    // Without a known log date the cart's validity is not tested. An invalid cart is no hard stop:
    // the user may drop it anyway.
    const platform::TDateTime logDate = s.logDate(day);
    if (logDate > 0 &&
        !formats::TpvRiboInventory::ftarnValidDateDT(formats::pvTarnCalcBegDate(cart.BegDate),
                                                     formats::pvTarnCalcEndDate(cart.EndDate), logDate)) {
        const int answer = ui::MsgDlgOverForm(
            QStringLiteral("Cart \"%1 %2\" is not valid for this log date. [%3] Drop it anyway?")
                .arg(cart.cartText(), cart.descText().trimmed(), platform::DateToStr(logDate)),
            MsgDlgType::mtWarning, platform::mbYesNo, owner_);
        if (answer != platform::mrYes)
            return false;
    }
    const int b = fPrevItemTime(r, *log);
    const int t = fNextCartTime(b);
    const TRiboLogRec rec = fDroppedCartRecord(cart, t, s.nextRecordID(day));
    QString message;
    if (!logs_.genLog().fInsertLogItem(*log, rec, message, r)) {
        warn(message);
        return false;
    }
    // The lookup works on the record in the log, while the event and audit lines below use the
    // record as it was dropped.
    musicLookupOne(day, r, QStringLiteral("fDoDroppedSpotInsert"));
    s.setNextRecordID(day, s.nextRecordID(day) + 1);
    const QString what = num(r) + " ID: " + num(rec.RecordID) + " CartNo: " + rec.bodyField(4, 7) +
                         " Desc: " + formats::fGetLogItemDesc(rec);
    const QString source = QStringLiteral("fDoDroppedSpotInsert");
    s.setLogModified(day, true);
    if (day == TLogDay::Today) {
        const int n = s.nextToPlay();
        eventlog::pLogEvent(source, "Item dropped on the primary log. Index: " + what + " NextIdx: " + num(n),
                            eventlog::llNormal);
        logs_.pAuditLogChange(lcInserted, QString(), rec);
        // The session's pointer is moved directly: with Next-To-Play at 10, a drop at 4 makes it
        // 11. A drop exactly at 10 leaves it, so the dropped cart plays next.
        if (r < n)
            s.setNextToPlay(n + 1);
    } else {
        eventlog::pLogEvent(source, "Spot dropped on the secondary log. Index: " + what, eventlog::llNormal);
    }
    // Before refreshRows, so that the lengths and hour totals already see the new cart times.
    pUpdateCRecTimes(r, t, day);
    refreshRows(day, r);
    directiveUpdate(day);
    logs_.pUpdateStatusLED();
    return true;
}

bool TLogEditor::OvcLogTableKeyDown(TLogDay day, int key, Qt::KeyboardModifiers modifiers) {
    // True means the key is used up here, even when there was nothing to do; false lets the grid
    // handle it. Only Shift, Ctrl and Alt count as held, so the Insert of the number pad works
    // like the other one.
    const Qt::KeyboardModifiers held =
        modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const bool none = held == Qt::NoModifier;
    const bool shiftOnly = held == Qt::ShiftModifier;
    TLogSession& s = logs_.session();
    const bool loaded = s.logLoaded(day);
    const int count = logs_.arrays().count(day);
    TLogCommandHooks& h = logs_.hooks();
    switch (key) {
    case Qt::Key_Insert:
        if (!none)
            return false;
        if (loaded)
            pItemAdd(day);
        return true;
    case Qt::Key_Delete:
        if (!none)
            return false;
        if (loaded && activeRow(day) > 0)
            pItemDelete(day);
        return true;
    case Qt::Key_F2:
        if (!none)
            return false;
        if (loaded && count > 1 && h.jumpToTime)
            h.jumpToTime(day);
        return true;
    case Qt::Key_F3:
        if (!none)
            return false;
        // Needs no test for a loaded log, since pItemEdit checks the log and the row itself.
        pItemEdit(day);
        return true;
    case Qt::Key_F4:
    case Qt::Key_F8: {
        if (!none && !shiftOnly)
            return false;
        // F4 and F8 differ only in the hook they call. Shift is no different command but is passed
        // on as the hook's flag.
        auto& go = key == Qt::Key_F4 ? h.gotoNextDirective : h.gotoNextOpenAvail;
        if (loaded && count > 1 && go)
            go(day, shiftOnly);
        return true;
    }
    case Qt::Key_F7: {
        if (!none)
            return false;
        const int row = activeRow(day);
        if (day == TLogDay::Today && row > 0) {
            logs_.window().setNextToPlayAfter(row - 1);
            eventlog::pLogEvent(kCorvane,
                                "User set Next-To-Play [F7].  MarkIndex: " + num(row) +
                                    " Result: " + num(s.nextToPlay()) + ".",
                                eventlog::llNormal);
        }
        return true;
    }
    case Qt::Key_F10:
        // Shift+F10 is taken without doing anything, so it neither saves nor reaches the grid.
        if (shiftOnly)
            return true;
        if (!none)
            return false;
        // Saves only a changed log that already has a file name. The information record of today's
        // log is renewed first, because the file is written from the array.
        if (loaded && count > 1 && !s.logFileName(day).isEmpty() && s.logModified(day)) {
            if (day == TLogDay::Today)
                pIRecordUpdate(s.stationID());
            pSaveLogFile(s.logFileName(day), day);
        }
        return true;
    default:
        return false;
    }
}

void TLogEditor::OvcLogTableEndDrag() {
    timerTbl_->stop();
    timerTag_ = 0;
}

void TLogEditor::TimerTblTimer() {
    // The tag is also the step: -1 scrolls up and 1 down. Any other value means that no direction
    // is set.
    if (timerTag_ != -1 && timerTag_ != 1)
        return;
    QScrollBar* bar = grid(shownDay())->verticalScrollBar();
    bar->setValue(bar->value() + timerTag_);
}

void TLogEditor::startGridDrag(TLogDay day) {
    // Cleared first, because exec() processes events until the drag ends and a further mouse move
    // must not start a second one. QDrag takes over the released mime data. The timer is stopped
    // afterwards however the drag ended, as a cancelled drag brings no drop.
    pressOnCart_ = false;
    auto* drag = new QDrag(grid(day));
    drag->setMimeData(fLogRowMimeData(day, dragSourceRow_).release());
    drag->exec(Qt::MoveAction);
    OvcLogTableEndDrag();
}

bool TLogEditor::dayOfWidget(QObject* widget, TLogDay& day, bool& header) const {
    // Finds the grid to which a filtered widget belongs. day is set only when the result is true.
    for (TLogDay d : {TLogDay::Today, TLogDay::Tomorrow}) {
        TLogGridView* g = grid(d);
        if (widget == g || widget == g->viewport() || widget == g->horizontalHeader()->viewport()) {
            day = d;
            header = widget == g->horizontalHeader()->viewport();
            return true;
        }
    }
    return false;
}

bool TLogEditor::eventFilter(QObject* watched, QEvent* event) {
    TLogDay day;
    bool header = false;
    if (!dayOfWidget(watched, day, header))
        return QObject::eventFilter(watched, event);
    TLogGridView* g = grid(day);
    auto* w = static_cast<QWidget*>(watched);
    // The event position is relative to the widget that got it, while hitTest and the stored press
    // position use the grid's coordinates.
    auto toGrid = [&](QPointF p) { return w == g ? p.toPoint() : w->mapTo(g, p.toPoint()); };
    switch (event->type()) {
    case QEvent::KeyPress:
        if (watched == g) {
            auto* k = static_cast<QKeyEvent*>(event);
            return OvcLogTableKeyDown(day, k->key(), k->modifiers());
        }
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto* m = static_cast<QMouseEvent*>(event);
        OvcLogTableMouseDown(day, m->button(), toGrid(m->position()),
                             event->type() == QEvent::MouseButtonDblClick);
        // Not taken: the grid still needs the press to make the clicked row current.
        break;
    }
    case QEvent::MouseMove: {
        auto* m = static_cast<QMouseEvent*>(event);
        // Moves shorter than the platform's drag distance are ignored, so a slightly shaky click
        // does not start a drag. Taking the event afterwards keeps the grid from treating the same
        // move as a selection.
        if (pressOnCart_ && (m->buttons() & Qt::LeftButton) &&
            (toGrid(m->position()) - pressPos_).manhattanLength() >= QApplication::startDragDistance()) {
            startGridDrag(day);
            return true;
        }
        break;
    }
    case QEvent::ContextMenu:
        if (!header) {
            auto* c = static_cast<QContextMenuEvent*>(event);
            // Set here again, because the menu can open without a right press having reached the
            // mouse code.
            popupRow_ = hitTest(day, toGrid(c->pos())).row;
            gridPopup_->popup(c->globalPos());
            return true;
        }
        break;
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both. The event is taken
        // even when refused; otherwise the grid's own handling could change the answer.
        auto* d = static_cast<QDragMoveEvent*>(event);
        if (OvcLogTableDragOver(day, d->mimeData(), toGrid(d->position())))
            d->acceptProposedAction();
        else
            d->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto* d = static_cast<QDropEvent*>(event);
        OvcLogTableDragDrop(day, d->mimeData(), toGrid(d->position()));
        d->acceptProposedAction();
        return true;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

// ---------------------------------------------------------------- saving

bool TLogEditor::pSaveLogFile(const QString& fileName, TLogDay day) {
    // Writes the log to disk and, only after that succeeded, updates the session's file stamp and
    // name, the label and the modified flag. A false result leaves them as they were, so the log
    // still counts as changed.
    TLogSession& s = logs_.session();
    const QString source = QStringLiteral("pSaveLogFile");
    // The quick save of today's log that has no name yet is a Save As.
    if (fileName.isEmpty() && day == TLogDay::Today)
        return pDoSaveLogAs();
    const TRiboLogArray* log = logs_.arrays().log(day);
    if (!log || fileName.isEmpty()) {
        eventlog::pLogEvent(source, "Log not saved: [ " + fileName + " ]", eventlog::llNormal);
        return false;
    }
    const QString path = resolvedPath(fileName);
    const platform::TDateTime stamp = s.logFileStamp(day);
    platform::TDateTime onDisk = 0;
    // Asks before overwriting a file that changed since it was loaded or last saved. This is
    // tested only for the log's own file name, so saving under another name does not bring up the
    // question.
    if (stamp != 0 && QFileInfo::exists(path) && ui::pvGetFileDate(path, onDisk) && onDisk != stamp &&
        fileName.compare(s.logFileName(day), Qt::CaseInsensitive) == 0) {
        const int answer = ui::MsgDlgOverForm(
            QStringLiteral("The log file has been changed by someone else.\r\n[ File: %1 ]\r\n"
                           "Saving will overwrite changes made by that person.\r\nContinue with Save?")
                .arg(fileName),
            MsgDlgType::mtConfirmation, platform::mbYesNo, owner_);
        if (answer != platform::mrYes) {
            eventlog::pLogEvent(source, "Log not saved: [ " + fileName + " ]", eventlog::llNormal);
            return false;
        }
    }
    if (!logs_.genLog().fSaveLog(path, *log, false, false)) {
        eventlog::pLogEvent(source, "Log not saved: [ " + fileName + " ]", eventlog::llNormal);
        return false;
    }
    eventlog::pLogEvent(source, "Log saved: [ " + fileName + " ]", eventlog::llNormal);
    // Read again after writing. With the old stamp the next save would take this one for a change
    // by someone else.
    s.setLogFileStamp(day, fileStamp(path));
    s.setLogFileName(day, fileName);
    platform::TDateTime nameDate = 0;
    // The label shows the log's date as given by its file name; a name without a readable date
    // gets the current date.
    if (!fLogDateFromFileName(fileName, nameDate))
        nameDate = platform::Date();
    logs_.setLogLabel(day, QString(day == TLogDay::Today ? "Current Log: " : "Tomorrow Log: ") +
                               platform::FormatDateTime(kLabelDate, nameDate) + " for " + s.stationName());
    s.setLogModified(day, false);
    logs_.pUpdateStatusLED();
    return true;
}

namespace {

// The text of today's information record for a station: what a new log's record holds, without
// its trailing blanks.
QByteArray infoText(const QString& stationID) {
    // Without the trailing blanks and zero bytes, the callers overwrite just the length of the
    // text and leave the rest of the existing record alone.
    QByteArray text = fNewLogInfoRecord(stationID).bodyBytes(1, TRiboLogRec::BodySize);
    while (!text.isEmpty() && (text.back() == ' ' || text.back() == '\0'))
        text.chop(1);
    return text;
}

} // namespace

void TLogEditor::pIRecordUpdate(const QString& stationID) {
    // Changes the record in memory only and does not set the modified flag. Callers save right
    // after it to get it into the file.
    TRiboLogArray* log = logs_.arrays().today();
    if (!log || log->empty())
        return;
    const QByteArray text = infoText(stationID);
    log->front().setBodyBytes(1, int(text.size()), text);
    eventlog::pLogEvent(QStringLiteral("pIRecordUpdate"),
                        "I record updated: [ " + QString::fromLatin1(text).trimmed() + " ]",
                        eventlog::llNormal);
}

bool TLogEditor::pDoSaveLogAs() {
    // Works on today's log only, so with tomorrow's tab shown it does nothing. False also stands
    // for a cancelled picker and a failed save.
    if (!pages_.todayTabShown())
        return false;
    TLogSession& s = logs_.session();
    TLogPickerSetup setup;
    setup.caption = QStringLiteral("SAVE LOG AS - Select Station and Log Date");
    setup.initialStationGUID = s.stationGUID();
    setup.allowDoubleClick = logs_.settings().OpenDlgDoubleClick;
    setup.showScanInfo = eventlog::LogDetailLevel() > 2;
    TLogPick pick;
    const bool ok = logs_.hooks().pickStationAndDate && logs_.hooks().pickStationAndDate(setup, pick);
    // Redraws the window at once where the picker covered it, before the save keeps the main
    // thread busy.
    if (owner_)
        owner_->repaint();
    if (!ok)
        return false;
    const QString code = settings::fStationNoToCode(pick.stationNumber);
    const QString folder = platform::withTrailingSlash(platform::fromStoredPath(pick.logFolder));
    const QString file = fLogFileName(folder, pick.date, code);
    eventlog::pLogEvent(QStringLiteral("pDoSaveLogAs"), "Log Save As [ " + file + " ]", eventlog::llNormal);
    // The station, the information record and the audit file change only once the save went
    // through: a refused or failed Save As leaves them as they were.
    TRiboLogArray* log = logs_.arrays().today();
    const TRiboLogRec oldInfo = log && !log->empty() ? log->front() : TRiboLogRec();
    if (log && !log->empty()) {
        // The text has to be in the array before the save, as the file is written from there.
        // oldInfo puts the record back if the save fails.
        const QByteArray text = infoText(pick.stationID);
        log->front().setBodyBytes(1, int(text.size()), text);
    }
    // file is a built name, so pSaveLogFile does not lead back here as it does for an empty one.
    if (!pSaveLogFile(file, TLogDay::Today)) {
        if (log && !log->empty())
            log->front() = oldInfo;
        return false;
    }
    if (log && !log->empty())
        eventlog::pLogEvent(QStringLiteral("pIRecordUpdate"),
                            "I record updated: [ " + QString::fromLatin1(infoText(pick.stationID)).trimmed() +
                                " ]",
                            eventlog::llNormal);
    if (pick.stationName != s.stationName()) {
        s.setStationName(pick.stationName);
        logs_.window().setCaption(mainWindowCaption(pick.stationName, s.opMode()));
    }
    s.setStationCode(code);
    s.setStationGUID(pick.stationGUID);
    s.setStationID(pick.stationID);
    platform::TDateTime nameDate = 0;
    if (!fLogDateFromFileName(file, nameDate))
        nameDate = platform::Date();
    // Set a second time, because pSaveLogFile built the label while the session still had the
    // previous station's name.
    logs_.setLogLabel(TLogDay::Today, "Current Log: " + platform::FormatDateTime(kLabelDate, nameDate) +
                                          " for " + s.stationName());
    // From here on the audit goes to the picked station's folder. The file is named for the
    // current date, not for the date picked for the log.
    if (formats::TpvAuditRptThread* audit = logs_.window().auditThread()) {
        audit->SetStationText(code);
        audit->SetAuditFolder(folder);
        audit->SetAuditFileName(platform::FormatDateTime(QStringLiteral("mmddyy"), platform::Date()) + code +
                                QStringLiteral(".ADT"));
    }
    return true;
}

void TLogEditor::actSaveModifiedLogExecute() {
    // Saves the shown log, changed or not, unlike F10. The information record is renewed for
    // today's log alone.
    TLogSession& s = logs_.session();
    if (pages_.todayTabShown()) {
        pIRecordUpdate(s.stationID());
        pSaveLogFile(s.logFileName(TLogDay::Today), TLogDay::Today);
    } else {
        pSaveLogFile(s.logFileName(TLogDay::Tomorrow), TLogDay::Tomorrow);
    }
}

// ---------------------------------------------------------------- upkeep

bool TLogEditor::showTextFile(const QString& fileName, bool startAtEnd, TFileViewOptions& o) {
    // o carries the search settings into the viewer and back out again. False means that the file
    // could not be loaded; o is then unchanged.
    ui::TfrmLogView viewer(owner_);
    viewer.setWindowTitle("View: " + fileName);
    viewer.setWindowFlag(Qt::WindowMinimizeButtonHint, false);
    viewer.SetSearchOptions(o.GlobalSearch, o.SearchBackwards, o.SearchStr, o.CaseSensitive);
    viewer.ShowSearch(o.ShowSearch);
    if (!viewer.LoadFile(fileName, startAtEnd))
        return false;
    // Replaces the direction set by SetSearchOptions: a file opened at its end is searched
    // backwards, one opened at its start forwards.
    viewer.backwardBox()->setChecked(startAtEnd);
    viewer.viewer()->setFocus();
    exec(viewer);
    o.ShowSearch = viewer.enableSearchBox()->isChecked();
    o.GlobalSearch = viewer.globalBox()->isChecked();
    o.SearchBackwards = viewer.backwardBox()->isChecked();
    o.CaseSensitive = viewer.caseBox()->isChecked();
    o.SearchStr = viewer.searchField()->text();
    return true;
}

void TLogEditor::pViewLogFile(const QString& fileName, bool startAtEnd) {
    // Takes the viewer's search settings from the program's settings file, shows the file through
    // the hook and stores the settings as the user left them.
    const QString section = QStringLiteral("FileViewDlg");
    settings::TpvMemIniFile ini(settings::fGetIniFileName());
    TFileViewOptions o;
    o.GlobalSearch = ini.ReadBool(section, QStringLiteral("GlobalSearch"), false);
    o.SearchBackwards = ini.ReadBool(section, QStringLiteral("SearchBackwards"), true);
    o.SearchStr = ini.ReadString(section, QStringLiteral("SearchStr"), QString());
    o.CaseSensitive = ini.ReadBool(section, QStringLiteral("CaseSensitive"), false);
    o.ShowSearch = ini.ReadBool(section, QStringLiteral("ShowSearch"), false);
    // A missing hook is reported like a file that could not be loaded, and in both cases the
    // stored settings stay as they are.
    const bool shown = logs_.hooks().viewLogFile && logs_.hooks().viewLogFile(fileName, startAtEnd, o);
    if (!shown) {
        const QString text = "Unable to load file " + fileName;
        platform::TimedMessageDlg(text, MsgDlgType::mtWarning, platform::mbOK, 0, platform::mrOk, owner_,
                                  10000);
        eventlog::pLogEvent(QStringLiteral("pViewLogFile"), text, eventlog::llNormal);
        return;
    }
    QCoreApplication::processEvents();
    ini.WriteBool(section, QStringLiteral("ShowSearch"), o.ShowSearch);
    ini.WriteBool(section, QStringLiteral("GlobalSearch"), o.GlobalSearch);
    ini.WriteBool(section, QStringLiteral("SearchBackwards"), o.SearchBackwards);
    ini.WriteBool(section, QStringLiteral("CaseSensitive"), o.CaseSensitive);
    ini.WriteString(section, QStringLiteral("SearchStr"), o.SearchStr);
    ini.UpdateFile();
}

void TLogEditor::GenLogTimeFixBegin(int position) {
    // Does nothing unless the check runs inside the withRestructureStatus hook, which creates the
    // window. The check holds the main thread, so processEvents() is what lets the window paint
    // itself.
    if (TfrmRestructureStatus* w = restructureStatus_.get()) {
        w->lblHeader->setText(QStringLiteral("Log Time Check"));
        w->lblCaption->setText(QStringLiteral("Checking for out-of-sequence items"));
        w->progress->setValue(position);
        w->show();
        QCoreApplication::processEvents();
    }
}

void TLogEditor::GenLogTimeFixProgress(int position) {
    if (TfrmRestructureStatus* w = restructureStatus_.get()) {
        w->progress->setValue(position);
        QCoreApplication::processEvents();
    }
}

void TLogEditor::GenLogTimeFixEnd(int position) {
    if (TfrmRestructureStatus* w = restructureStatus_.get()) {
        // Leaves the window open with its final text; the hook that created it removes it when the
        // work returns.
        w->lblCaption->setText(QStringLiteral("Check complete"));
        w->progress->setValue(position);
        QCoreApplication::processEvents();
    }
}

void TLogEditor::pHandTimeCheckCallbacks() {
    // Connects the log routines' time check to the status window, dropping the arguments it does
    // not show. The callbacks keep this pointer, so the editor must exist whenever a check runs.
    formats::TpvRiboGenLog& g = logs_.genLog();
    g.OnLogTimeFixBegin = [this](QObject*, int position, bool, const QString&) {
        GenLogTimeFixBegin(position);
    };
    g.OnLogTimeFixProgress = [this](QObject*, int position) { GenLogTimeFixProgress(position); };
    g.OnLogTimeFixEnd = [this](QObject*, int position, bool) { GenLogTimeFixEnd(position); };
}

} // namespace logedit
