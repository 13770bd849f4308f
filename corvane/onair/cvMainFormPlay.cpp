// Playing today's log on the main window: the decks, one engine command (fSerialCmd), the element
// at Next-To-Play played on a channel (pPlayNextElement), Next-To-Play moved on and at the end of
// the log (pSetNextToPlayAfter) or after a move (pUpdateNextPointer), the deck-1 controls, the
// stops of a channel, and the active cart list's questions.

#include "corvane/onair/cvMainForm.h"

#include "common/eventlog/pvAppEventLog.h"
#include "corvane/logedit/logGridModel.h"
#include "corvane/logedit/logGridView.h"
#include "corvane/logedit/logPages.h"
#include "corvane/logedit/mainLogs.h"
#include "corvane/onair/deck.h"
#include "corvane/onair/logElement.h"
#include "platform/clock.h"
#include "platform/dialogservice.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>

namespace onair {

using logedit::TLogDay;

namespace {
const QString kSource = QString::fromLatin1(TfrmCVMainForm::AppTitle);
}

// ---- the decks

void TfrmCVMainForm::createDecks() {
    // The central widget and its layout must exist before this call. The row and what it holds
    // belong to Qt parents, so nothing is deleted by hand.
    auto* row = new QWidget(centralWidget());
    row->setObjectName(QStringLiteral("Decks"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    for (int ch = 0; ch < DeckCount; ++ch) {
        decks_[size_t(ch)] = new TDeck(ch, row);
        layout->addWidget(decks_[size_t(ch)], 1);
        // Puts the Auto button between the first and the second deck.
        if (ch == 0) {
            autoButton_ = new QPushButton(QStringLiteral("Auto"), row);
            autoButton_->setObjectName(QStringLiteral("SpeedBtnAuto"));
            autoButton_->setCheckable(true);
            autoButton_->setMinimumHeight(44);
            layout->addWidget(autoButton_);
            // clicked comes from the user and not from setChecked, so code that sets the button
            // must call pSetAutoSegue itself.
            connect(autoButton_, &QPushButton::clicked, this, [this] { SpeedBtnAutoClick(); });
        }
    }
    // Channels count from 0 while the decks' names count from 1: decks_[0] is deck 1. The lines
    // below need DeckCount to be at least 3.
    connect(decks_[0]->playButton(), &QPushButton::clicked, this, [this] { D1PlayBtnClick(); });
    connect(decks_[0]->stopButton(), &QPushButton::clicked, this, [this] { D1StopBtnClick(); });
    connect(decks_[1]->playButton(), &QPushButton::clicked, this, [this] { D2PlayBtnClick(); });
    connect(decks_[1]->stopButton(), &QPushButton::clicked, this, [this] { D2StopBtnClick(); });
    connect(decks_[2]->playButton(), &QPushButton::clicked, this, [this] { D3PlayBtnClick(); });
    connect(decks_[2]->stopButton(), &QPushButton::clicked, this, [this] { D3StopBtnClick(); });
    centralLayout_->addWidget(row);
}

TDeck* TfrmCVMainForm::Deck(int channel) const {
    return channel >= 0 && channel < DeckCount ? decks_[size_t(channel)] : nullptr;
}

// A deck is idle when its cart text is empty or begins with '-'. A channel that does not exist
// counts as not idle, so a caller looking for a free one will not take it.
bool TfrmCVMainForm::fChannelIdle(int channel) const {
    const TDeck* deck = Deck(channel);
    if (!deck)
        return false;
    const QString cart = deck->cartText();
    return cart.isEmpty() || cart.startsWith('-');
}

// ---- one engine command

bool TfrmCVMainForm::fSerialCmd(char, int, const QString& command, const QString&) {
    // This text is what gets reported when there is no dmIP_ to fill in a reason of its own. Of
    // the four arguments just the command is used; the others are unnamed.
    QString result = QStringLiteral("Failed with error: IP Client not connected.");
    const bool sent = dmIP_ && dmIP_->fSendEngineCmd(1, command, result);
    if (sent) {
        eventlog::pLogEvent(QStringLiteral("fSerialCmd"), "Command Sent: [" + command + "]",
                            eventlog::llNormal);
        return true;
    }
    eventlog::pLogEvent(QStringLiteral("fSerialCmd"), "Command Error: " + result, eventlog::llNormal);
    platform::TimedMessageDlg("ERROR: " + result, platform::MsgDlgType::mtWarning, platform::mbOK, 0,
                              platform::mrOk, this, 3000);
    return false;
}

// ---- the active cart list

int TfrmCVMainForm::fGetLastActiveCartIdx() const {
    const formats::TRiboLogArray* log = logs_ ? logs_->arrays().today() : nullptr;
    if (!log)
        return -1;
    // The record ID is looked up in today's log at the time of the call, so the index fits the
    // present order of rows even if they moved after the cart started. -1 stands for no log or a
    // record no longer found.
    return activeCarts_.fGetLastActiveCartIdx([&](int recordId) {
        int index = -1;
        return logs_->genLog().fFindItemID(*log, recordId, index) ? index : -1;
    });
}

void TfrmCVMainForm::pCheckForOrphanedCarts() {
    // The grid is repainted only when the list reports a count above zero, which spares the
    // repaint on calls that change nothing.
    if (activeCarts_.pCheckForOrphanedCarts(platform::GetTickCount()) > 0 && logs_)
        logs_->repaintGrid(TLogDay::Today);
}

void TfrmCVMainForm::pDumpActiveCarts() {
    activeCarts_.pDumpActiveCarts();
}

QString TfrmCVMainForm::fTarn_CartMacroConvert(const QString& cart) {
    const QString result = fCartMacroText(cart, platform::Now(), session_->CurrentVoice);
    logLine("fTarn_CartMacroConvert: Original = " + cart + " New = " + result, eventlog::llDevelopment);
    return result;
}

bool TfrmCVMainForm::fLookupInvCart(const QString& cart, std::int32_t& lengthCs, QString& description) const {
    if (logs_)
        return logs_->fLookupInvCart(cart, lengthCs, description);
    // Fills both outputs even without logs, so the caller does not read old values after a false.
    lengthCs = -1;
    description.clear();
    return false;
}

// ---- playing the next element

int TfrmCVMainForm::fPlayableCount() const {
    // Counting starts at record 1, as in the searches of pSetNextToPlayAfter; index 0 is not an
    // element, and a NextToPlay of 0 means none is set.
    const formats::TRiboLogArray* log = logs_ ? logs_->arrays().today() : nullptr;
    int n = 0;
    if (log)
        for (std::size_t i = 1; i < log->size(); ++i)
            n += fIsPlayable((*log)[i]) ? 1 : 0;
    return n;
}

// Plays the element at NextToPlay on a channel counted from 0. A refusal logs its reason and
// leaves NextToPlay alone; the active list, countdown, audit record and pointer change only after
// the command has gone out. force skips the directive test and no other.
void TfrmCVMainForm::pPlayNextElement(bool force, int channel) {
    const QString routine = QStringLiteral("pPlayNextElement");
    if (!fOnAirActionsAllowed()) {
        logLine("Next log element not played: the program is closing. [" + routine + "]");
        return;
    }
    formats::TRiboLogArray* log = logs_ ? logs_->arrays().today() : nullptr;
    TCorvaneSessionObj& s = *session_;
    // 1. Refusals.
    if (!log) {
        logLine("Unable to play next log element: There is no log. [" + routine + "]");
        return;
    }
    const int count = int(log->size());
    const int next = s.NextToPlay;
    // Together with the next test this leaves 1 to count - 1, which the indexing further down
    // relies on. With 10 records, 10 is beyond the end, 0 is not initialized and 9 plays.
    if (next >= count) {
        logLine("Unable to play next log element: NextToPlay is beyond end of log. [" + routine + "]");
        return;
    }
    if (next <= 0) {
        logLine("Unable to play next log element: NextToPlay has not been initialized. [" + routine + "]");
        return;
    }
    // DirectivePassed was set by pSetNextToPlayAfter when it moved the pointer over a directive.
    // An unforced play stops there unless play-through is on; the deck 1 button passes force and
    // goes on.
    if (!force && s.DirectivePassed && !fPlayThruDirectives()) {
        logLine("Element " + QString::number(next) + " not played - Play Thru Directives DISABLED [" +
                routine + "].");
        return;
    }
    const formats::TRiboLogRec& rec = (*log)[size_t(next)];
    if (!fIsPlayable(rec)) {
        logLine("Error: Log Record at index " + QString::number(next) + " is not a playable item. RecType: " +
                QChar::fromLatin1(rec.LineType) + " Desc: " + fGetLogItemDesc(rec) + " [" + routine + "]");
        return;
    }
    // 2, 3. The element's fields; the cart that plays.
    const TLogElementFields f = fElementFields(rec);
    const QString cart = fTarn_CartMacroConvert(f.cart.toUpper());
    // 4. The command.
    const QString command = "P" + cart + QString::number(channel);
    // The channel is remembered only for a missing link. A command that fails while connected
    // leaves logPlayLostChannel_ as it was.
    if (!fSerialCmd('P', channel, command, cart)) {
        // Not sent because the link is down: the element plays when the engine is back.
        if (!dmIP_ || !dmIP_->Connected())
            logPlayLostChannel_ = channel;
        return;
    }
    // A play that went out settles an earlier one held back by a lost link, so that one is no
    // longer pending.
    logPlayLostChannel_ = -1;
    // 5. It went out.
    s.pSetLastPlaySource(0, psLOG);
    auto entry = std::make_unique<TCartObj>();
    entry->FromLogFlag = 1;
    entry->CartNo = cart;
    entry->Channel = channel;
    entry->Source = psLOG;
    // Takes the index read at the start, since pSetNextToPlayAfter moves the session's pointer on
    // further down.
    entry->LogIndex = next;
    entry->RecordID = f.recordId;
    std::int32_t invLength = -1;
    QString invDesc;
    // The inventory length is in hundredths of a second: 3000 becomes 30000 ms. Without the
    // inventory, or with no length in it, the log's own text is used, and a result of zero or less
    // is stored as 0.
    if (s.InventoryAvailable && fLookupInvCart(cart, invLength, invDesc) && invLength >= 0) {
        entry->LengthMs = std::uint32_t(invLength) * 10;
    } else {
        const std::int64_t ms = fLengthTextToMs(f.lengthText);
        entry->LengthMs = ms > 0 ? std::uint32_t(ms) : 0;
    }
    // Worked out before the entry is moved into the list, because entry is null afterwards. The
    // division drops what is under 10 ms: 1234 ms gives 123.
    const std::int32_t lengthCs = std::int32_t(entry->LengthMs / 10);
    activeCarts_.Add(std::move(entry));
    pStartCountDown(f.typeCode, cart, channel);
    pAuditCartPlay(cart, f.description, lengthCs, f.recordId, channel, false, f.timeText, f.relayText);
    // Moves the pointer past the element just started. Scrolling comes after the entry was added,
    // because pScrollToActiveCart looks for its row through the active cart list.
    pSetNextToPlayAfter(s.NextToPlay);
    pScrollToActiveCart();
    // Applies to channel 0 in Automation with the button up. The check is set first because
    // pSetAutoSegue reads the state from the button.
    if (s.AutoSegueAutoEnable && s.OpMode == omAutomation && channel == 0 && !fAutoSegueDown()) {
        autoButton_->setChecked(true);
        pSetAutoSegue(8);
    }
}

// Looks for the first playable record behind index a, so a caller wanting row 7 itself passes 6.
// Also settles DirectivePassed, the end of the log and the deck buttons.
void TfrmCVMainForm::pSetNextToPlayAfter(int a) {
    formats::TRiboLogArray* log = logs_ ? logs_->arrays().today() : nullptr;
    if (!log)
        return;
    TCorvaneSessionObj& s = *session_;
    // Worked out anew on each move: true if a 'D' record was passed over or the element found is
    // itself a play-cart directive. With an unplayable 'D' at 6 and a cart at 7, a = 5 gives
    // NextToPlay 7 and the flag set.
    s.DirectivePassed = false;
    const int count = int(log->size());
    bool found = false;
    // The lower bound of 1 skips record 0 and also covers a negative a, which pUpdateNextPointer
    // passes as n - 2 when n is 1.
    for (int i = std::max(a + 1, 1); i < count; ++i) {
        const formats::TRiboLogRec& rec = (*log)[size_t(i)];
        if (fIsPlayable(rec)) {
            s.NextToPlay = i;
            if (fIsPlayCartDirective(rec))
                s.DirectivePassed = true;
            found = true;
            break;
        }
        if (rec.LineType == 'D')
            s.DirectivePassed = true;
    }
    // With nothing playable behind a, a pointer at or before a is pulled to a and the end-of-log
    // step follows: a = 9 with NextToPlay 4 ends at 9. A pointer already beyond a is kept, and
    // that step is skipped.
    if (!found && s.NextToPlay <= a)
        s.NextToPlay = a;
    if (!found && s.NextToPlay == a) {
        // The end of the log.
        if (s.OpMode == omEmergency) {
            if (fWrapLog()) {
                // The wrap starts a fresh pass from the top, so directives met before the old end
                // no longer count; 'D' records before the first 'C' set the flag again. With no
                // 'C' in the log the pointer stays at a.
                s.DirectivePassed = false;
                for (int i = 1; i < count; ++i) {
                    const formats::TRiboLogRec& rec = (*log)[size_t(i)];
                    if (rec.LineType == 'C') {
                        s.NextToPlay = i;
                        break;
                    }
                    if (rec.LineType == 'D')
                        s.DirectivePassed = true;
                }
            } else {
                // 0 means no next element; pPlayNextElement refuses it and the deck 1 Play button
                // is disabled below.
                s.NextToPlay = 0;
                logLine(QStringLiteral("Next-To-Play not set - Emergency mode log wrap off."));
            }
        } else if (!s.StartingUp) {
            pTransition_SecToPrimary_Log();
        }
    }
    // 4. The Play buttons; the grid's marks.
    const int rows = logs_->arrays().count(TLogDay::Today);
    // Enabled for the range pPlayNextElement accepts, with the row count read after the end-of-log
    // step, not the count from the start.
    decks_[0]->playButton()->setEnabled(s.NextToPlay > 0 && s.NextToPlay < rows);
    pUpdateDeckPlayButtons();
    logs_->repaintGrid(TLogDay::Today);
}

void TfrmCVMainForm::pUpdateNextPointer(int f, int t, int n) {
    // f is the row's old index, t its new one and n the pointer before the move. Nothing shifts
    // when both lie on the same side of n. A row brought from below to n itself takes the
    // pointer's place and so becomes next.
    if ((f < n && t < n) || (f > n && t > n) || (f > n && t == n))
        return;
    const QString routine = QStringLiteral("pUpdateNextPointer");
    // With n = 5: a move from 2 to 8 shifts the element up to 4, so the search starts after 3. If
    // row 5 itself moves away, it starts after 4, at the row now in its place. A move from 8 to 2
    // shifts the element down to 6, so it starts after 5.
    if (f < n && n < t)
        pSetNextToPlayAfter(n - 2);
    else if (f == n && t != n)
        pSetNextToPlayAfter(n - 1);
    else if (f > n && n > t)
        pSetNextToPlayAfter(n);
    TCorvaneSessionObj& s = *session_;
    if (s.NextToPlay != n)
        logLine("NextToPlay Updated. OrgIdx: " + QString::number(n) +
                " NewIdx: " + QString::number(s.NextToPlay) + " [" + routine + "]");
    const formats::TRiboLogArray* log = logs_ ? logs_->arrays().today() : nullptr;
    // The index range is tested before the record is read. A pointer that landed on a cart already
    // playing moves on, so the same element is not started twice.
    if (log && s.NextToPlay > 0 && s.NextToPlay < int(log->size()) &&
        activeCarts_.fIsLogRecActive((*log)[size_t(s.NextToPlay)].RecordID)) {
        pSetNextToPlayAfter(s.NextToPlay);
        logLine("NextToPlay is an active cart. Updated to index: " + QString::number(s.NextToPlay) + " [" +
                routine + "]");
    }
}

// Takes a record index, which the grid model turns into a row; indexes below 1 and records without
// a row are ignored. active also makes the row the current one, otherwise the selection stays.
void TfrmCVMainForm::scrollTodayTo(int recordIndex, bool active) {
    if (!logPages_ || recordIndex < 1)
        return;
    logedit::TLogGridView* grid = logPages_->grid(TLogDay::Today);
    const QModelIndex index = logs_->gridModel(TLogDay::Today).indexOfRecord(recordIndex, 0);
    if (!index.isValid())
        return;
    grid->scrollTo(index, QAbstractItemView::PositionAtTop);
    if (active)
        grid->setCurrentIndex(index);
}

void TfrmCVMainForm::pScrollToActiveCart() {
    if (!logPages_)
        return;
    logedit::TLogGridView* grid = logPages_->grid(TLogDay::Today);
    const int index = fGetLastActiveCartIdx();
    // The records shown (at most 30 rows), as record indexes.
    const int topRow = grid->rowAt(0);
    // rowAt gives -1 where no row lies at the bottom edge, as in a short log, and the last row of
    // the model is taken instead.
    int bottomRow = grid->rowAt(grid->viewport()->height() - 1);
    if (bottomRow < 0)
        bottomRow = grid->model()->rowCount() - 1;
    // Limits the range to 30 rows: with row 10 on top, row 39 is the last one counted.
    bottomRow = std::min(bottomRow, topRow + 29);
    const int first = logedit::TLogGridModel::recordOfRow(topRow);
    const int last = logedit::TLogGridModel::recordOfRow(bottomRow);
    // The last shown row does not count as visible, so a cart there scrolls the grid and the rows
    // after it come into view. An empty grid has a top row of -1 and cannot pass.
    if (topRow >= 0 && index >= first && index < last)
        return;
    // Leaves one row above the active cart: index 12 puts record 11 on top. With no active cart
    // the index is -1 and the grid stays where it is.
    if (index > 0)
        scrollTodayTo(std::max(1, index - 1), false);
}

// ---- deck 1 and the grid's pop-up

void TfrmCVMainForm::D1PlayBtnClick() {
    logLine(QStringLiteral("User clicked on Ch 1 Play button."));
    // Cleared before the play, so a click by the user starts the count over; force then lets it
    // play past a directive.
    refusedInRow_ = 0;
    pPlayNextElement(true, 0);
}

void TfrmCVMainForm::D1StopBtnClick() {
    logLine(QStringLiteral("User clicked Ch 1 stop button."));
    pStopBtnPress(0);
}

void TfrmCVMainForm::PMISetNexttoPlayClick(int tag) {
    if (tag <= 0)
        return;
    // The search starts behind its argument, so tag 7 passes 6 and row 7 is tried first. If that
    // row is not playable the next playable one is taken, which is why the log line gives the
    // result beside the mark.
    pSetNextToPlayAfter(tag - 1);
    logLine("User set Next-To-Play (pop-up menu). MarkIndex: " + QString::number(tag) +
            " Result: " + QString::number(session_->NextToPlay) + ".");
}

// ---- the stops of a channel

void TfrmCVMainForm::pStopBtnPress(int channel) {
    // Deck() is the range check here: a null result returns before the channel is used as an index
    // into Channels.
    TDeck* deck = Deck(channel);
    if (!deck) {
        eventlog::pLogEvent(QStringLiteral("pStopBtnPress"), "Invalid channel: " + QString::number(channel),
                            eventlog::llNormal);
        return;
    }
    if (deck->cartText().startsWith('-')) {
        platform::TimedMessageDlg(QStringLiteral("There is no cart playing on Channel %1.").arg(channel + 1),
                                  platform::MsgDlgType::mtInformation, platform::mbOK, 0, platform::mrOk,
                                  this, 3000);
        return;
    }
    const QString command = "H" + QString::number(channel);
    TChannelState& state = session_->Channels[size_t(channel)];
    // Keeps repeated presses from sending more halts than there are carts. With one active cart
    // and a StopCount of 1 a further press is suppressed, and so is one with no active cart, as 0
    // >= 0.
    if (state.StopCount >= activeCarts_.fActiveCartCount(channel)) {
        eventlog::pLogEvent(QStringLiteral("pStopBtnPress"),
                            "Channel " + QString::number(channel) + " halt suppressed. " +
                                "Stop count >= active cart count.",
                            eventlog::llNormal);
        return;
    }
    // The stop state is set only once the command has gone out, so a failed halt does not mark the
    // channel as stopped.
    if (fSerialCmd('H', channel, command, deck->cartText().trimmed())) {
        session_->pSetStopState(channel, ssStopButton);
        eventlog::pLogEvent(QStringLiteral("pStopBtnPress"), "Data: [" + command + "]", eventlog::llNormal);
    }
}

void TfrmCVMainForm::pStopAllPlay(int channel) {
    if (channel < 0 || channel >= DeckCount)
        return;
    const QString source = QStringLiteral("pStopAllPlay");
    eventlog::pLogEvent(source, "Stop all audio on channel " + QString::number(channel + 1) + ".",
                        eventlog::llNormal);
    const QString command = "H" + QString::number(channel);
    int sent = 0;
    // Sends one halt for each entry active on the channel, with the number fixed before the loop.
    // Unlike pStopBtnPress it does not look at StopCount; two entries give two "H0" commands on
    // channel 0.
    const int entries = activeCarts_.fActiveCartCount(channel);
    for (int i = 0; i < entries; ++i) {
        if (fSerialCmd('H', channel, command, QString())) {
            session_->pSetStopState(channel, ssRelayStop);
            ++sent;
        }
    }
    if (sent > 0)
        eventlog::pLogEvent(source,
                            "Channel " + QString::number(channel + 1) + " : " + command +
                                " [Count: " + QString::number(sent) + "]",
                            eventlog::llNormal);
    else
        eventlog::pLogEvent(source,
                            "StopAllPlay on Channel " + QString::number(channel + 1) +
                                " ignored, nothing is playing.",
                            eventlog::llNormal);
    // The channels' properties are written out only at a log detail level above 2.
    if (eventlog::LogDetailLevel() > 2)
        pOutputSessionProperties(source, rsChannels, 0);
}

} // namespace onair
