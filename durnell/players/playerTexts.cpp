/*
 * Turns times, gains, paths and day numbers into the forms that the players' log lines and replies
 * use, and works out a cart's playback volume. The functions share no state, so they can be called
 * in any order. pSplitMilliseconds serves fMinSecText, and fGainByteToDb serves fCartVolume. The
 * line builders at the end only join texts, without padding or checking them, so each field must
 * arrive in its final form.
 */
#include "durnell/players/playerTexts.h"

#include <QDate>

#include <cmath>

namespace durnell::players {

// Each part is cut off, not rounded: 61999 ms gives 1 minute, 1 second and 999 milliseconds.
void pSplitMilliseconds(std::int64_t ms, int& minutes, int& seconds, int& milliseconds) {
    if (ms < 1) {
        minutes = seconds = milliseconds = 0;
        return;
    }
    minutes = int(ms / 60000);
    seconds = int((ms % 60000) / 1000);
    milliseconds = int((ms % 60000) % 1000);
}

QString fMinSecText(std::int64_t ms) {
    int m = 0, s = 0, z = 0;
    // Capping before the split keeps the minutes to three digits, so the result is always six
    // characters long.
    if (ms >= std::int64_t(1000) * 60000)
        return QStringLiteral("999:59");
    pSplitMilliseconds(ms, m, s, z);
    return QStringLiteral("%1:%2").arg(m, 3, 10, QLatin1Char('0')).arg(s, 2, 10, QLatin1Char('0'));
}

QString fHourMinSecText(std::int64_t ms) {
    if (ms < 1)
        ms = 0;
    const std::int64_t h = ms / 3600000, m = (ms / 60000) % 60, s = (ms / 1000) % 60;
    return QStringLiteral("%1:%2:%3")
        .arg(h, 2, 10, QLatin1Char('0'))
        .arg(m, 2, 10, QLatin1Char('0'))
        .arg(s, 2, 10, QLatin1Char('0'));
}

double fGainByteToDb(int g) {
    if (g <= 0)
        return 0.0;
    // Byte 1 gives +6 dB, byte 25 gives 0 dB and byte 255 gives -57.5 dB.
    return 6.0 - (g - 1) * 0.25;
}

std::int32_t fCartVolume(int masterDacGainDb, int gainByte) {
    const double master = std::round(16384.0 * std::pow(10.0, masterDacGainDb / 20.0));
    // The master volume is already rounded to a whole number here, so merging the two powers into
    // one could change the result by a step. The cap below allows at most twice unity.
    const double volume = std::round(master * std::pow(10.0, fGainByteToDb(gainByte) / 20.0));
    if (volume > 32768.0)
        return 32768;
    if (volume < 0.0)
        return 0;
    return std::int32_t(volume);
}

QString fCartNameFromPath(const QString& path) {
    const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // A dot at or before the last separator belongs to a folder: "a.b/c" gives an empty name,
    // while "/x/1234.wav" gives "1234".
    if (dot < 0 || dot <= slash)
        return QString();
    return path.mid(slash + 1, dot - slash - 1);
}

QString fKubDayText(std::uint16_t day) {
    // Day 0 is 12/31/1900 and day 1 is 1/1/1901.
    const QDate d = QDate(1899, 12, 30).addDays(qint64(day) + 366);
    return QStringLiteral("%1/%2/%3").arg(d.month()).arg(d.day()).arg(d.year());
}

QString fCleanDescription(const QString& description) {
    // Cutting first and then replacing one character by one keeps the length within the field. A
    // CR or LF left in the text would break the reply line in two.
    QString out = description.left(26);
    for (QChar& c : out)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    return out;
}

QString fCartInfoText(const QString& who, const QString& cart, const QString& startDate,
                      const QString& endDate, const QString& actualTime, const QString& auxTime) {
    return QStringLiteral("[ ") + who + QStringLiteral(" - Cart: ") + cart +
           QStringLiteral(" ] Start Date: ") + startDate + QStringLiteral(" End Date: ") + endDate +
           QStringLiteral(" Actual Time: ") + actualTime + QStringLiteral(" AUX: ") + auxTime;
}

QString fWaveOutName(int number) {
    return number == 1 ? QStringLiteral("WaveOut") : QStringLiteral("WaveOut") + QString::number(number);
}

QString fEomTimerName(int number) {
    return QStringLiteral("EOMTimer") + QString::number(number);
}

QString fStopStreamName(int stream) {
    return stream == 0 ? QStringLiteral("StopStream")
                       : QStringLiteral("StopStream") + QString::number(stream);
}

QString fPlayReplyLine(const QString& cart, const QString& length, int stream, const QString& aux,
                       const QString& description) {
    // The "000" stands where fRefusalLine puts its code.
    return QStringLiteral("6SP") + cart + QStringLiteral("000") + length + QLatin1Char(' ') +
           QString::number(stream) + QStringLiteral(" [") + aux + QStringLiteral("] [] [") + description +
           QStringLiteral("] []\r\n");
}

QString fRefusalLine(const QString& cart, const QString& code, int stream) {
    return QStringLiteral("6SP") + cart + code + QLatin1Char(' ') + QString::number(stream) +
           QStringLiteral("\r\n");
}

QString fEbLine(const QString& cart, int stream) {
    return QStringLiteral("6EB") + cart + QLatin1Char(' ') + QString::number(stream) + QStringLiteral("\r\n");
}

QString fEeLine(const QString& cart, int stream) {
    return QStringLiteral("6EE") + cart + QLatin1Char(' ') + QString::number(stream) + QStringLiteral("\r\n");
}

QString fShLine(const QString& cart, int stream) {
    // No blank separates cart and stream here, unlike the EB and EE lines: cart 1234 on stream 1
    // gives "6SH12341000".
    return QStringLiteral("6SH") + cart + QString::number(stream) + QStringLiteral("000\r\n");
}

QString fStatusLine(const QString (&texts)[6]) {
    QString line = QStringLiteral("6ST");
    // The six texts follow each other without separators, so a reader of the line depends on their
    // widths.
    for (const QString& t : texts)
        line += t;
    return line + QStringLiteral("\r\n");
}

} // namespace durnell::players
