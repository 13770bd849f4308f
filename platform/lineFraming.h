#pragma once
// Cutting the lines of a text link out of the bytes received so far. A line ends at LF; one CR
// before the LF belongs to the ending. A peer that sends more than the greatest length without
// an LF is cut off rather than allowed to fill the memory.

#include <QByteArray>

namespace platform {

enum class LineTake {
    Incomplete, // no whole line yet: wait for more bytes
    Line,       // line holds the first line, taken off the front of pending
    TooLong,    // the first line is longer than the greatest length: the link should close
};

// Takes the first whole line off the front of pending. A line of exactly maxLength characters may
// wait for its LF after its CR; anything longer is TooLong, whole or not.
LineTake takeLine(QByteArray& pending, QByteArray& line, qsizetype maxLength);

} // namespace platform
