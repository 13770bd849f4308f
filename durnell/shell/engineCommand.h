#pragma once
// The fields of the engine's commands, as the command text (the client line without its code
// digit) carries them: the letter first, the stream digit last.

#include <QString>

namespace durnell {

constexpr int kStreamCount = 3;

// A play command: "P" + cart + anything + stream digit, or "A" + folder + cart + stream digit.
struct TPlayCommand {
    QChar letter;
    QString text; // the command as sent
    bool hasFolder = false;
    QString folder;  // "A" only: up to and including the last "\" (or "/")
    QString cart;    // four characters, or the cut form "1234-01"
    int stream = -1; // the last character's value; only 0, 1 and 2 address a stream
    // False when the cart text could name a path outside the audio folder (fCartTextAllowed):
    // such a command is answered as a cart that does not exist.
    bool cartAllowed = true;
};

// A cart text may become part of a file name only without "/", "\", "..", NUL and control
// characters; any other text is taken as a cart number.
bool fCartTextAllowed(const QString& cart);

// The last character as a decimal digit; false (with the conversion error) when it is none.
bool fStreamDigit(const QString& text, int& stream, QString* error = nullptr);
// The cart from the given index: with a "-" in the text from there, up to and including the
// second character after the first "-"; else four characters.
QString fCommandCart(const QString& text, int from);
// "P" and "A": false, with the conversion error, when the stream digit is not a digit.
bool fParsePlayCommand(const QString& text, TPlayCommand& command, QString* error = nullptr);
// "I": characters 2 and 3 as a decimal number ("I1" and "I01" both give 1).
bool fInfoItem(const QString& text, int& item, QString* error = nullptr);
// The reply to an information item ("6SI0100299\r\n"); empty for an item without a value.
QString fInfoReply(int item);

} // namespace durnell
