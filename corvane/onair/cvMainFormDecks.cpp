// Decks 2 and 3 and the audio clipboard: their source buttons ("Log" or "Que"), Play and Stop,
// the clipboard's plays, carts dropped on any deck, the inventory's plays on a chosen channel,
// the View items that show the decks, and the decks' settings.

#include "corvane/onair/cvMainForm.h"

#include "common/eventlog/pvAppEventLog.h"
#include "corvane/logedit/dragItem.h"
#include "corvane/logedit/inventoryView.h"
#include "corvane/logedit/logEditor.h"
#include "corvane/logedit/mainLogs.h"
#include "corvane/onair/audioClipboard.h"
#include "corvane/onair/deck.h"
#include "corvane/onair/logElement.h"
#include "platform/dialogservice.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QVBoxLayout>

namespace onair {

namespace {

// Section of the ini file shared by pRestoreDeckSettings and pSaveDeckSettings, so a key written
// by one is found by the other; the InvDblClick key is the exception and lives in "MainUI".
const QString kAudioPrefs = QStringLiteral("AudioPrefs");

// Reads a fixed-width record field: the text ends at the first zero byte or after n bytes, so a
// field filled to its last byte needs no terminator. Each byte becomes one character, which keeps
// column counts intact.
QString fromField(const char* p, std::size_t n) {
    return QString::fromLatin1(p, qsizetype(qstrnlen(p, n)));
}

} // namespace

// Runs once the decks sit in a parent widget with a layout and mnuView_ exists. The clipboard is
// built first because the button loop below already refreshes the Play buttons from it. The menu
// items created at the end must exist before pRestoreDeckSettings, pSaveDeckSettings or
// connectInventoryToDecks use them.
void TfrmCVMainForm::createDeckExtras() {
    QWidget* row = decks_[0]->parentWidget();
    auto* group = new QGroupBox(QStringLiteral(" Audio Clipboard "), row);
    group->setObjectName(QStringLiteral("QueueGroup"));
    auto* gl = new QVBoxLayout(group);
    gl->setContentsMargins(2, 2, 2, 2);
    D2Queue_ = new TAudioClipboard(group);
    // Whether decks 2 and 3 can play may depend on the clipboard being empty, so the clipboard is
    // given the refresh to call. Both hooks capture this form, which must outlive their use.
    D2Queue_->onChanged = [this] { pUpdateDeckPlayButtons(); };
    D2Queue_->lineFor = [this](const QMimeData* data) { return fClipboardLine(data); };
    gl->addWidget(D2Queue_);
    group->setMinimumWidth(150);
    row->layout()->addWidget(group);
    queueGroup_ = group;

    for (int ch = 0; ch < DeckCount; ++ch)
        decks_[size_t(ch)]->setAcceptDrops(true);
    for (int ch = 1; ch < DeckCount; ++ch) {
        // The controls of decks 2 and 3 by the names the window's code and its tests use.
        TDeck* d = decks_[size_t(ch)];
        const QString n = QString::number(ch + 1);
        d->setObjectName("PanelDeck" + n);
        d->playButton()->setObjectName("D" + n + "PlayBtn");
        d->stopButton()->setObjectName("D" + n + "StopBtn");
        // Looked up by the generic name before renaming; afterwards that name no longer finds the
        // label on this deck. Deck 1 keeps the generic names, which is why pSetDeckDescription
        // distinguishes channel 0.
        if (auto* cart = d->findChild<QLabel*>(QStringLiteral("DeckCart")))
            cart->setObjectName("Deck" + n + "Cart");
        if (auto* desc = d->findChild<QLabel*>(QStringLiteral("DeckDesc")))
            desc->setObjectName("Deck" + n + "Desc");
        if (auto* time = d->findChild<QLabel*>(QStringLiteral("DeckTime")))
            time->setObjectName("Chan" + n);
        QPushButton* log = d->logButton();
        log->setObjectName(ch == 1 ? QStringLiteral("fcBtnD2Log") : QStringLiteral("fcBtnD3Log"));
        // clicked is emitted for a click but not for setChecked(), so code that sets the button
        // itself has to call fcBtnD2LogClick afterwards, as pRestoreDeckSettings does.
        connect(log, &QPushButton::clicked, this, [this, log] { fcBtnD2LogClick(log); });
        // Gives the button its caption, colour and tooltip for its initial state, since no click
        // has happened yet.
        fcBtnD2LogClick(log);
    }

    mnuShowDeck2_ = mnuView_->addAction(QStringLiteral("Show Play Deck 2"));
    mnuShowDeck2_->setCheckable(true);
    mnuShowDeck2_->setChecked(true);
    // triggered is likewise not emitted by setChecked(), so checking the item above does not lay
    // out the decks; pRestoreDeckSettings calls pShowDecks itself.
    connect(mnuShowDeck2_, &QAction::triggered, this, [this] { mnuShowDeck2Click(); });
    mnuShowDeck3_ = mnuView_->addAction(QStringLiteral("Show Play Deck 3"));
    mnuShowDeck3_->setCheckable(true);
    mnuShowDeck3_->setChecked(true);
    connect(mnuShowDeck3_, &QAction::triggered, this, [this] { mnuShowDeck3Click(); });
    // An item of the inventory view's pop-up menu: the view adds it to its menu.
    mnuEnableDoubleClickInv_ = new QAction(QStringLiteral("Play Inventory with [Doublie-Click]"), this);
    mnuEnableDoubleClickInv_->setCheckable(true);
    connect(mnuEnableDoubleClickInv_, &QAction::triggered, this, [this] { mnuEnableDoubleClickInvClick(); });
}

// ---- The source buttons, the View items, the layout

void TfrmCVMainForm::fcBtnD2LogClick(QPushButton* source) {
    // Serves the source buttons of both decks, hence the parameter. The checked state decides, and
    // the caption merely follows it: checked is "Log", unchecked is "Que". The Play buttons are
    // refreshed last because a new source can change whether the deck has anything to play.
    if (source->isChecked()) {
        source->setText(QStringLiteral("Log"));
        source->setStyleSheet(QStringLiteral("QPushButton { color: yellow; }"));
        source->setToolTip(QStringLiteral("Play from log enabled."));
    } else {
        source->setText(QStringLiteral("Que"));
        source->setStyleSheet(QStringLiteral("QPushButton { color: silver; }"));
        source->setToolTip(
            QStringLiteral("Playback from audio clipboard enabled - Click to enable play from log."));
    }
    pUpdateDeckPlayButtons();
}

// A deck on "Log" copies the enabled state of deck 1's Play button; a deck on "Que" is enabled
// while the clipboard holds a line. With an empty clipboard and deck 1 enabled, deck 2 on "Log"
// can play while deck 3 on "Que" cannot. Call it after any change to the clipboard, a source
// button or deck 1's Play button. Before createDeckExtras has made the clipboard it does nothing.
void TfrmCVMainForm::pUpdateDeckPlayButtons() {
    if (!D2Queue_)
        return;
    for (int ch = 1; ch < DeckCount; ++ch) {
        TDeck* d = decks_[size_t(ch)];
        d->playButton()->setEnabled(d->playsFromLog() ? decks_[0]->playButton()->isEnabled()
                                                      : !D2Queue_->isEmpty());
    }
}

void TfrmCVMainForm::mnuShowDeck2Click() {
    pShowDecks();
}
void TfrmCVMainForm::mnuShowDeck3Click() {
    pShowDecks();
}

// Applies both View items at once, so it can be called whichever of them changed. Hiding a deck
// leaves the window size alone, because pFitDecks can widen the window but does not narrow it.
void TfrmCVMainForm::pShowDecks() {
    if (!mnuShowDeck2_)
        return;
    decks_[1]->setVisible(mnuShowDeck2_->isChecked());
    decks_[2]->setVisible(mnuShowDeck3_->isChecked());
    pFitDecks();
}

// Widens the window when all three decks are shown and their size hints need more room. With hints
// of 400 each, 1200 are needed: a window 1000 wide on a 1920 screen grows to 1200, while on a
// screen of 1200 or less it keeps its size. isHidden() tests the decks' own setting, so this also
// works before the window is on screen.
void TfrmCVMainForm::pFitDecks() {
    if (!decks_[1] || decks_[1]->isHidden() || decks_[2]->isHidden())
        return;
    int needed = 0;
    for (TDeck* d : decks_)
        needed += d->sizeHint().width();
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const int screenWidth = screen->geometry().width();
    if (needed < screenWidth && needed > width()) {
        resize(needed, height());
        // The frame width includes the window borders. If the right edge now lies past the screen
        // width, the window moves left until the edge meets it: a 1200 wide frame at x 900 on a
        // 1920 screen goes to x 720.
        if (x() + frameGeometry().width() > screenWidth)
            move(screenWidth - frameGeometry().width(), y());
    }
}

// Channels count from 0 while the label names count from 1, so channel 1 looks for "Deck2Desc".
// Channel 0 uses the generic name that createDeckExtras left unchanged. The tooltip repeats the
// text, so an empty text clears both.
void TfrmCVMainForm::pSetDeckDescription(int channel, const QString& text) {
    if (TDeck* d = Deck(channel)) {
        d->setDescription(text);
        const QString name =
            channel == 0 ? QStringLiteral("DeckDesc") : QStringLiteral("Deck%1Desc").arg(channel + 1);
        if (auto* label = d->findChild<QLabel*>(name))
            label->setToolTip(text);
    }
}

void TfrmCVMainForm::pClearDeckDescriptions() {
    for (int ch = 0; ch < DeckCount; ++ch)
        pSetDeckDescription(ch, QString());
}

// Needs the widgets and menu items of createDeckExtras. Setting a check mark here runs no click
// handler, so the source buttons' handler and pShowDecks are called by hand, the latter after both
// View items have their stored values.
void TfrmCVMainForm::pRestoreDeckSettings() {
    decks_[1]->logButton()->setChecked(ini_.ReadBool(kAudioPrefs, QStringLiteral("Deck2LogEnable"), false));
    decks_[2]->logButton()->setChecked(ini_.ReadBool(kAudioPrefs, QStringLiteral("Deck3LogEnable"), false));
    fcBtnD2LogClick(decks_[1]->logButton());
    fcBtnD2LogClick(decks_[2]->logButton());
    // An inventory view connected after this takes the state over in connectInventoryToDecks.
    mnuEnableDoubleClickInv_->setChecked(
        ini_.ReadBool(QStringLiteral("MainUI"), QStringLiteral("InvDblClick"), false));
    mnuShowDeck2_->setChecked(ini_.ReadBool(kAudioPrefs, QStringLiteral("ShowDeck2"), true));
    mnuShowDeck3_->setChecked(ini_.ReadBool(kAudioPrefs, QStringLiteral("ShowDeck3"), true));
    // The stored width comes back as a minimum width with a floor of 50, so a stored 20 gives 50;
    // without a stored value it is 150.
    queueGroup_->setMinimumWidth(std::max(50, ini_.ReadInt(kAudioPrefs, QStringLiteral("QueueWidth"), 150)));
    queueGroup_->setVisible(ini_.ReadBool(kAudioPrefs, QStringLiteral("ShowQueue2"), true));
    pShowDecks();
}

// The clipboard is tested with isHidden() rather than isVisible(), because isVisible() is also
// false when merely the window around it is hidden, and a shown clipboard would then be saved as
// switched off.
void TfrmCVMainForm::pSaveDeckSettings() {
    ini_.WriteBool(QStringLiteral("MainUI"), QStringLiteral("InvDblClick"),
                   mnuEnableDoubleClickInv_->isChecked());
    ini_.WriteBool(kAudioPrefs, QStringLiteral("ShowDeck2"), mnuShowDeck2_->isChecked());
    ini_.WriteBool(kAudioPrefs, QStringLiteral("ShowQueue2"), !queueGroup_->isHidden());
    ini_.WriteBool(kAudioPrefs, QStringLiteral("ShowDeck3"), mnuShowDeck3_->isChecked());
    // While the clipboard is hidden the width is not written, so the last stored one is kept.
    if (!queueGroup_->isHidden())
        ini_.WriteInt(kAudioPrefs, QStringLiteral("QueueWidth"), queueGroup_->width());
    ini_.WriteBool(kAudioPrefs, QStringLiteral("Deck2LogEnable"), decks_[1]->playsFromLog());
    ini_.WriteBool(kAudioPrefs, QStringLiteral("Deck3LogEnable"), decks_[2]->playsFromLog());
}

void TfrmCVMainForm::mnuEnableDoubleClickInvClick() {
    if (inventoryView_)
        inventoryView_->playOnDoubleClick = mnuEnableDoubleClickInv_->isChecked();
}

// The inventory view's plays and its clipboard item, and its pop-up's double-click item.
void TfrmCVMainForm::connectInventoryToDecks(logedit::TInventoryView* view) {
    // Channels 1 and 2 go to decks 2 and 3; any other value plays on deck 1.
    view->pPlayInvCart = [this](const QString& cart, int channel) {
        if (channel == 1)
            puMnuPlayCart2Click(cart);
        else if (channel == 2)
            puMnuPlayCart3Click(cart);
        else
            puMnuPlayCartClick(cart);
    };
    view->pAddInvCartToClipboard = [this](const QString& cart) { pAddInvCartToClipboard(cart); };
    view->popupMenu()->addSeparator();
    // Adding the action to the menu does not pass ownership; this form stays its parent. The flag
    // is copied in the next step because the item may have been checked before the view existed,
    // when mnuEnableDoubleClickInvClick had no view to tell.
    view->popupMenu()->addAction(mnuEnableDoubleClickInv_);
    view->playOnDoubleClick = mnuEnableDoubleClickInv_->isChecked();
}

bool TfrmCVMainForm::InvDoubleClickPlays() const {
    return mnuEnableDoubleClickInv_ && mnuEnableDoubleClickInv_->isChecked();
}

// ---- Decks 2 and 3: their Play and Stop buttons and the clipboard play.

void TfrmCVMainForm::pDeckPlayBtnClick(int channel) {
    // Handles channels 1 and 2; deck 1 is turned away here. The source button decides at the
    // moment of the click: "Log" plays the next log element on this channel, "Que" plays the
    // clipboard's first line.
    TDeck* deck = Deck(channel);
    if (!deck || channel < 1)
        return;
    const QString n = QString::number(channel + 1);
    if (deck->playsFromLog()) {
        logLine("User clicked on Ch " + n + " Play button. Play source = Log");
        pPlayNextElement(true, channel);
        // Playing the log on deck 2 or 3 switches auto-segue off.
        autoButton_->setChecked(false);
        pSetAutoSegue(channel == 1 ? 4 : 5);
    } else {
        logLine("User clicked on Ch " + n + " Play button. Play source = Queue");
        pDoAuditionPlay(channel);
    }
}

void TfrmCVMainForm::D2PlayBtnClick() {
    pDeckPlayBtnClick(1);
}
void TfrmCVMainForm::D3PlayBtnClick() {
    pDeckPlayBtnClick(2);
}
void TfrmCVMainForm::D2StopBtnClick() {
    logLine(QStringLiteral("User clicked Ch 2 stop button."));
    pStopBtnPress(1);
}
void TfrmCVMainForm::D3StopBtnClick() {
    logLine(QStringLiteral("User clicked Ch 3 stop button."));
    pStopBtnPress(2);
}

// Every play of this window sends a four-character cart or the cut form "nnnn-nn": the engine
// reads the cart from fixed places, and any other length would put the wrong cart on the air.
bool TfrmCVMainForm::fValidPlayCart(const QString& cart, const QString& routine) const {
    // The cut form is four characters without a dash, a dash and two digits. "1234" and "1234-05"
    // pass, "123" and "12345" are refused. The plain form is checked by length alone, so a cart
    // padded with blanks such as "12  " passes too.
    static const QRegularExpression cut(QStringLiteral("^[^-]{4}-[0-9]{2}$"));
    if (cart.size() == 4 || cut.match(cart).hasMatch())
        return true;
    logLine("Cart \"" + cart + "\" is not a four-character cart number, play refused. [" + routine + "]");
    return false;
}

// One play of a cart outside the log: sent, then the channel's play source, the active cart
// entry and the audit record. False when the command did not go out (nothing changes then).
bool TfrmCVMainForm::fPlayLooseCart(const QString& cart, int channel, std::uint8_t source,
                                    const QString& description, const QString& routine, std::int32_t recordId,
                                    int logIndex, std::int64_t logLengthMs, const QString& logTime,
                                    const QString& relay) {
    if (!fValidPlayCart(cart, routine))
        return false;
    // Cart "1234" on channel 1 is sent as "P1234L1", with the channel counted from 0. All
    // bookkeeping comes after this, so a refused or failed play leaves no active cart entry and no
    // audit record.
    if (!fSerialCmd('P', channel, "P" + cart + "L" + QString::number(channel), cart))
        return false;
    session_->pSetLastPlaySource(channel, source);
    auto entry = std::make_unique<TCartObj>();
    entry->CartNo = cart;
    entry->Channel = channel;
    entry->Source = source;
    // Callers pass 0 when the play belongs to no log row; the entry then keeps its default index.
    if (logIndex > 0)
        entry->LogIndex = logIndex;
    std::int32_t lengthCs = -1;
    QString invDesc;
    // The inventory's length takes precedence over the log's. It is in hundredths of a second and
    // the entry is in milliseconds, so 3050 becomes 30500. The log's length is used when the
    // lookup fails or gives a negative length.
    if (fLookupInvCart(cart, lengthCs, invDesc) && lengthCs >= 0)
        entry->LengthMs = std::uint32_t(lengthCs) * 10;
    else if (logLengthMs > 0)
        entry->LengthMs = std::uint32_t(logLengthMs);
    // Converted back for the audit record, dropping a remainder: 12345 ms gives 1234. It must be
    // read before the entry is moved into activeCarts_, as the pointer is empty afterwards.
    lengthCs = std::int32_t(entry->LengthMs / 10);
    activeCarts_.Add(std::move(entry));
    pAuditCartPlay(cart, description, lengthCs, recordId, channel, logTime.isEmpty(), logTime, relay);
    return true;
}

// Plays the clipboard's first line and uses it up. An empty clipboard is logged and nothing is
// sent.
void TfrmCVMainForm::pDoAuditionPlay(int channel) {
    if (D2Queue_->isEmpty()) {
        eventlog::pLogEvent(QStringLiteral("pDoAuditionPlay"),
                            QStringLiteral("There are no items in the cart clipboard, play aborted."), 0);
        return;
    }
    // The cart is the first four characters of the line, the layout that fClipboardLine and
    // pAddInvCartToClipboard build: "ab12 Jingle" plays "AB12".
    const QString cart = D2Queue_->firstLine().left(4).toUpper();
    if (!fPlayLooseCart(cart, channel, psQQQ, QString(), QStringLiteral("pDoAuditionPlay")))
        return; // the clipboard keeps the line
    D2Queue_->removeFirst();
    pUpdateDeckPlayButtons();
}

// ---- Carts dropped on a deck, the inventory's plays and the clipboard's lines

// The cart of a dropped inventory record, padded with blanks to four characters.
static QString invCart(const formats::TRiboInvRec& inv) {
    // "12" becomes "12  ", which passes the length test of fValidPlayCart. Padding does not
    // shorten a longer text.
    return fromField(inv.CartNo.data(), inv.CartNo.size()).leftJustified(4, ' ');
}

// Tries three kinds of dragged data in turn: an inventory cart, a log row, a clipboard line.
// Missing data, an unknown channel or a row that cannot play ends it without sending anything.
void TfrmCVMainForm::pPlayDroppedItem(int channel, const QMimeData* data) {
    if (!data || channel < 0 || channel >= DeckCount)
        return;
    formats::TRiboInvRec inv;
    logedit::TLogDay day = logedit::TLogDay::Today;
    int row = -1;
    if (logedit::fReadInventoryCartMimeData(data, inv)) {
        fPlayLooseCart(invCart(inv), channel, psDRP, QString(), QStringLiteral("pPlayDroppedItem"));
    } else if (logedit::fReadLogRowMimeData(data, day, row)) {
        const bool today = day == logedit::TLogDay::Today;
        formats::TRiboLogArray* log =
            logs_ ? (today ? logs_->arrays().today() : logs_->arrays().tomorrow()) : nullptr;
        // The drag carries a row number, not the record, so it is checked against the log as it
        // stands at the time of the drop.
        if (!log || row < 0 || row >= int(log->size()))
            return;
        const formats::TRiboLogRec& rec = (*log)[size_t(row)];
        if (rec.LineType != 'C')
            return; // only an audio line plays
        const TLogElementFields f = fElementFields(rec);
        const QString cart = fTarn_CartMacroConvert(f.cart);
        const bool fromLog = channel == 0 || (Deck(channel) && Deck(channel)->playsFromLog());
        // The record id goes along if the row is from today's log and the deck plays from the log,
        // which deck 1 is taken to do. Today's row dropped on deck 2 set to "Que" sends 0, as does
        // any row of tomorrow.
        const std::int32_t recordId = today && fromLog ? f.recordId : 0;
        const std::int64_t ms = fLengthTextToMs(f.lengthText);
        // A row of tomorrow's log also goes without index and time, while its description, length
        // and relay text are still passed on.
        if (!fPlayLooseCart(cart, channel, psDRP, f.description, QStringLiteral("pPlayDroppedItem"), recordId,
                            today ? row : 0, ms, today ? f.timeText : QString(), f.relayText))
            return;
        pStartCountDown(f.typeCode, cart, channel);
    } else if (data->hasFormat(QLatin1String(kClipboardRowMimeType))) {
        bool ok = false;
        // The data holds the row as decimal text. It must lie within the clipboard and match the
        // row the clipboard reports as its drag source, so that the line played is also the line
        // removed.
        const int from = data->data(QLatin1String(kClipboardRowMimeType)).toInt(&ok);
        const QStringList lines = D2Queue_->lines();
        if (!ok || from < 0 || from >= lines.size() || from != D2Queue_->dragSourceIndex())
            return;
        // The line leaves the clipboard once the play has gone out; after a refusal it stays.
        // takeItem hands the item over, so it has to be deleted here.
        if (fPlayLooseCart(lines[from].left(4), channel, psDRP, QString(),
                           QStringLiteral("pPlayDroppedItem")))
            delete D2Queue_->takeItem(from);
    }
    // Dropping the last clipboard line empties the clipboard, which must disable Play on a deck
    // set to "Que".
    pUpdateDeckPlayButtons();
}

// The clipboard's own test decides, so decks and clipboard accept the same kinds of data.
bool TfrmCVMainForm::fDeckDragOver(const QMimeData* data) const {
    return D2Queue_ && D2Queue_->D2QueueDragOver(data);
}

// The drop is logged before it is examined, so this entry does not prove that a play followed.
void TfrmCVMainForm::pDeckDragDrop(int channel, const QMimeData* data) {
    logLine("User dropped cart on Deck " + QString::number(channel + 1) + ".");
    pPlayDroppedItem(channel, data);
}

// Deck 1 (its picture, number, description, cart and time labels) takes what the other decks
// take: a cart of the inventory, a row of a log grid or a line of the audio clipboard.
bool TfrmCVMainForm::Deck1DescDragOver(const QMimeData* data) const {
    return fDeckDragOver(data);
}

void TfrmCVMainForm::Deck1DescDragDrop(const QMimeData* data) {
    pDeckDragDrop(0, data);
}

void TfrmCVMainForm::LogInfoLabelDragOver(QDragMoveEvent* event) {
    // A row dragged up out of its grid passes over the label: the grid stops scrolling.
    event->ignore();
    if (logEditor_)
        logEditor_->OvcLogTableEndDrag();
}

// The inventory pop-up's "Play Cart (Channel 1)" to "(Channel 3)" on the selected cart; the first
// is also the double click's play while "Play Inventory with [Doublie-Click]" is checked.
void TfrmCVMainForm::puMnuPlayCartClick(const QString& cart) {
    pPlayInvCart(cart, 0);
}
void TfrmCVMainForm::puMnuPlayCart2Click(const QString& cart) {
    pPlayInvCart(cart, 1);
}
void TfrmCVMainForm::puMnuPlayCart3Click(const QString& cart) {
    pPlayInvCart(cart, 2);
}

// The cart is padded to the four characters fValidPlayCart asks for, while a longer cut form such
// as "1234-05" passes unchanged. The lookup here serves the description; its result is not tested,
// so a cart missing from the inventory is still sent. fPlayLooseCart looks up the length again
// itself.
void TfrmCVMainForm::pPlayInvCart(const QString& cartText, int channel) {
    if (cartText.trimmed().isEmpty()) {
        platform::TimedMessageDlg(QStringLiteral("You must select an item to play it."),
                                  platform::MsgDlgType::mtInformation, platform::mbOK, 0, platform::mrOk,
                                  this, 5000);
        return;
    }
    const QString cart = cartText.leftJustified(4, ' ');
    std::int32_t lengthCs = -1;
    QString description;
    fLookupInvCart(cart, lengthCs, description);
    fPlayLooseCart(cart, channel, psINV, description, QStringLiteral("pPlayInvCart"));
}

void TfrmCVMainForm::pAddInvCartToClipboard(const QString& cartText) {
    if (cartText.trimmed().isEmpty())
        return;
    const QString cart = cartText.leftJustified(4, ' ');
    std::int32_t lengthCs = -1;
    QString description;
    fLookupInvCart(cart, lengthCs, description);
    // The cart must stay in the first four columns, because pDoAuditionPlay and pPlayDroppedItem
    // cut it from there.
    D2Queue_->addLine(cart + " " + description);
}

// Builds the clipboard's text for dragged data: the cart, a blank and the description. Other data,
// a row outside its log or a log line that is not audio gives an empty string.
QString TfrmCVMainForm::fClipboardLine(const QMimeData* data) const {
    formats::TRiboInvRec inv;
    logedit::TLogDay day = logedit::TLogDay::Today;
    int row = -1;
    if (logedit::fReadInventoryCartMimeData(data, inv))
        return invCart(inv) + " " + fromField(inv.Desc.data(), inv.Desc.size());
    if (logedit::fReadLogRowMimeData(data, day, row)) {
        formats::TRiboLogArray* log =
            logs_ ? (day == logedit::TLogDay::Today ? logs_->arrays().today() : logs_->arrays().tomorrow())
                  : nullptr;
        if (!log || row < 0 || row >= int(log->size()))
            return QString();
        const formats::TRiboLogRec& rec = (*log)[size_t(row)];
        if (rec.LineType != 'C')
            return QString();
        // Fixed columns of the record body: bytes 3 to 6 are the cart and bytes 7 to 30 the
        // description. Reading the cart at its full width keeps its blanks, so the description
        // starts in the same column on each line.
        return QString::fromLatin1(rec.Body.data() + 3, 4) + " " +
               QString::fromLatin1(rec.Body.data() + 7, 24);
    }
    return QString();
}

} // namespace onair
