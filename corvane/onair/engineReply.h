#pragma once
// The engine's reply lines as the main program reads them: by fixed character positions, counted
// from 1 in the reply text without its code digit ("R[1]" is the engine's class letter, "R[2]" the
// reply letter). A reply is read whole before anything acts on it, through an accessor that never
// reads past the text: a reply shorter than its fields, or whose number fields are no numbers,
// is malformed and nothing of it is used.

#include <QChar>
#include <QString>

#include <array>

namespace onair {

// The positions of one reply text; reading outside it throws TReplyDecodeError, which
// fParseEngineReply turns into a malformed result (it never leaves the parser).
struct TReplyDecodeError {};

class TReplyText {
public:
    explicit TReplyText(const QString& text) : text_(text) {}
    int size() const { return int(text_.size()); }
    const QString& text() const { return text_; }
    // R[i].
    QChar at(int i) const;
    // R[first..last].
    QString piece(int first, int last) const;
    // R[first..last] as far as the text reaches (no error).
    QString clipped(int first, int last) const;
    // The position of the first c from position from on; 0 when there is none.
    int find(QChar c, int from = 1) const;
    // R[i] as a decimal digit.
    int digit(int i) const;

private:
    QString text_;
};

struct TEngineReply {
    QChar letter; // R[2] upper-cased
    // B, E, H, P: the cart (upper case) and the channel.
    QString cart;
    bool hasChannel = false; // B and E: a blank and the channel after it
    int channel = -1;
    QChar channelChar;
    // P: the result digit, the time text and the lengths in seconds (-1 when they do not read),
    // the first bracket group's position, the description of the third group.
    QChar result;
    QString timeText; // the deck's time label
    int lengthSecs = -1;
    bool auxGroup = false;
    int auxOpen = 0, auxClose = 0;
    int auxSecs = -1;
    QString description;
    QChar lastChar;
    // H: success (the last character "0"); the fourth character from the end.
    bool haltOk = false;
    QChar fourthFromEnd;
    // I: item, length and value.
    int item = 0;
    QString value;
    // T: the time label and the cart label of each channel.
    std::array<QString, 3> times;
    std::array<QString, 3> carts;
    // D: the number R[7..9] (valid when it reads) and the cart R[3..6].
    bool numberValid = false;
    int number = 0;
    // M, R, X: R[3].
    QChar third;
};

enum class TReplyParse { Ok, Ignored, Malformed };

// Reads the reply. Ignored: a letter the main program does not read, or a B or E reply without a
// blank. Malformed: too short for its fields, or a number field that is no number.
TReplyParse fParseEngineReply(const QString& text, TEngineReply& reply);

// "mmm:ss" (or "mm:ss") as seconds; -1 without a colon or when a part is no number.
int fMinSecToSeconds(const QString& text);

} // namespace onair
