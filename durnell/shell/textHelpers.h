#pragma once
// Small text helpers of the engine: the integer conversion its settings and commands use, the
// clean-up of texts relayed between clients, and the number forms of its notices.

#include <QString>

#include <cstdint>

namespace durnell {

// The integer conversion of the engine's settings and command fields: leading blanks, an optional
// sign, then decimal digits, or "$" / "0x" and hexadecimal digits; nothing may follow. False when
// the text is no whole number of 32 bits.
bool fStrToInt(const QString& text, int& value);
// The error text of a failed conversion: "'" + text + "' is not a valid integer value".
QString fConvertErrorText(const QString& text);

// The text without control characters (C0, DEL and C1), as it may go to other clients.
QString fStripControlChars(const QString& text);

// A count with thousands separators and at least one digit ("###,##0"): 1234567 -> "1,234,567".
QString fFormatThousands(std::int64_t value);

// The text padded with blanks on the right to the width ("ERROR:" to 9 -> "ERROR:   ").
QString fPadRight(const QString& text, int width);

} // namespace durnell
