#pragma once
// The text forms of the players: times as the replies and the log write them, the gain of a
// cart, the names of the players' handlers in their log lines, and the reply lines.

#include <QString>

#include <cstdint>

namespace durnell::players {

// Minutes, seconds and milliseconds of a time in milliseconds; all 0 below 1 ms.
void pSplitMilliseconds(std::int64_t ms, int& minutes, int& seconds, int& milliseconds);
// "mmm:ss" (minutes at least three digits); a time of 1000 minutes or more is "999:59".
QString fMinSecText(std::int64_t ms);
// "hh:mm:ss"; all zeros below 1 ms.
QString fHourMinSecText(std::int64_t ms);

// The gain of a header's gain byte in decibels: 0 or below 0.0, else 6 - (g - 1) * 0.25.
double fGainByteToDb(int gainByte);
// The volume (16384 unity) of a cart: the master gain in dB and the cart's gain byte.
std::int32_t fCartVolume(int masterDacGainDb, int gainByte);

// The text between the last separator ("/" or "\") and the last "."; empty without a ".".
QString fCartNameFromPath(const QString& path);
// A header day word as "M/D/YYYY" (the day number less 366, counted from 30 December 1899).
QString fKubDayText(std::uint16_t day);
// The description as it may go into a reply: control characters become blanks, and it never
// runs past its 26-character field.
QString fCleanDescription(const QString& description);

// "[ who - Cart: cart ] Start Date: ... End Date: ... Actual Time: ... AUX: ...".
QString fCartInfoText(const QString& who, const QString& cart, const QString& startDate,
                      const QString& endDate, const QString& actualTime, const QString& auxTime);

// The names of a player's handlers as its log lines write them.
QString fWaveOutName(int number);    // "WaveOut", "WaveOut2", ..., "WaveOut23"
QString fEomTimerName(int number);   // "EOMTimer1", ..., "EOMTimer23"
QString fStopStreamName(int stream); // "StopStream", "StopStream1", "StopStream2"

// The reply lines, complete with "6" and CR LF.
QString fPlayReplyLine(const QString& cart, const QString& length, int stream, const QString& aux,
                       const QString& description);
QString fRefusalLine(const QString& cart, const QString& code, int stream); // "6SP" cart code " " n
QString fEbLine(const QString& cart, int stream);
QString fEeLine(const QString& cart, int stream);
QString fShLine(const QString& cart, int stream);
QString fStatusLine(const QString (&texts)[6]);

} // namespace durnell::players
