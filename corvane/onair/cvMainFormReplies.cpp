// The engine link's records on the main window: link events, the engine's error lines and its
// replies, which keep the decks, the active cart list, the channel states, the audit records
// and Next-To-Play in step with what the engine reports, and start the next log element at a
// cart's end of message while auto-segue is on. Every reply is read whole first (engineReply.h);
// a malformed one changes nothing.

#include "corvane/onair/cvMainForm.h"

#include "common/eventlog/pvAppEventLog.h"
#include "common/formats/pvRibo_AdtRpt_Thread.h"
#include "corvane/logedit/mainLogs.h"
#include "corvane/onair/deck.h"
#include "corvane/onair/engineReply.h"
#include "corvane/onair/statusPanels.h"
#include "platform/clock.h"
#include "platform/dialogservice.h"

#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace onair {

using logedit::TLogDay;

namespace {

const QString kSource = QString::fromLatin1(TfrmCVMainForm::AppTitle);
const QString kParser = QStringLiteral("pHandleSerData");
// How long the carts of a lost engine wait for the engine's status lines after the link came back.
constexpr int LinkCheckMs = 1500;

// The box offers OK alone, so the answer is dropped. The display time goes last in the call, after
// the owner.
void warnFor(const QString& text, int ms, QObject* owner) {
    platform::TimedMessageDlg(text, platform::MsgDlgType::mtWarning, platform::mbOK, 0, platform::mrOk, owner,
                              ms);
}

void parserLine(const QString& text, int level = eventlog::llNormal) {
    eventlog::pLogEvent(kParser, text, level);
}

// The case of the letter does not matter: a kind of 'p' is taken like 'P'. Kinds outside this set
// reach the "unknown message Type" line of the caller.
bool isSerialKind(QChar k) {
    return QStringLiteral("BDEHIMOPQRSTX").contains(k.toUpper());
}

} // namespace

// ---- the link's records

void TfrmCVMainForm::OnWMSerialDataPkt(const TWM_SERIALDATAPKT& record) {
    const QString& text = record.Text;
    const QString source = QStringLiteral("OnWMSerialDataPkt");
    auto exceptionLine = [&] {
        eventlog::pLogEvent(source, "Exception occurred decoding IP message Code. Data: " + text,
                            eventlog::llNormal);
    };
    const QChar kind = QChar::fromLatin1(record.Kind);
    // Two layouts arrive here. A Z record carries a digit at the start of its text that says what
    // follows; for the serial kinds further down the whole text is already an engine reply.
    if (kind == 'Z' || kind == 'z') {
        // This test must come first, since the switch reads text[0] and an empty text has none.
        if (text.isEmpty() || !text[0].isDigit()) {
            exceptionLine();
            return;
        }
        switch (text[0].unicode()) {
        case '2':
        case '3':
        case '4':
            return;
        case '5': {
            // A '5' message needs a command letter after the digit; a bare "5" is logged as
            // undecodable before text[1] is read.
            if (text.size() < 2) {
                exceptionLine();
                return;
            }
            const QChar c = text[1].toUpper();
            const QString rest = text.mid(2);
            if (c == 'D' || c == 'I' || c == 'L' || c == 'U')
                return;
            if (c == 'S') {
                logLine("Host Server Error: " + rest + " [OnWMSerialDataPkt]");
                warnFor("Host server reports error:\r\n" + rest, 10000, this);
            } else if (c == 'Z') {
                logLine("Connection Rejected: " + rest + " [OnWMSerialDataPkt]");
                warnFor("Host server connection rejected:\r\n" + rest, 10000, this);
            } else {
                eventlog::pLogEvent(
                    source, "Received unknown IP Cmd Type: \"" + QString(text[1]) + "\" Data: " + text,
                    eventlog::llNormal);
            }
            return;
        }
        case '6':
            // Dropping the digit gives the parser the same layout as the serial kinds: "6EB..." is
            // passed on as "EB...". False comes back for a malformed reply and leads to the
            // exception line.
            if (!pHandleSerData(text.mid(1)))
                exceptionLine();
            return;
        case '9':
            // For '9' the meaning is in record.Code and not in the text. Codes other than these
            // two are dropped without a log line.
            if (record.Code == pktConnected)
                onLinkConnected();
            else if (record.Code == pktDisconnected)
                onLinkDisconnected();
            return;
        default:
            eventlog::pLogEvent(
                source, "Received unknown IP message Code: \"" + QString(text[0]) + "\" Data: " + text,
                eventlog::llNormal);
            return;
        }
    }
    // These kinds are known but need no action here; without this return they would be logged as
    // unknown.
    if (kind == 'F' || kind == 'Y' || kind == 'f' || kind == 'y')
        return;
    if (isSerialKind(kind)) {
        if (!pHandleSerData(text))
            exceptionLine();
        return;
    }
    eventlog::pLogEvent(source, "Received unknown message Type: \"" + QString(kind) + "\" Data: " + text,
                        eventlog::llNormal);
}

void TfrmCVMainForm::OnWMSerialDataErr(const TWM_SERIALDATAERR& record) {
    static const char* const prefixes[] = {
        "Text IP Data Error: ", "File Xfr Data Error: ", "Serial Data Error: ", "Queue Add Data Error: "};
    // The codes count from one while the table counts from zero, so Code 3 picks "Serial Data
    // Error: ". This range test keeps the index inside the four entries.
    if (record.Code < 1 || record.Code > 4)
        return;
    logLine(QLatin1String(prefixes[record.Code - 1]) + record.Text + " [OnWMSerialDataErr]");
}

void TfrmCVMainForm::onLinkConnected() {
    const QString host = dmIP_ ? dmIP_->HostText() : session_->ConnectString;
    pSetStatusPanel(0, -1, "   Connected to host " + host);
    pSetStatusPanel(6, 5, " Connected to host: " + host + " ");
    logLine("Connect: " + host + ". [OnWMSerialDataPkt]");
    // The engine came back after the link dropped: the carts it was playing are checked against
    // its status lines, and closed when it no longer plays them.
    if (linkDropped_ && (!activeCarts_.empty() || logPlayLostChannel_ >= 0)) {
        linkCheckCarts_.clear();
        // Takes values rather than pointers, since entries can leave the active list before the
        // timer fires. onReplyStatus strikes out the carts the engine still names, and
        // pCloseCartsOfLostEngine deals with the rest.
        for (const auto& c : activeCarts_.entries())
            linkCheckCarts_.push_back({c->CartNo, c->Channel, c->StartTicks, c->RecordID});
        // The timer is made and connected once and then reused. Connecting on each return of the
        // link would run the check several times for one timeout.
        if (!linkCheck_) {
            linkCheck_ = std::make_unique<QTimer>();
            linkCheck_->setSingleShot(true);
            connect(linkCheck_.get(), &QTimer::timeout, this, [this] { pCloseCartsOfLostEngine(); });
        }
        linkCheck_->start(LinkCheckMs);
    }
    linkDropped_ = false;
}

void TfrmCVMainForm::onLinkDisconnected() {
    const QString host = dmIP_ ? dmIP_->HostText() : session_->ConnectString;
    linkDropped_ = true;
    // The link is down again, so a pending check must not run: no status lines can confirm the
    // carts now. The list is emptied too and is built afresh at the next connection.
    if (linkCheck_)
        linkCheck_->stop();
    linkCheckCarts_.clear();
    pSetStatusPanel(6, 6, " Disconnected from host: " + host + " ");
    pSetStatusPanel(0, -1, "   Disconnected from host at " + host);
    for (TDeck* deck : decks_) {
        deck->setLight(TDeckLight::Silver);
        deck->clearLabels();
    }
    logLine("Disconnect: " + host + ". [OnWMSerialDataPkt]");
    // The box is left out while the window is closing, when the loss of the link is expected.
    if (!Closing()) {
        const bool reconnect = dmIP_ && dmIP_->AutoReconnect();
        warnFor("Disconnected from audio server at " + host + "." +
                    (reconnect ? QStringLiteral("\r\nCorvane 2 will attempt to re-connect.")
                               : QStringLiteral("\r\nCorvane 2 WILL NOT attempt to re-connect.")),
                5000, this);
    }
}

void TfrmCVMainForm::pCloseCartsOfLostEngine() {
    // The link may have gone in the meantime. Returning before the exchange below keeps
    // logPlayLostChannel_ for the next connection.
    if (!dmIP_ || !dmIP_->Connected())
        return;
    // Reads the channel and clears it in one step, so a lost play gets one chance here. It is
    // given up even when the conditions below do not hold or there are carts to close.
    const int lostChannel = std::exchange(logPlayLostChannel_, -1);
    // Empty means that nothing was active at the reconnection or that the status lines confirmed
    // it all. What remains is the play that could not be sent.
    if (linkCheckCarts_.empty()) {
        // A log element that could not be sent while the link was down plays now, when nothing
        // plays on its channel.
        if (lostChannel >= 0 && lostChannel < DeckCount && session_->OpMode == omAutomation &&
            fAutoSegueDown() && activeCarts_.fActiveCartCount(lostChannel) == 0 &&
            fChannelIdle(lostChannel)) {
            logLine(
                QStringLiteral("The next log element is played: its play could not be sent while the link "
                               "was down. [OnWMSerialDataPkt]"));
            pPlayNextElement(false, lostChannel);
        }
        return;
    }
    bool fromLog = false;
    int closed = 0;
    std::vector<std::pair<QString, int>> gone;
    // The predicate also notes the cart and channel of what it removes, because the stop of the
    // countdown and the audit record come afterwards, when the entries are gone. Carts started
    // since the reconnection are matched against the snapshot by is() and are kept when they are
    // not in it.
    closed = activeCarts_.RemoveIf([&](const TCartObj& c) {
        if (std::none_of(linkCheckCarts_.begin(), linkCheckCarts_.end(),
                         [&](const TLostCart& lost) { return lost.is(c); }))
            return false;
        fromLog = fromLog || c.Source == psLOG;
        gone.emplace_back(c.CartNo, c.Channel);
        return true;
    });
    linkCheckCarts_.clear();
    if (closed == 0)
        return;
    // The channel is passed on as a digit character, so channel 2 becomes '2', the same form the
    // engine's replies carry in channelChar.
    for (const auto& [cart, channel] : gone) {
        pStopCountDown(cart, channel);
        if (auditThread_)
            auditThread_->UpdatePlayLength(cart, QChar('0' + channel), formats::prNotCompleted4, 0,
                                           platform::GetTickCount());
    }
    for (int ch = 0; ch < DeckCount; ++ch) {
        // A channel that still has an active cart keeps its deck and state. Resetting it would
        // blank a deck that is playing.
        if (activeCarts_.fActiveCartCount(ch) > 0)
            continue;
        decks_[size_t(ch)]->showIdle();
        TChannelState& state = session_->Channels[size_t(ch)];
        state.AuxReached = false;
        state.StreamError = false;
        session_->pSetStopState(ch, ssNormal);
    }
    logLine(QString::number(closed) + " active carts closed: the engine no longer plays them after the link "
                                      "came back. [OnWMSerialDataPkt]");
    if (logs_)
        logs_->repaintGrid(TLogDay::Today);
    // One start follows however many carts were closed, and just when one of them came from the
    // log in Automation mode with auto-segue down. Closed button or inventory plays alone do not
    // move the log on.
    if (fromLog && session_->OpMode == omAutomation && fAutoSegueDown())
        pPlayNextElement(false, 0);
}

// ---- the reply parser

void TfrmCVMainForm::reportChannels(const QString& label) {
    // Destination 0 sends the report to the event log. The level test keeps these channel dumps
    // out of a log with less detail.
    if (eventlog::LogDetailLevel() > 2)
        pOutputSessionProperties(label, rsChannels, 0);
}

bool TfrmCVMainForm::pHandleSerData(const QString& text) {
    if (text.size() >= 2 && QStringLiteral("BDEHMOPQRX").contains(text[1].toUpper()))
        parserLine(text);
    TEngineReply r;
    switch (fParseEngineReply(text, r)) {
    case TReplyParse::Malformed:
        // The caller writes its exception line for this result. An ignored reply returns true
        // instead, as it was understood and needs no action.
        return false;
    case TReplyParse::Ignored:
        return true;
    case TReplyParse::Ok:
        break;
    }
    switch (r.letter.unicode()) {
    case 'B':
        onReplyEndOfMessage(r);
        break;
    case 'E':
        onReplyEndOfElement(r);
        break;
    case 'H':
        onReplyHalt(r);
        break;
    case 'I':
        onReplyHostInfo(r);
        break;
    case 'T':
        onReplyStatus(r);
        break;
    case 'P':
        // The raw text goes along because the wrong-channel result prints the last character of
        // the reply.
        onReplyPlay(r, text);
        break;
    case 'D':
        // Position 0 reports that the queue held nothing to delete, and 1 to 99 is the position
        // that was freed. Other numbers, or an unreadable one, are passed over.
        if (r.numberValid && r.number == 0)
            parserLine(QStringLiteral("No cart to delete from queue."));
        else if (r.numberValid && r.number >= 1 && r.number <= 99)
            parserLine("Cart " + r.cart + " deleted from queue at position " + QString::number(r.number) +
                       ".");
        break;
    case 'M':
        if (r.third == 'D' || r.third == 'V')
            platform::TimedMessageDlg(r.third == 'D' ? QStringLiteral("Tarn Default mode set.")
                                                     : QStringLiteral("Tarn Verbose mode set."),
                                      platform::MsgDlgType::mtInformation, platform::mbOK, 0, platform::mrOk,
                                      this, 3000);
        break;
    case 'R':
        if (r.third == 'I')
            warnFor(QStringLiteral("The requested cart/cut does not exist!"), 3000, this);
        break;
    case 'X':
        if (r.third == 'E')
            warnFor(QStringLiteral("The function is invalid."), 5000, this);
        break;
    default: // O and Q are only logged
        break;
    }
    return true;
}

// "EB": the cart reached its end-of-message point (or stopped before it).
void TfrmCVMainForm::onReplyEndOfMessage(const TEngineReply& r) {
    TCorvaneSessionObj& s = *session_;
    const int ch = r.channel;
    const QString cart = r.cart;
    // The active list is asked with the first four characters here, while the stop-cart calls get
    // the cart as the engine sent it.
    const QString key = cart.left(4);
    if (ch == 0) {
        TChannelState& c = s.Channels[0];
        decks_[0]->setLight(TDeckLight::Yellow);
        c.AuxReached = true;
        // The next element starts when auto-segue is down, no stream error is open, no stop was
        // asked for and the ending cart came from the log. The last argument stays false because
        // the cart has merely reached its mark; onReplyEndOfElement passes true.
        if (fAutoSegueDown() && !c.StreamError && c.StopState == ssNormal &&
            activeCarts_.fIsCartOurs(key, true, 0, false)) {
            pPlayNextElement(false, 0);
        } else {
            if (!fAutoSegueDown())
                logLine(QStringLiteral("EB: Auto-Segue disabled."));
            if (c.StreamError) {
                logLine(QStringLiteral("EB: Stream error condition."));
                logLine("EB: Ch 1 StopState = " + StopStateName(c.StopState));
                reportChannels(QStringLiteral("EB Response"));
                s.pStopCartDone(0, cart);
            }
            if (c.StopState != ssNormal) {
                logLine("EB: Ch 1 StopState = " + StopStateName(c.StopState));
                reportChannels(QStringLiteral("EB Response"));
                s.pStopCartDone(0, cart);
            }
        }
    } else if (ch == 1 || ch == 2) {
        TChannelState& c = s.Channels[size_t(ch)];
        TDeck* deck = decks_[size_t(ch)];
        deck->setLight(TDeckLight::Yellow);
        c.AuxReached = true;
        if (deck->playsFromLog() && fAutoSegueDown() && !c.StreamError && c.StopState == ssNormal &&
            activeCarts_.fIsCartOurs(key, true, ch, false))
            pPlayNextElement(false, 0); // the next log element always starts on channel 0
        // Tested apart from the start above, so a stop on deck 2 or 3 is settled whether the deck
        // plays from the log or not.
        if (c.StopState != ssNormal) {
            logLine((ch == 1 ? QStringLiteral("EB: Ch 2 StopState = ")
                             : QStringLiteral("EB: Ch 3 Stop State = ")) +
                    StopStateName(c.StopState));
            reportChannels(QStringLiteral("EB Response"));
            s.pStopCartDone(ch, cart);
        }
    }
    // Written after both branches, so the audit thread hears of the end of message even when it
    // started nothing.
    if (auditThread_)
        auditThread_->UpdatePlayLength(cart, r.channelChar, formats::prFinished, 0, platform::GetTickCount());
}

// "EE": a player stopped.
void TfrmCVMainForm::onReplyEndOfElement(const TEngineReply& r) {
    TCorvaneSessionObj& s = *session_;
    const int ch = r.channel;
    const QString cart = r.cart;
    const QString key = cart.left(4);
    pStopCountDown(cart, ch);
    if (ch == 0) {
        TChannelState& c = s.Channels[0];
        // Asks with false as the last argument, because the log test further down must still find
        // the cart. A stop is marked as done just when fIsStopCart recognises this cart.
        if (c.StopState != ssNormal && activeCarts_.fIsCartOurs(key, false, 0, false)) {
            if (s.fIsStopCart(0, cart, false))
                s.pStopCartDone(0, cart);
            reportChannels(QStringLiteral("EE Response"));
        }
        // Kept outside the condition below on purpose: the call with true as its last argument has
        // to be made at each end on channel 0, and a short-circuited && could skip it.
        const bool fromLog = activeCarts_.fIsCartOurs(key, true, 0, true);
        if (fromLog && c.StopState == ssNormal && fAutoSegueDown() && c.StreamError) {
            // Result '2' of a play set this flag and put NextToPlay back on the refused element.
            // The end of a log cart lets that play be tried again; clearing the flag first means
            // the next end of message is not held back by it.
            c.StreamError = false;
            if (eventlog::DebugMode())
                logLine("Sream error recovery on cart " + key);
            pPlayNextElement(false, 0);
        }
        // During a segue the old cart ends after the new one has started. If A ends while
        // LastPlayedCart is already B, the deck shows B and must not be blanked.
        if (!s.LastPlayedCart.isEmpty() && cart == s.LastPlayedCart)
            decks_[0]->showIdle();
        c.AuxReached = false;
    } else if (ch == 1 || ch == 2) {
        TChannelState& c = s.Channels[size_t(ch)];
        c.StreamError = false;
        // The list call stands first in the condition so that it is made even when the stop state
        // is normal. Swapping the two sides would skip it after a normal end.
        if (activeCarts_.fIsCartOurs(key, false, ch, true) && c.StopState != ssNormal) {
            if (s.fIsStopCart(ch, cart, false))
                s.pStopCartDone(ch, cart);
            reportChannels(QStringLiteral("EE Response"));
        }
        decks_[size_t(ch)]->showIdle();
        c.AuxReached = false;
    }
    if (logs_)
        logs_->repaintGrid(TLogDay::Today);
}

// "SH": a player stopped by a halt.
void TfrmCVMainForm::onReplyHalt(const TEngineReply& r) {
    // Halts of carts this window did not start on that channel are ignored, so they give neither a
    // stop entry nor a warning.
    if (!activeCarts_.fIsCartOurs(r.cart, false, r.channel, false))
        return;
    if (r.haltOk) {
        session_->pAddStopCart(r.channel, r.cart);
        reportChannels(QStringLiteral("Halt Response"));
    } else if (r.fourthFromEnd != 'P') {
        warnFor(QStringLiteral("Unable to halt cart."), 5000, this);
    }
}

// "SI": the engine's host information.
void TfrmCVMainForm::onReplyHostInfo(const TEngineReply& r) {
    TCorvaneSessionObj& s = *session_;
    switch (r.item) {
    case 1:
        // toInt gives 0 for text that is not a number, and item 3 below then takes the first name.
        s.HostNodeNumber = r.value.trimmed().toInt();
        break;
    case 2:
        s.HostWorkDir = r.value;
        break;
    case 3: {
        const int node = s.HostNodeNumber;
        // The value holds names in fields of eight characters. Node 2 reads from position 16,
        // while 0 and 99 read the first field. The node number comes from item 1, so that item has
        // to arrive first.
        s.HostName = (node == 0 || node == 99 ? r.value.left(8) : r.value.mid(node * 8, 8)).trimmed();
        break;
    }
    case 4:
        s.LogStationNumber = r.value.trimmed().toInt();
        break;
    default:
        break;
    }
}

// "ST": the time status of the three channels.
void TfrmCVMainForm::onReplyStatus(const TEngineReply& r) {
    TCorvaneSessionObj& s = *session_;
    const formats::TRiboInvArray* inv = logs_ ? logs_->arrays().inventory() : nullptr;
    for (int ch = 0; ch < DeckCount; ++ch) {
        TDeck* deck = decks_[size_t(ch)];
        deck->setTimeText(r.times[size_t(ch)]);
        deck->setCartText(r.carts[size_t(ch)]);
        // Looked up just while the label is empty, which spares a search of the inventory on each
        // status line. Without a loaded inventory the label stays as it is.
        if (deck->description().isEmpty() && inv) {
            std::int32_t length = 0;
            QString desc;
            if (fLookupInvCart(r.carts[size_t(ch)].left(4), length, desc))
                deck->setDescription(desc.trimmed());
        }
    }
    // onReplyEndOfElement compares with this value, so it follows what the engine reports on
    // channel 0 and not just the plays sent from here.
    if (s.LastPlayedCart != decks_[0]->cartText())
        s.LastPlayedCart = decks_[0]->cartText();
    for (int ch = 0; ch < DeckCount; ++ch) {
        TDeck* deck = decks_[size_t(ch)];
        // A leading dash in the cart text marks a channel without a cart.
        const bool playing = !deck->cartText().startsWith('-');
        deck->stopButton()->setEnabled(playing);
        // After the end-of-message point the light stays yellow; without this test the next status
        // line would turn it back to lime.
        if (playing && !s.Channels[size_t(ch)].AuxReached)
            deck->setLight(TDeckLight::Lime);
    }
    // The engine still plays these carts: the link's return does not close them.
    if (!linkCheckCarts_.empty())
        std::erase_if(linkCheckCarts_, [&](const TLostCart& c) {
            // The range is tested before the channel is used as an index. The first four
            // characters are compared and the stored cart is put in upper case, so "ab12" in the
            // list matches "AB12" in the status line.
            return c.channel >= 0 && c.channel < DeckCount &&
                   r.carts[size_t(c.channel)].left(4) == c.cart.left(4).toUpper();
        });
}

// "SP": the result of a play command.
void TfrmCVMainForm::onReplyPlay(const TEngineReply& r, const QString& text) {
    TCorvaneSessionObj& s = *session_;
    const int ch = r.channel;
    const QString& cart = r.cart;
    if (!activeCarts_.fIsCartOurs(cart, false, ch, false))
        return;
    TDeck* deck = Deck(ch);
    const QChar digit = r.channelChar;
    switch (r.result.unicode()) {
    case '0': {
        // An accepted play ends the run of refusals that fAutoPlayMayGoOn counts.
        refusedInRow_ = 0;
        if (deck) {
            deck->setTimeText(r.timeText);
            deck->setCartText(cart);
        }
        if (ch == 0)
            s.LastPlayedCart = cart;
        logLine(cart + " Play start CartLength: " + QString::number(r.lengthSecs), eventlog::llDevelopment);
        if (r.auxGroup)
            logLine(cart + " Extended play start AuxMark: B=" + QString::number(r.auxOpen) +
                        " E=" + QString::number(r.auxClose) + " V=" + QString::number(r.auxSecs),
                    eventlog::llDevelopment);
        // Minus one and zero are tested before the "< 1" case, which leaves it the other negative
        // values. From 1 upwards the seconds go to the audit as milliseconds: 30 becomes 30000.
        if (r.auxSecs == -1)
            logLine(QStringLiteral("Unable to update play length from play start message. [BadTime]"));
        else if (r.auxSecs == 0)
            logLine(QStringLiteral("Unable to update play length from play start message. [Zero-Length]"));
        else if (r.auxSecs < 1)
            logLine(QStringLiteral("Unable to update play length from play start message. [Unknown Reason]"));
        else if (auditThread_)
            auditThread_->UpdatePlayLength(cart, digit, formats::prLengthNotice, 0,
                                           std::uint32_t(r.auxSecs) * 1000);
        if (r.lengthSecs != -1)
            activeCarts_.pUpdateActiveCartLength(cart, ch, std::uint32_t(r.lengthSecs) * 1000);
        if (deck) {
            std::int32_t length = 0;
            QString desc;
            // The inventory's text is preferred; the description in the reply serves when the
            // inventory is not available or does not know the cart.
            deck->setDescription(s.InventoryAvailable && fLookupInvCart(cart.left(4), length, desc)
                                     ? desc.trimmed()
                                     : r.description);
            deck->stopButton()->setEnabled(true);
            if (!s.Channels[size_t(ch)].AuxReached)
                deck->setLight(TDeckLight::Lime);
        }
        break;
    }
    case '1':
    case '5':
        onReplyRefused(r, QStringLiteral(" does not exist"), "Cart " + cart + " does not exist.", 5000,
                       formats::prCartMissing);
        break;
    // No stream was free. What follows depends on where the play came from: a log play on channel
    // 0 is prepared for another try, while other plays end with a warning.
    case '2': {
        const QString chText = QString::number(ch);
        if (ch == 0) {
            if (s.Channels[0].LastPlaySource == psLOG) {
                const int index = fGetLastActiveCartIdx();
                if (index == -1) {
                    logLine("No streams available for cart " + cart + " (" + chText +
                            "), unable to reset NextToPlay");
                } else {
                    // Puts the log back on the refused element, so that the next start takes it
                    // again instead of skipping it.
                    s.NextToPlay = index;
                    logLine("No streams available for cart " + cart + " (" + chText + "), reset NextToPlay");
                }
                // While this is set, an end of message on channel 0 starts nothing. The recovery
                // is left to onReplyEndOfElement.
                s.Channels[0].StreamError = true;
                logLine(QStringLiteral("Sending stream error halt command."));
                // The stop state changes just when the command went out. If it was set after a
                // failed send, the channel would wait for a halt the engine was not asked for.
                if (fSerialCmd('H', 0, "H" + chText, cart))
                    s.pSetStopState(0, ssStreamErrorStop);
                else
                    logLine(QStringLiteral("Stream error halt command failed."));
            } else if (s.Channels[0].LastPlaySource >= psBTN && s.Channels[0].LastPlaySource <= psINV) {
                pStopCountDown(cart, ch);
                warnFor("No play channels (streams) available for " + cart, 5000, this);
            }
        } else if (ch == 1 || ch == 2) {
            s.Channels[size_t(ch)].StreamError = true;
            pStopCountDown(cart, ch);
            warnFor("No play channels (streams) available for " + cart, 5000, this);
        }
        // The answer is not used; the call is made for its last argument, as in the other results
        // that end a play.
        activeCarts_.fIsCartOurs(cart, false, ch, true);
        if (auditThread_)
            auditThread_->UpdatePlayLength(cart, digit, formats::prNotCompleted4, 0,
                                           platform::GetTickCount());
        break;
    }
    case '3':
        activeCarts_.fIsCartOurs(cart, false, ch, true);
        pStopCountDown(cart, ch);
        logLine("The AuxMark setting for " + cart + " cannot be used.");
        if (auditThread_)
            auditThread_->UpdatePlayLength(cart, digit, formats::prNotCompleted5, 0,
                                           platform::GetTickCount());
        break;
    case '4':
        activeCarts_.fIsCartOurs(cart, false, ch, true);
        logLine("Cannot play " + cart + ". Incorrect output channel: " + QString(text.back()));
        if (auditThread_)
            auditThread_->UpdatePlayLength(cart, digit, formats::prNotCompleted6, 0,
                                           platform::GetTickCount());
        break;
    case '8':
        logLine("Unable to play apt-X cart " + cart + ". " + "apt-X encoder missing.");
        onReplyRefused(r, QStringLiteral(" is apt-X, encoder NA"),
                       "Cart " + cart + " is an apt-X cart." + "\r\n" +
                           " The apt-X encoder is not available.",
                       3000, formats::prAptxNA);
        break;
    case '9':
        onReplyRefused(r, QStringLiteral(" is out-of-date"), "Cart " + cart + " is out-of-date.", 3000,
                       formats::prDateConflict);
        break;
    default:
        break;
    }
    if (logs_)
        logs_->repaintGrid(TLogDay::Today);
}

bool TfrmCVMainForm::fAutoPlayMayGoOn(const QString& cart) {
    ++refusedInRow_;
    // With three playable elements the first and second refusal return true and the third stops
    // the automatic play. Without this limit a log of missing carts would be run through in a
    // loop. A playable count of 0 stops at the first refusal.
    const int playable = fPlayableCount();
    if (playable > 0 && refusedInRow_ < playable)
        return true;
    logLine("Auto-play stopped: " + QString::number(refusedInRow_) +
            " plays in a row were refused, a whole pass of the log started nothing (last cart " + cart +
            "). [pHandleSerData]");
    warnFor(QStringLiteral("No element of the log could be started.\r\nAutomatic play has stopped."), 10000,
            this);
    return false;
}

// A refused play: the cart is missing ("1", "5"), apt-X without decoder ("8") or out of date ("9").
void TfrmCVMainForm::onReplyRefused(const TEngineReply& r, const QString& what, const QString& box,
                                    int autoSegOffMs, int auditKind) {
    const QString& cart = r.cart;
    const int ch = r.channel;
    if (ch == 0 && fAutoSegueDown()) {
        // Just a refused log cart moves the log on. A button or inventory play that fails on
        // channel 0 gives a warning and leaves the log where it is.
        if (activeCarts_.fIsCartOurs(cart, true, 0, false)) {
            logLine("Cart " + cart + what + ", play next element. [AutoSegOn]");
            if (fAutoPlayMayGoOn(cart))
                pPlayNextElement(false, 0);
        } else {
            logLine(" Cart " + cart + what + ", play source is not the log. " + "[Channel 1]");
            warnFor(box, 3000, this);
        }
    } else if (ch == 0) {
        logLine("Cart " + cart + what + ". [AutoSegOff]");
        pStopCountDown(cart, ch);
        // The caller's display time is used here, with auto-segue off; the other two warnings of
        // this method stay up for 3000.
        warnFor(box, autoSegOffMs, this);
    } else if (ch == 1 || ch == 2) {
        logLine("Cart " + cart + what + ". [Channel " + QString::number(ch + 1) + "]");
        pStopCountDown(cart, ch);
        warnFor(box, 3000, this);
    }
    // Comes after the branches because the test for a log cart above still needs the entry. The
    // audit record then gets the reason the caller passed in.
    activeCarts_.fIsCartOurs(cart, false, ch, true);
    if (auditThread_)
        auditThread_->UpdatePlayLength(cart, r.channelChar, auditKind, 0, platform::GetTickCount());
}

} // namespace onair
