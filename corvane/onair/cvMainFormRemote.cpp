// The main window's remote starts: set-up from [RemoteStart], the polling trigger's handler, the
// presses of the console's closures, and the keyboard starts (Ctrl+1 to Ctrl+3, F10).

#include "corvane/onair/cvMainForm.h"

#include "common/eventlog/pvAppEventLog.h"
#include "corvane/onair/deck.h"
#include "corvane/onair/remoteStarts.h"
#include "platform/datetime.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QRegularExpression>

namespace onair {

bool TfrmCVMainForm::fChkJoystick() {
    return remoteStarts_ && remoteStarts_->fChkJoystick();
}

void TfrmCVMainForm::pSetUpRemoteStarts() {
    if (!remoteStarts_)
        return;
    TRemoteStartSettings rs;
    const QString sec = QStringLiteral("RemoteStart");
    rs.Enabled = ini_.ReadBool(sec, QStringLiteral("Enabled"), false);
    rs.SuppressRemoteStart = ini_.ReadBool(sec, QStringLiteral("SuppressRemoteStart"), false);
    rs.RSDebounce = ini_.ReadInt(sec, QStringLiteral("RSDebounce"), 500);
    rs.RSInterval = ini_.ReadInt(sec, QStringLiteral("RSInterval"), 100);
    TCorvaneSessionObj& s = *session_;
    bool suppress = s.SuppressRemoteStart;
    int debounceMs = -1;
    remoteStarts_->pSetUpRemoteStarts(rs, suppress, debounceMs);
    s.SuppressRemoteStart = suppress;
    if (debounceMs >= 0)
        s.RemoteStartDebounce = double(debounceMs) / platform::MSecsPerDay;
}

void TfrmCVMainForm::pPollRemoteStarts() {
    if (remoteStarts_)
        remoteStarts_->pPollRemoteStarts();
}

void TfrmCVMainForm::pRemoteStartPress(int input) {
    const TCorvaneSessionObj& s = *session_;
    auto mayStart = [&](int channel) {
        return s.OpMode != omLive || !s.SuppressRemoteStart || fChannelIdle(channel);
    };
    const QString suppressed =
        QStringLiteral("Remote Start: Suppressed - Live mode & SuppressRemoteStart enabled, channel active.");
    switch (input) {
    case riChannel1:
        logLine(QStringLiteral("Remote Start: Ch 1."));
        if (mayStart(0)) {
            pPlayNextElement(true, 0);
        } else {
            // In Live mode a start of a busy deck 1 toggles auto-segue instead.
            logLine(suppressed);
            autoButton_->toggle();
            pSetAutoSegue(6);
        }
        return;
    case riChannel2:
    case riChannel3: {
        const int channel = input == riChannel2 ? 1 : 2;
        TDeck* deck = Deck(channel);
        if (!deck || deck->isHidden()) {
            logLine(channel == 1 ? QStringLiteral("Remote Start: Deck 2 Disabled.")
                                 : QStringLiteral("Remote Start: Deck 3 Disabled."));
            return;
        }
        logLine(channel == 1 ? QStringLiteral("Remote Start: Ch 2.") : QStringLiteral("Remote Start: Ch 3"));
        if (deck->playsFromLog()) {
            if (mayStart(channel)) {
                pPlayNextElement(true, channel);
                autoButton_->setChecked(false);
                pSetAutoSegue(6);
            } else {
                logLine(suppressed);
            }
        } else {
            pDoAuditionPlay(channel);
        }
        return;
    }
    case riEmergency:
        logLine(QStringLiteral("Remote Start: Emergency"));
        if (remoteStarts_->emergencyAction)
            remoteStarts_->emergencyAction();
        return;
    default:
        return;
    }
}

bool TfrmCVMainForm::FormKeyDown(int key, Qt::KeyboardModifiers shift) {
    const Qt::KeyboardModifiers mods =
        shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (key == Qt::Key_F10) {
        if (mods == Qt::NoModifier) {
            logLine(QStringLiteral("[F10] User toggled auto-segue."));
            autoButton_->toggle();
            pSetAutoSegue(7);
        }
        return true; // consumed with or without a modifier
    }
    if (!(mods & Qt::ControlModifier))
        return false;
    switch (key) {
    case Qt::Key_1:
    case Qt::Key_Exclam:
        logLine(QStringLiteral("[Ctrl-1] Remote Start: Ch 1."));
        pPlayNextElement(true, 0);
        return true;
    case Qt::Key_2:
    case Qt::Key_At:
        logLine(QStringLiteral("[Ctrl-2] Remote Start: Ch 2."));
        pDeckPlayBtnClick(1);
        return true;
    case Qt::Key_3:
    case Qt::Key_NumberSign:
        logLine(QStringLiteral("[Ctrl-3] Remote Start: Ch 3."));
        pDeckPlayBtnClick(2);
        return true;
    default:
        return false;
    }
}

bool TfrmCVMainForm::eventFilter(QObject* watched, QEvent* event) {
    // The window sees keys before its controls (its own window only, not the tool windows).
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this) {
        auto* ke = static_cast<QKeyEvent*>(event);
        if (FormKeyDown(ke->key(), ke->modifiers()))
            return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---- Decks 2 and 3: their Play and Stop buttons and the clipboard play.

void TfrmCVMainForm::pDeckPlayBtnClick(int channel) {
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

void TfrmCVMainForm::pDoAuditionPlay(int channel) {
    if (audioClipboard_.isEmpty()) {
        eventlog::pLogEvent(QStringLiteral("pDoAuditionPlay"),
                            QStringLiteral("There are no items in the cart clipboard, play aborted."), 0);
        return;
    }
    const QString cart = audioClipboard_.first().left(4).toUpper();
    if (!fValidPlayCart(cart, QStringLiteral("pDoAuditionPlay")))
        return;
    if (!fSerialCmd('P', channel, "P" + cart + "L" + QString::number(channel), cart))
        return; // the clipboard keeps the line
    audioClipboard_.removeFirst();
    auto entry = std::make_unique<TCartObj>();
    entry->CartNo = cart;
    entry->Channel = channel;
    entry->Source = psQQQ;
    std::int32_t lengthCs = -1;
    QString description;
    if (session_->InventoryAvailable && fLookupInvCart(cart, lengthCs, description) && lengthCs >= 0)
        entry->LengthMs = std::uint32_t(lengthCs) * 10;
    else
        lengthCs = 0;
    activeCarts_.Add(std::move(entry));
    pAuditCartPlay(cart, QString(), lengthCs, 0, channel, false, QString(), QString());
    pUpdateDeckPlayButtons();
}

// Every play of this window sends a four-character cart or the cut form "nnnn-nn": the engine
// reads the cart from fixed places, and any other length would put the wrong cart on the air.
bool TfrmCVMainForm::fValidPlayCart(const QString& cart, const QString& routine) const {
    static const QRegularExpression cut(QStringLiteral("^[^-]{4}-[0-9]{2}$"));
    if ((cart.size() == 4 && !cart.contains(' ')) || cut.match(cart).hasMatch())
        return true;
    logLine("Cart \"" + cart + "\" is not a four-character cart number, play refused. [" + routine + "]");
    return false;
}

} // namespace onair
