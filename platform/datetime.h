#pragma once
// The day-count date type of the station files: days since 30 December 1899, the fraction the
// time of day, always in local time. Kub headers store the count less 366; inventory and audit
// records count seconds since 1970.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace platform {

using TDateTime = double;

constexpr int MSecsPerDay = 86400000;
constexpr int SecsPerDay = 86400;
// 1 January 1970 as a day count.
constexpr double UnixDateDelta = 25569.0;

struct DateParts {
    int year = 1899, month = 12, day = 30;
};
struct TimeParts {
    int hour = 0, minute = 0, second = 0, msec = 0;
};

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);
bool IsValidDate(int year, int month, int day);
// Throws nothing: an invalid date gives false and leaves the value alone.
bool TryEncodeDate(int year, int month, int day, TDateTime& out);
TDateTime EncodeDate(int year, int month, int day); // 0 for an invalid date
bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& out);
TDateTime EncodeTime(int hour, int minute, int second, int msec);
DateParts DecodeDate(TDateTime dt);
TimeParts DecodeTime(TDateTime dt);
// 1 = Sunday ... 7 = Saturday.
int DayOfWeek(TDateTime dt);
// The whole-day part and the time part, as the classic routines take them (towards zero).
double DatePart(TDateTime dt);
double TimePart(TDateTime dt);

// Local-time conversions.
TDateTime fromQDateTime(const QDateTime& dt);
QDateTime toQDateTime(TDateTime dt);
TDateTime fromUnixSeconds(std::int64_t secs); // seconds since 1970 in local time -> day count
std::int64_t toUnixSeconds(TDateTime dt);     // day count -> seconds since 1970, local

// The program-wide format settings (the classic globals), en-US by default.
struct FormatSettings {
    QString shortDateFormat = "m/d/yyyy";
    QString longDateFormat = "dddd, mmmm d, yyyy";
    QString shortTimeFormat = "h:nn AMPM";
    QString longTimeFormat = "h:nn:ss AMPM";
    QChar dateSeparator = '/';
    QChar timeSeparator = ':';
    QChar decimalSeparator = '.';
    QString timeAMString = "AM";
    QString timePMString = "PM";
    QStringList shortMonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    QStringList longMonthNames{"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};
    QStringList shortDayNames{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    QStringList longDayNames{"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
};
FormatSettings& formatSettings();

// The program-wide short date as the main program uses it: the day, month and year in the order of
// a system date pattern (the C library's "%d.%m.%Y" form), two-digit day and month and four-digit
// year ("dd/mm/yyyy", "/" standing for the separator), with the pattern's separator; "/" where the
// pattern has none or a non-ASCII one, and the en-US order where it names no day, month or year.
struct ShortDateOrder {
    QString shortDateFormat;
    QChar dateSeparator;
};
ShortDateOrder shortDateOrderOf(const QString& systemPattern);
// Makes the system's date order (LC_TIME of the environment) the short date of formatSettings().
void useSystemShortDateOrder();

// Delphi-style formatting: d dd ddd dddd ddddd dddddd, m mm mmm mmmm (minutes after h or before
// s), yy yyyy, h hh, n nn, s ss, z zzz, t tt, c, am/pm a/p ampm, / and :, quoted literals.
QString FormatDateTime(const QString& format, TDateTime dt);
QString FormatDateTime(const QString& format, TDateTime dt, const FormatSettings& fs);
QString DateToStr(TDateTime dt);
QString TimeToStr(TDateTime dt);
QString DateTimeToStr(TDateTime dt);

} // namespace platform
