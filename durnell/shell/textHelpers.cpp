/*
 * Converts and cleans short texts without keeping any state. fStrToInt reads in one pass: blanks,
 * sign, base prefix, digits, then the range check, and it writes its result only on success.
 */
#include "durnell/shell/textHelpers.h"

namespace durnell {

bool fStrToInt(const QString& text, int& value) {
    int i = 0;
    const int n = int(text.size());
    while (i < n && text[i] == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    int base = 10;
    if (i < n && text[i] == QLatin1Char('$')) {
        base = 16;
        ++i;
    } else if (i + 1 < n && text[i] == QLatin1Char('0') &&
               (text[i + 1] == QLatin1Char('x') || text[i + 1] == QLatin1Char('X'))) {
        base = 16;
        i += 2;
    }
    // A sign or prefix without digits, as in "-" or "$", is no number.
    if (i >= n)
        return false;
    std::int64_t v = 0;
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            return false;
        v = v * base + digit;
        // Checking after each digit keeps the 64-bit sum from overflowing however long the text
        // is.
        if (v > std::int64_t(0xFFFFFFFF))
            return false;
    }
    if (base == 16 && !negative) {
        // Hexadecimal texts cover the whole 32-bit pattern, as "$FFFFFFFF" is -1.
        value = std::int32_t(std::uint32_t(v));
        return true;
    }
    if (negative)
        v = -v;
    // The sign is applied before this check, so -2147483648 passes while 2147483648 fails.
    if (v < INT32_MIN || v > INT32_MAX)
        return false;
    value = int(v);
    return true;
}

QString fConvertErrorText(const QString& text) {
    return QLatin1Char('\'') + text + QLatin1String("' is not a valid integer value");
}

// Tabs and line breaks are control characters too and are dropped, not replaced by blanks.
QString fStripControlChars(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (c.category() != QChar::Other_Control)
            out.append(c);
    return out;
}

QString fFormatThousands(std::int64_t value) {
    const bool negative = value < 0;
    QString digits = QString::number(negative ? -value : value);
    QString out;
    const int n = int(digits.size());
    for (int i = 0; i < n; ++i) {
        // A comma goes where a multiple of three digits remains: for 1234567 before i = 1 (6 left)
        // and i = 4 (3 left).
        if (i > 0 && (n - i) % 3 == 0)
            out.append(QLatin1Char(','));
        out.append(digits[i]);
    }
    return negative ? QLatin1Char('-') + out : out;
}

// A text already longer than the width is kept whole.
QString fPadRight(const QString& text, int width) {
    return text.leftJustified(width, QLatin1Char(' '));
}

} // namespace durnell
