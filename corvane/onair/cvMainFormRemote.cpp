// The main window's remote starts: set-up from [RemoteStart], the polling trigger's handler, the
// presses of the console's closures, and the keyboard starts (Ctrl+1 to Ctrl+3, F10).

#include "corvane/onair/cvMainForm.h"

#include "common/eventlog/pvAppEventLog.h"
#include "corvane/logedit/logPages.h"
#include "corvane/onair/deck.h"
#include "corvane/onair/remoteStarts.h"
#include "platform/datetime.h"

#include <QDropEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace onair {

bool TfrmCVMainForm::fChkJoystick() {
    return remoteStarts_ && remoteStarts_->fChkJoystick();
}

// Reads the [RemoteStart] keys, hands them to the remote starts object and copies back what it
// decides through the two by-reference arguments. pDoPreferences calls this again after a save, so
// it has to stand being run more than once.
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
    // Starts from the session's current value, so the write-back below changes nothing when the
    // callee leaves the flag as it was.
    bool suppress = s.SuppressRemoteStart;
    // Minus one stands for no debounce given, and the session then keeps its old
    // RemoteStartDebounce. A value of 500 is stored as 500 / MSecsPerDay, a fraction of a day and
    // not milliseconds.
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
    // A press is held back when three things meet: Live mode, SuppressRemoteStart set and the
    // channel busy. If one is missing the start goes ahead, so an idle channel still starts in
    // Live mode.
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
        // A hidden deck counts as disabled, and the press ends here before the start line is
        // logged. Channels count from zero, so riChannel3 becomes channel 2 while the log text
        // says 3.
        if (!deck || deck->isHidden()) {
            logLine(channel == 1 ? QStringLiteral("Remote Start: Deck 2 Disabled.")
                                 : QStringLiteral("Remote Start: Deck 3 Disabled."));
            return;
        }
        logLine(channel == 1 ? QStringLiteral("Remote Start: Ch 2.") : QStringLiteral("Remote Start: Ch 3"));
        if (deck->playsFromLog()) {
            if (mayStart(channel)) {
                pPlayNextElement(true, channel);
                // Auto-segue goes off whatever its state was, unlike the channel 1 branch, which
                // toggles it. The audition branch below leaves the button alone and does not ask
                // mayStart.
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
    // Keeps the four real modifiers and drops flags such as Qt's keypad flag, which would make a
    // plain F10 compare unequal to NoModifier.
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
    // With Shift also held the key can arrive as the shifted character of some layouts, so both
    // codes are listed; the Ctrl test above lets Ctrl+Shift through.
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

bool TfrmCVMainForm::fFormEventFilter(QObject* watched, QEvent* event) {
    // Carts dropped on a deck (any of its labels) play on its channel.
    const QEvent::Type type = event->type();
    if (type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop) {
        for (int ch = 0; ch < DeckCount; ++ch) {
            if (watched != decks_[size_t(ch)])
                continue;
            // Drag enter and drag move events derive from QDropEvent in Qt, so this cast fits all
            // three types. Enter and move are accepted as well, because Qt delivers a drop to a
            // target that accepted the drag.
            auto* de = static_cast<QDropEvent*>(event);
            if (!(ch == 0 ? Deck1DescDragOver(de->mimeData()) : fDeckDragOver(de->mimeData()))) {
                de->ignore();
                return true;
            }
            de->acceptProposedAction();
            if (type == QEvent::Drop) {
                if (ch == 0)
                    Deck1DescDragDrop(de->mimeData());
                else
                    pDeckDragDrop(ch, de->mimeData());
            }
            return true;
        }
    }
    if ((type == QEvent::DragEnter || type == QEvent::DragMove) && logPages_ &&
        (watched == logPages_->label(logedit::TLogDay::Today) ||
         watched == logPages_->label(logedit::TLogDay::Tomorrow))) {
        LogInfoLabelDragOver(static_cast<QDragMoveEvent*>(event));
        return true;
    }
    // The window sees keys before its controls (its own window only, not the tool windows).
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this) {
        auto* ke = static_cast<QKeyEvent*>(event);
        // A true result ends the key here; otherwise the event goes on to the control it was meant
        // for.
        if (FormKeyDown(ke->key(), ke->modifiers()))
            return true;
    }
    return false;
}

} // namespace onair
