/*
 * Converts between calendar fields and a TDateTime, a count of days from 30 December 1899 whose
 * fraction is the time of day, and formats such values as text. Decoding goes through splitStamp,
 * which rounds to whole milliseconds once, so that DecodeDate, DecodeTime and DayOfWeek agree on
 * the day. FormatDateTime hands the decoded parts to a Formatter that walks the format string. The
 * overload without settings, and the ToStr functions built on it, use the shared formatSettings,
 * which useSystemShortDateOrder fills from the environment's locale.
 */
#include "platform/datetime.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include <langinfo.h>
#include <locale.h>

namespace platform {

namespace {

// Days from 1 January of year 1 to 30 December 1899.
constexpr int DateDelta = 693594;

// Days of the year before the month begins. The month must be 1 to 12, as it indexes the table
// unchecked; TryEncodeDate validates it first.
int cumulativeDays(int year, int month) {
    static const int table[2][13] = {{0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365},
                                     {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366}};
    return table[IsLeapYear(year) ? 1 : 0][month - 1];
}

} // namespace

bool IsLeapYear(int year) {
    // Century years are leap years only when 400 divides them: 2000 is one, 1900 is not.
    return (year % 4 == 0) && (year % 100 != 0 || year % 400 == 0);
}

// Gives 0 for a month outside 1 to 12.
int DaysInMonth(int year, int month) {
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return (month == 2 && IsLeapYear(year)) ? 29 : days[month - 1];
}

bool IsValidDate(int year, int month, int day) {
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
           day <= DaysInMonth(year, month);
}

// Leaves out untouched when the date is invalid; callers here set it to 0 beforehand and rely on
// that.
bool TryEncodeDate(int year, int month, int day, TDateTime& out) {
    if (!IsValidDate(year, month, day))
        return false;
    int y = year - 1;
    // Counts the days of the full years before this one, with their leap days, then those of this
    // year. For 1 January 1900: 1899 * 365 + 474 - 18 + 4 + 0 + 1 = 693596, and less DateDelta
    // that is day 2.
    long days = long(y) * 365 + y / 4 - y / 100 + y / 400 + cumulativeDays(year, month) + day;
    out = double(days - DateDelta);
    return true;
}

// An invalid date gives 0, which is also the value of 30 December 1899; use TryEncodeDate where
// the two must be told apart.
TDateTime EncodeDate(int year, int month, int day) {
    TDateTime d = 0;
    TryEncodeDate(year, month, day, d);
    return d;
}

// Refuses 24:00 and second 60, and leaves out untouched then.
bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& out) {
    if (hour < 0 || hour >= 24 || minute < 0 || minute >= 60 || second < 0 || second >= 60 || msec < 0 ||
        msec >= 1000)
        return false;
    out = double(((hour * 60 + minute) * 60 + second) * 1000 + msec) / MSecsPerDay;
    return true;
}

TDateTime EncodeTime(int hour, int minute, int second, int msec) {
    TDateTime t = 0;
    TryEncodeTime(hour, minute, second, msec, t);
    return t;
}

namespace {

// Whole days and milliseconds of the day, as the classic time stamp conversion gives them
// (the time part of a negative value counts forward from its day, as the classic type has it).
void splitStamp(TDateTime dt, long long& days, long long& msOfDay) {
    // Rounding comes before the split, so a value a hair below midnight becomes the next day at 0
    // ms and not a time of 24:00. The sign is set aside meanwhile: -1.25 gives day -1 and 6 hours,
    // which is 29 December 1899, 06:00.
    long long total = std::llround(std::fabs(dt) * MSecsPerDay);
    long long d = total / MSecsPerDay;
    long long ms = total % MSecsPerDay;
    days = dt < 0 ? -d : d;
    msOfDay = ms;
}

} // namespace

// Peels off 400-year, 100-year, 4-year and single-year blocks, then months. Day 2 leaves 693595
// after the step to a zero base: 4 * 400 + 2 * 100 + 24 * 4 + 3 years with 0 days over, so 1
// January 1900.
DateParts DecodeDate(TDateTime dt) {
    long long days, ms;
    splitStamp(dt, days, ms);
    long long t = days + DateDelta; // days since 1/1/0001, 1-based below
    DateParts p;
    // Values before year 1 decode to all zeros, which is no valid date.
    if (t <= 0) {
        p.year = 0;
        p.month = 0;
        p.day = 0;
        return p;
    }
    t -= 1;
    long long y = 1;
    long long n400 = t / 146097;
    t %= 146097;
    y += n400 * 400;
    long long n100 = t / 36524;
    // The last day of a 400-year block has t = 146096, and 146096 / 36524 is 4. It still belongs
    // to the fourth century, whose number is 3.
    if (n100 == 4)
        n100 = 3;
    t -= n100 * 36524;
    y += n100 * 100;
    long long n4 = t / 1461;
    t %= 1461;
    y += n4 * 4;
    long long n1 = t / 365;
    // The same for 31 December of a leap year: t = 1460 gives 4, but the day is in the block's
    // fourth year, number 3.
    if (n1 == 4)
        n1 = 3;
    t -= n1 * 365;
    y += n1;
    int year = int(y);
    int month = 1;
    while (month < 12 && t >= DaysInMonth(year, month)) {
        t -= DaysInMonth(year, month);
        ++month;
    }
    p.year = year;
    p.month = month;
    p.day = int(t) + 1;
    return p;
}

TimeParts DecodeTime(TDateTime dt) {
    long long days, ms;
    splitStamp(dt, days, ms);
    TimeParts p;
    p.hour = int(ms / 3600000);
    p.minute = int(ms / 60000 % 60);
    p.second = int(ms / 1000 % 60);
    p.msec = int(ms % 1000);
    return p;
}

// Returns 1 for Sunday to 7 for Saturday. Day 0 gives 693594 % 7 = 6 and so 7, a Saturday.
int DayOfWeek(TDateTime dt) {
    long long days, ms;
    splitStamp(dt, days, ms);
    long long t = days + DateDelta; // 1/1/0001 was a Monday
    // The added 7 keeps the result in range when t is negative.
    return int(((t % 7) + 7) % 7) + 1;
}

// Cuts towards zero and does not round to milliseconds as splitStamp does.
double DatePart(TDateTime dt) {
    return std::trunc(dt);
}
double TimePart(TDateTime dt) {
    // The time counts forward for negative values too: -1.25 gives 0.25.
    return std::fabs(dt - std::trunc(dt));
}

TDateTime fromQDateTime(const QDateTime& qdt) {
    QDateTime local = qdt.toLocalTime();
    QDate d = local.date();
    QTime t = local.time();
    TDateTime day = 0, time = 0;
    // A date or time that is not valid is refused and leaves its part at 0.
    TryEncodeDate(d.year(), d.month(), d.day(), day);
    TryEncodeTime(t.hour(), t.minute(), t.second(), t.msec(), time);
    return day + time;
}

QDateTime toQDateTime(TDateTime dt) {
    DateParts d = DecodeDate(dt);
    TimeParts t = DecodeTime(dt);
    // A value before year 1 arrives here as 0/0/0 and gives an invalid QDate.
    return QDateTime(QDate(d.year, d.month, d.day), QTime(t.hour, t.minute, t.second, t.msec), Qt::LocalTime);
}

TDateTime fromUnixSeconds(std::int64_t secs) {
    std::time_t tt = std::time_t(secs);
    std::tm tm{};
    localtime_r(&tt, &tm);
    TDateTime day = 0, time = 0;
    TryEncodeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, day);
    // The C library may report second 60 for a leap second. TryEncodeTime would refuse it and the
    // whole time of day would be lost, so it is held at 59.
    TryEncodeTime(tm.tm_hour, tm.tm_min, tm.tm_sec < 60 ? tm.tm_sec : 59, 0, time);
    return day + time;
}

std::int64_t toUnixSeconds(TDateTime dt) {
    DateParts d = DecodeDate(dt);
    TimeParts t = DecodeTime(dt);
    std::tm tm{};
    tm.tm_year = d.year - 1900;
    tm.tm_mon = d.month - 1;
    tm.tm_mday = d.day;
    tm.tm_hour = t.hour;
    tm.tm_min = t.minute;
    tm.tm_sec = t.second;
    // Lets mktime work out whether summer time applies on that date. Milliseconds are dropped, as
    // std::tm has no field for them.
    tm.tm_isdst = -1;
    return std::int64_t(std::mktime(&tm));
}

// Returns the one shared object by reference, so a change to it shows in later calls that pass no
// settings.
FormatSettings& formatSettings() {
    static FormatSettings settings;
    return settings;
}

// Finds the order of day, month and year in a strftime pattern and the first mark between them.
// "%d.%m.%Y" gives "dd/mm/yyyy" with '.' as separator; the '/' in the format only stands for the
// separator, which Formatter puts in.
ShortDateOrder shortDateOrderOf(const QString& systemPattern) {
    // The compound conversions of the C library spelled out.
    QString pattern = systemPattern;
    pattern.replace(QLatin1String("%D"), QLatin1String("%m/%d/%y"));
    pattern.replace(QLatin1String("%F"), QLatin1String("%Y-%m-%d"));
    struct Field {
        qsizetype pos;
        const char* text;
    };
    Field fields[3] = {{-1, "dd"}, {-1, "mm"}, {-1, "yyyy"}};
    QChar separator;
    // Set at the first date field, so that punctuation before it is not taken for the separator.
    bool betweenFields = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == '%' && i + 1 < pattern.size()) {
            // Modifiers of a conversion ("%-d", "%Ey", "%Od") are skipped to the letter.
            qsizetype j = i + 1;
            while (j < pattern.size() && QStringLiteral("-_0^#EO").contains(pattern[j]))
                ++j;
            if (j >= pattern.size())
                break;
            const char letter = pattern[j].toLatin1();
            Field* f = nullptr;
            if (letter == 'd' || letter == 'e')
                f = &fields[0];
            else if (letter == 'm' || letter == 'b' || letter == 'h' || letter == 'B')
                f = &fields[1];
            else if (letter == 'y' || letter == 'Y' || letter == 'G' || letter == 'g')
                f = &fields[2];
            // Only the first conversion of each kind counts. A month name (%b, %B) fixes the place
            // of the month, which is still written as a number.
            if (f && f->pos < 0) {
                f->pos = i;
                betweenFields = true;
            }
            // Moves to the conversion's letter; the loop's own step then passes it.
            i = j;
            continue;
        }
        if (betweenFields && separator.isNull() && !c.isSpace() && !c.isLetterOrNumber())
            separator = c;
    }
    ShortDateOrder order;
    // Falls back to '/' when no mark was found or it lies outside ASCII.
    order.dateSeparator = (separator.isNull() || separator.unicode() > 0x7e) ? QChar('/') : separator;
    // Without all three fields there is no order to follow, so a fixed one is used; a separator
    // already found is kept.
    if (fields[0].pos < 0 || fields[1].pos < 0 || fields[2].pos < 0) {
        order.shortDateFormat = QStringLiteral("mm/dd/yyyy");
        return order;
    }
    std::sort(std::begin(fields), std::end(fields),
              [](const Field& a, const Field& b) { return a.pos < b.pos; });
    order.shortDateFormat = QString::fromLatin1(fields[0].text) + '/' + fields[1].text + '/' + fields[2].text;
    return order;
}

void useSystemShortDateOrder() {
    // The environment's LC_TIME, read without changing the process's own locale.
    QString pattern;
    if (locale_t loc = newlocale(LC_TIME_MASK, "", locale_t(nullptr))) {
        // The text belongs to the locale object, so it is copied into the QString before
        // freelocale.
        pattern = QString::fromLocal8Bit(nl_langinfo_l(D_FMT, loc));
        freelocale(loc);
    } else if (locale_t c = newlocale(LC_TIME_MASK, "C", locale_t(nullptr))) {
        pattern = QString::fromLocal8Bit(nl_langinfo_l(D_FMT, c));
        freelocale(c);
    }
    // If neither locale could be opened the pattern is empty, which yields "mm/dd/yyyy" and '/'.
    const ShortDateOrder order = shortDateOrderOf(pattern);
    formatSettings().shortDateFormat = order.shortDateFormat;
    formatSettings().dateSeparator = order.dateSeparator;
}

namespace {

// Fills with zeros on the left; a longer number is not cut.
QString pad(int v, int width) {
    return QString::number(v).rightJustified(width, '0');
}

// Writes one value by one format. The value is decoded once in the constructor; append then adds
// to out_ and calls itself for specifiers that stand for a whole format of the settings.
class Formatter {
public:
    Formatter(const FormatSettings& fs, TDateTime dt) : fs_(fs), dt_(dt) {
        d_ = DecodeDate(dt);
        t_ = DecodeTime(dt);
    }

    void append(const QString& format, int depth = 0) {
        // The settings' formats may themselves contain such specifiers, even their own, so nesting
        // stops here instead of running without end.
        if (depth > 2)
            return;
        const int n = format.size();
        // Whether any AM/PM specifier is present decides the 12-hour clock for h and hh.
        const bool twelveHour = hasAmPm(format);
        int i = 0;
        while (i < n) {
            QChar c = format[i];
            QChar uc = c.toUpper();
            // Length of the run of one letter from i on, upper and lower case alike; the length
            // selects the form.
            auto run = [&](QChar ch) {
                int j = i;
                while (j < n && format[j].toUpper() == ch)
                    ++j;
                return j - i;
            };
            // Quoted text is copied as it stands, without the quotes. A quote that is never closed
            // runs to the end of the format.
            if (c == '"' || c == '\'') {
                int j = i + 1;
                while (j < n && format[j] != c)
                    ++j;
                out_ += format.mid(i + 1, j - i - 1);
                i = j < n ? j + 1 : j;
                lastWasHour_ = false;
                continue;
            }
            if (uc == 'Y') {
                int k = run('Y');
                // For 2024, "yy" gives 24, while three or more letters give 2024.
                out_ += (k <= 2) ? pad(d_.year % 100, 2) : pad(d_.year, 4);
                i += k;
                lastWasHour_ = false;
            } else if (uc == 'M') {
                int k = run('M');
                // "m" right after an hour, or right before seconds, is the minute.
                if ((lastWasHour_ || nextIsSeconds(format, i + k)) && k <= 2) {
                    out_ += k == 1 ? QString::number(t_.minute) : pad(t_.minute, 2);
                } else if (k == 1) {
                    out_ += QString::number(d_.month);
                } else if (k == 2) {
                    out_ += pad(d_.month, 2);
                } else if (k == 3) {
                    out_ += fs_.shortMonthNames.value(d_.month - 1);
                } else {
                    out_ += fs_.longMonthNames.value(d_.month - 1);
                }
                i += k;
                lastWasHour_ = false;
            } else if (uc == 'D') {
                int k = run('D');
                // The name lists start with Sunday at index 0, DayOfWeek at 1.
                int dow = DayOfWeek(dt_) - 1;
                switch (k) {
                case 1:
                    out_ += QString::number(d_.day);
                    break;
                case 2:
                    out_ += pad(d_.day, 2);
                    break;
                case 3:
                    out_ += fs_.shortDayNames.value(dow);
                    break;
                case 4:
                    out_ += fs_.longDayNames.value(dow);
                    break;
                case 5:
                    append(fs_.shortDateFormat, depth + 1);
                    break;
                default:
                    append(fs_.longDateFormat, depth + 1);
                    break;
                }
                i += k;
                lastWasHour_ = false;
            } else if (uc == 'H') {
                int k = run('H');
                int h = t_.hour;
                if (twelveHour) {
                    // The 12-hour clock has no hour 0: 0 and 12 both become 12, and 13 becomes 1.
                    h %= 12;
                    if (h == 0)
                        h = 12;
                }
                out_ += k == 1 ? QString::number(h) : pad(h, 2);
                i += k;
                lastWasHour_ = true;
            } else if (uc == 'N') {
                int k = run('N');
                out_ += k == 1 ? QString::number(t_.minute) : pad(t_.minute, 2);
                i += k;
                lastWasHour_ = false;
            } else if (uc == 'S') {
                int k = run('S');
                out_ += k == 1 ? QString::number(t_.second) : pad(t_.second, 2);
                i += k;
                lastWasHour_ = false;
            } else if (uc == 'Z') {
                int k = run('Z');
                // Fewer than three letters give the plain number: 7 ms is "7" with "z" and "007"
                // with "zzz".
                out_ += k < 3 ? QString::number(t_.msec) : pad(t_.msec, 3);
                i += k;
                lastWasHour_ = false;
            } else if (uc == 'T') {
                int k = run('T');
                append(k == 1 ? fs_.shortTimeFormat : fs_.longTimeFormat, depth + 1);
                i += k;
                lastWasHour_ = false;
            } else if (uc == 'C') {
                append(fs_.shortDateFormat, depth + 1);
                // At exactly midnight "c" gives the date alone.
                if (TimePart(dt_) != 0) {
                    out_ += ' ';
                    append(fs_.longTimeFormat, depth + 1);
                }
                i += 1;
                lastWasHour_ = false;
            } else if (uc == 'A') {
                QString rest = format.mid(i);
                if (rest.startsWith("AMPM", Qt::CaseInsensitive)) {
                    // "AMPM" takes its texts from the settings; the two forms below copy theirs
                    // from the format and so keep its case.
                    out_ += t_.hour < 12 ? fs_.timeAMString : fs_.timePMString;
                    i += 4;
                } else if (rest.startsWith("AM/PM", Qt::CaseInsensitive)) {
                    QString s = t_.hour < 12 ? rest.mid(0, 2) : rest.mid(3, 2);
                    out_ += s;
                    i += 5;
                } else if (rest.startsWith("A/P", Qt::CaseInsensitive)) {
                    out_ += t_.hour < 12 ? rest.mid(0, 1) : rest.mid(2, 1);
                    i += 3;
                } else {
                    out_ += c;
                    i += 1;
                }
                lastWasHour_ = false;
            } else if (c == '/') {
                // Separators and other plain characters leave lastWasHour_ as it is, so in "hh:mm"
                // the "mm" still counts as following an hour.
                out_ += fs_.dateSeparator;
                i += 1;
            } else if (c == ':') {
                out_ += fs_.timeSeparator;
                i += 1;
            } else {
                out_ += c;
                i += 1;
            }
        }
    }

    QString result() const { return out_; }

private:
    static bool hasAmPm(const QString& f) {
        return f.contains("AMPM", Qt::CaseInsensitive) || f.contains("AM/PM", Qt::CaseInsensitive) ||
               f.contains("A/P", Qt::CaseInsensitive);
    }
    // Skips anything but letters to find the next specifier: true after the "mm" of "mm:ss", false
    // after that of "mm/dd".
    static bool nextIsSeconds(const QString& f, int from) {
        for (int j = from; j < f.size(); ++j) {
            QChar u = f[j].toUpper();
            if (u == 'S')
                return true;
            if (u.isLetter())
                return false;
        }
        return false;
    }

    // Held by reference, so the settings must outlive the Formatter.
    const FormatSettings& fs_;
    TDateTime dt_;
    DateParts d_;
    TimeParts t_;
    QString out_;
    // True from an hour specifier until the next specifier or quoted text; it makes a following
    // "m" or "mm" the minute.
    bool lastWasHour_ = false;
};

} // namespace

QString FormatDateTime(const QString& format, TDateTime dt, const FormatSettings& fs) {
    Formatter f(fs, dt);
    // An empty format means the same as "c".
    f.append(format.isEmpty() ? QStringLiteral("c") : format);
    return f.result();
}

QString FormatDateTime(const QString& format, TDateTime dt) {
    return FormatDateTime(format, dt, formatSettings());
}

QString DateToStr(TDateTime dt) {
    // Five letters select the settings' short date format.
    return FormatDateTime("ddddd", dt);
}
QString TimeToStr(TDateTime dt) {
    // Two letters select the long time format; a single "t" would be the short one.
    return FormatDateTime("tt", dt);
}
QString DateTimeToStr(TDateTime dt) {
    return FormatDateTime("c", dt);
}

} // namespace platform
