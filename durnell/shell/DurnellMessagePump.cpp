/*
 * Receives the posted command messages, sorts them by letter and runs or logs each one. Play
 * commands go to the play road if one is set, halts go to the players, and information requests
 * are answered over the serial object. Each command parses its own text first, and a parsing
 * failure ends it with a log line and no reply. The halt flag is the only state that changes while
 * a command runs.
 */
#include "durnell/shell/DurnellMessagePump.h"

#include "durnell/shell/dmSerial.h"
#include "durnell/shell/engineCommand.h"
#include "durnell/shell/engineLog.h"
#include "durnell/shell/enginePlayers.h"
#include "durnell/shell/textHelpers.h"

namespace durnell {

namespace {
// The two prefixes differ by the blank before the dash, so they are not interchangeable in the
// log.
const QString kNoticePrefix = QStringLiteral("[ DurnellMessagePumpMessage ]- ");
const QString kCommandPrefix = QStringLiteral("[ DurnellMessagePumpMessage ] - ");
} // namespace

bool TDurnellMessagePump::DurnellMessagePumpMessage(const platform::PostedMessage& message) {
    if (message.msg() != platform::msg::WM_DURNELL_SERIALDATAPKT)
        return false;
    // A command message that carries no packet is dropped but still reported as handled.
    if (const auto* packet = message.recordAs<TWM_SERIALDATAPKT>())
        Dispatch(*packet);
    return true;
}

void TDurnellMessagePump::Dispatch(const TWM_SERIALDATAPKT& packet) {
    const QString& text = packet.text;
    switch (packet.letter.unicode()) {
    case 'P':
    case 'A':
        pPlayCommand(text);
        break;
    case 'H':
        pHaltCommand(text);
        break;
    case 'I':
        pInfoCommand(text);
        break;
    case 'X':
        // The first character of the text is left out here, whereas "Y" and "Z" log the text
        // whole.
        pLogMsg(kNoticePrefix + QStringLiteral("Client Data Rx'd ") + text.mid(1));
        break;
    case 'Y':
    case 'Z':
        pLogMsg(kNoticePrefix + QStringLiteral("Client Data Rx'd ") + text);
        break;
    default:
        break;
    }
}

void TDurnellMessagePump::pConversionFailed(const QString& text, const QString& error) {
    pLogMsg(kCommandPrefix + QStringLiteral("Command dropped: ") + error + QStringLiteral(" [") + text +
            QStringLiteral("]"));
}

void TDurnellMessagePump::pPlayCommand(const QString& text) {
    TPlayCommand command;
    QString error;
    if (!fParsePlayCommand(text, command, &error)) {
        pConversionFailed(text, error);
        return;
    }
    // The road receives the command even when cartAllowed is false, so it has to look at that flag
    // itself.
    if (playRoad_) {
        playRoad_(command);
        return;
    }
    pLogMsg(kNoticePrefix + QStringLiteral("Play command ") + fStripControlChars(text) +
            QStringLiteral(" for cart ") + fStripControlChars(command.cart) +
            QStringLiteral(" on Channel Index(0-based):") + QString::number(command.stream) +
            (command.cartAllowed ? QStringLiteral(" not run: the engine has no players.")
                                 : QStringLiteral(" not run: the cart text is not a cart number.")));
}

void TDurnellMessagePump::pHaltCommand(const QString& text) {
    int stream = 0;
    QString error;
    if (!fStreamDigit(text, stream, &error)) {
        pConversionFailed(text, error);
        return;
    }
    pLogMsg(kCommandPrefix + QStringLiteral("Halt requested for Channel Index(0-based):") +
            QString::number(stream));
    // The flag encloses the HaltStream call, so code that runs during the stop can tell a halt
    // from another kind of stop through HaltInProgress. It must be cleared right after, or later
    // stops would look like halts too.
    haltInProgress_ = true;
    // A stream outside the range is logged above but stops nothing.
    if (stream >= 0 && stream < kStreamCount)
        players_.HaltStream(stream);
    haltInProgress_ = false;
}

void TDurnellMessagePump::pInfoCommand(const QString& text) {
    int item = 0;
    QString error;
    if (!fInfoItem(text, item, &error)) {
        pConversionFailed(text, error);
        return;
    }
    pLogMsg(kCommandPrefix + QStringLiteral("System Information requested param:") + QString::number(item));
    const QString reply = fInfoReply(item);
    // An empty reply means there is nothing to send for this item.
    if (!reply.isEmpty())
        serial_.pSendMsg(reply); // a failure to send is not reported here
}

} // namespace durnell
