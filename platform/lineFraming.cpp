/*
 * Splits received bytes into lines ended by LF; pending changes only when a whole line is taken.
 */
#include "lineFraming.h"

namespace platform {

LineTake takeLine(QByteArray& pending, QByteArray& line, qsizetype maxLength) {
    const qsizetype lf = pending.indexOf('\n');
    if (lf < 0) {
        // With maxLength 4, "ABCD" plus CR still waits for its LF, while "ABCDE" is already too
        // long.
        const bool tooLong =
            pending.size() > maxLength && !(pending.size() == maxLength + 1 && pending.endsWith('\r'));
        return tooLong ? LineTake::TooLong : LineTake::Incomplete;
    }
    qsizetype end = lf;
    if (end > 0 && pending[end - 1] == '\r')
        --end;
    if (end > maxLength)
        return LineTake::TooLong;
    line = pending.left(end);
    pending.remove(0, lf + 1);
    return LineTake::Line;
}

} // namespace platform
