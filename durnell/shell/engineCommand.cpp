/*
 * Cuts a command text into its fields and gives the fixed replies to information items. The
 * functions keep no state and report a bad number through the return value and an optional error
 * text. fParsePlayCommand builds on the others: the stream digit first, then folder and cart, then
 * the check of the cart, whose outcome is only recorded in the command.
 */
#include "durnell/shell/engineCommand.h"

#include "durnell/shell/textHelpers.h"

namespace durnell {

bool fStreamDigit(const QString& text, int& stream, QString* error) {
    const QString last = text.right(1);
    if (last.isEmpty() || last[0] < QLatin1Char('0') || last[0] > QLatin1Char('9')) {
        if (error)
            *error = fConvertErrorText(last);
        return false;
    }
    stream = last[0].unicode() - '0';
    return true;
}

// In "P1234-010" the dash is at 5, so from 1 the length is 5 - 1 + 3 = 7 and the cart "1234-01".
QString fCommandCart(const QString& text, int from) {
    const qsizetype dash = text.indexOf(QLatin1Char('-'), from);
    if (dash >= 0)
        return text.mid(from, dash - from + 3);
    return text.mid(from, 4);
}

bool fCartTextAllowed(const QString& cart) {
    if (cart.contains(QLatin1Char('/')) || cart.contains(QLatin1Char('\\')) ||
        cart.contains(QLatin1String("..")))
        return false;
    for (QChar c : cart)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c.category() == QChar::Other_Control)
            return false;
    return true;
}

// On failure the text and letter are set and the stream stays -1.
bool fParsePlayCommand(const QString& text, TPlayCommand& command, QString* error) {
    command = TPlayCommand();
    command.text = text;
    command.letter = text.isEmpty() ? QChar() : text[0];
    if (!fStreamDigit(text, command.stream, error))
        return false;
    if (command.letter == QLatin1Char('A')) {
        const qsizetype slash =
            std::max(text.lastIndexOf(QLatin1Char('\\')), text.lastIndexOf(QLatin1Char('/')));
        // "AC:\NEWS\12340" has its last separator at 8: folder "C:\NEWS\", cart "1234", stream 0.
        // An "A" without a separator is read like "P".
        if (slash >= 1) {
            command.hasFolder = true;
            command.folder = text.mid(1, slash);
            command.cart = fCommandCart(text, int(slash) + 1);
            command.cartAllowed = fCartTextAllowed(command.cart);
            return true;
        }
    }
    command.cart = fCommandCart(text, 1);
    command.cartAllowed = fCartTextAllowed(command.cart);
    return true;
}

bool fInfoItem(const QString& text, int& item, QString* error) {
    const QString field = text.mid(1, 2);
    if (!fStrToInt(field, item)) {
        if (error)
            *error = fConvertErrorText(field);
        return false;
    }
    return true;
}

// After "6SI" come the item in two digits, the value's length in three and the value: "007"
// precedes the seven letters of "Private".
QString fInfoReply(int item) {
    switch (item) {
    case 1:
        return QStringLiteral("6SI0100299\r\n");
    case 2:
        return QStringLiteral("6SI02007Private\r\n");
    case 3:
        return QStringLiteral("6SI03007DURNELL\r\n");
    case 6:
        return QStringLiteral("6SI060036MX\r\n");
    default:
        return QString();
    }
}

} // namespace durnell
