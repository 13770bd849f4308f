/*
 * Turns table definitions into CREATE statements for either engine and carries field values across
 * the engine boundary in both directions. A caller's value passes through normalizeValue, which
 * gives it the field's type, and then toDbValue, which gives it the form that is bound; a value
 * read back passes through fromDbValue. Both directions share the same date and time parsers,
 * which try a quick fixed-position reading before the slower Qt formats. Column types, defaults
 * and bound values have to agree: a default filled in by the engine must read back like a value
 * written by toDbValue. No state is kept between calls.
 */
#include "common/database/sqlDialect.h"

#include "platform/datetime.h"
#include "platform/textcodec.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <cmath>

namespace database {

const char* const TextKeyCollation = "cv_nocase";
const char* const TextKeyCollationLocale = "en-US-u-ks-level2";
const char* const SchemaInfoTable = "cvSchemaInfo";

namespace {

// Year first and zero-padded, so that dates kept as TEXT in SQLite sort and compare in time order.
// The SQLite defaults in nowDefault produce these same forms; change them together.
const char* const DateFormat = "yyyy-MM-dd";
const char* const TimeFormat = "HH:mm:ss.zzz";
const char* const DateTimeFormat = "yyyy-MM-dd HH:mm:ss.zzz";

// Doubles single quotes for a literal inside DDL, where a default cannot be bound as a parameter:
// O'Brien becomes 'O''Brien'.
QString sqlText(const QString& text) {
    QString t = text;
    t.replace('\'', QStringLiteral("''"));
    return '\'' + t + '\'';
}

bool isIntegerType(TFieldType t) {
    return t == TFieldType::AutoInc || t == TFieldType::Int8 || t == TFieldType::Int32;
}

// SQLite has no date, time or boolean storage of its own, so those become TEXT and INTEGER there,
// and fromDbValue restores the type on reading.
QString baseType(TDbDialect dialect, const TFieldDef& f) {
    bool lite = dialect == TDbDialect::SQLite;
    switch (f.type) {
    case TFieldType::AutoInc:
        return lite ? "INTEGER" : "integer";
    case TFieldType::Int8:
        return lite ? "INTEGER" : "smallint";
    case TFieldType::Int32:
        return lite ? "INTEGER" : "integer";
    case TFieldType::Boolean:
        return lite ? "INTEGER" : "boolean";
    case TFieldType::Date:
        return lite ? "TEXT" : "date";
    case TFieldType::Time:
        return lite ? "TEXT" : "time(3) without time zone";
    case TFieldType::DateTime:
        return lite ? "TEXT" : "timestamp(3) without time zone";
    case TFieldType::Blob:
        return lite ? "BLOB" : "bytea";
    case TFieldType::BlobMemo:
        return lite ? "TEXT" : "text";
    case TFieldType::ByteArray:
        return lite ? "BLOB" : "bytea";
    case TFieldType::ShortString:
        // A size of 0 means 255 here, but no cut at all in normalizeValue. SQLite gets plain TEXT
        // and enforces no length, so for it the cut in normalizeValue is the only limit.
        return lite ? QStringLiteral("TEXT") : QStringLiteral("varchar(%1)").arg(f.size > 0 ? f.size : 255);
    }
    return QString();
}

// SQLite accepts an expression as a default only in parentheses. Its 'now' is UTC, hence
// 'localtime', and %f gives seconds with three decimals, matching the zzz of the bound forms. The
// other engine's LOCALTIME and LOCALTIMESTAMP follow the session's time zone, with (3) for the
// same milliseconds.
QString nowDefault(TDbDialect dialect, TFieldType type) {
    if (dialect == TDbDialect::SQLite) {
        switch (type) {
        case TFieldType::Date:
            return "(date('now','localtime'))";
        case TFieldType::Time:
            return "(strftime('%H:%M:%f','now','localtime'))";
        default:
            return "(strftime('%Y-%m-%d %H:%M:%f','now','localtime'))";
        }
    }
    switch (type) {
    case TFieldType::Date:
        return "CURRENT_DATE";
    case TFieldType::Time:
        return "LOCALTIME(3)";
    default:
        return "LOCALTIMESTAMP(3)";
    }
}

// An empty result means that columnSql writes no DEFAULT clause. That is the outcome for binary
// fields and for an integer default that does not parse, while a boolean default that is neither
// True nor 1 becomes false.
QString constDefault(TDbDialect dialect, const TFieldDef& f) {
    if (isIntegerType(f.type)) {
        bool ok = false;
        qlonglong n = f.defaultValue.trimmed().toLongLong(&ok);
        // Printed again from the parsed number, so the definition's raw text never enters the SQL:
        // " 07 " gives 7.
        return ok ? QString::number(n) : QString();
    }
    if (f.type == TFieldType::Boolean) {
        bool on = f.defaultValue.trimmed().compare("True", Qt::CaseInsensitive) == 0 ||
                  f.defaultValue.trimmed() == "1";
        if (dialect == TDbDialect::SQLite)
            return on ? "1" : "0";
        return on ? "TRUE" : "FALSE";
    }
    if (f.type == TFieldType::Blob || f.type == TFieldType::ByteArray)
        return QString();
    return sqlText(f.defaultValue);
}

QDateTime localDateTime(const QDate& d, const QTime& t) {
    return QDateTime(d, t, Qt::LocalTime);
}

// The fixed forms the engines store, read digit by digit: "yyyy-MM-dd", "HH:mm:ss[.zzz]".
int digits(QStringView s, int from, int count) {
    int n = 0;
    for (int i = from; i < from + count; ++i) {
        char16_t c = s[i].unicode();
        if (c < '0' || c > '9')
            return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

// Looks at the first ten characters only. A well-formed but impossible date such as 2023-02-30
// comes back as an invalid QDate, so callers test isValid() in either case.
QDate fastDate(QStringView s) {
    if (s.size() < 10 || s[4] != '-' || s[7] != '-')
        return QDate();
    int y = digits(s, 0, 4), m = digits(s, 5, 2), d = digits(s, 8, 2);
    return y < 0 || m < 0 || d < 0 ? QDate() : QDate(y, m, d);
}

QTime fastTime(QStringView s) {
    // Exactly "HH:mm:ss" (8) or "HH:mm:ss.zzz" (12). Fractions of another length fail here and are
    // left to the caller's slower path; the check also keeps the fixed positions below inside the
    // text.
    if (s.size() != 8 && s.size() != 12)
        return QTime();
    if (s[2] != ':' || s[5] != ':' || (s.size() == 12 && s[8] != '.'))
        return QTime();
    int h = digits(s, 0, 2), m = digits(s, 3, 2), sec = digits(s, 6, 2),
        ms = s.size() == 12 ? digits(s, 9, 3) : 0;
    return h < 0 || m < 0 || sec < 0 || ms < 0 ? QTime() : QTime(h, m, sec, ms);
}

// Gives local time, or an invalid QDateTime when no form fits. Text that fails the quick reading,
// for instance because of surrounding blanks, is not rejected yet but falls through to the trimmed
// attempts below.
QDateTime parseDateTime(const QString& text) {
    QStringView view(text);
    // 19 characters are a date, a separator and a time without fraction; with milliseconds there
    // are 23.
    if (view.size() >= 19 && (view[10] == ' ' || view[10] == 'T')) {
        QDate d = fastDate(view.left(10));
        QTime t = fastTime(view.mid(11));
        if (d.isValid() && t.isValid())
            return QDateTime(d, t, Qt::LocalTime);
    } else if (view.size() == 10) {
        QDate d = fastDate(view);
        if (d.isValid())
            return QDateTime(d, QTime(0, 0), Qt::LocalTime);
    }
    QString s = text.trimmed();
    s.replace('T', ' ');
    for (const char* fmt :
         {"yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-dd"}) {
        QDateTime dt = QDateTime::fromString(s, QLatin1String(fmt));
        if (dt.isValid())
            return localDateTime(dt.date(), dt.time());
    }
    // Fractions of other lengths ("12:00:00.5").
    int dot = s.lastIndexOf('.');
    if (dot > 0) {
        QDateTime dt = QDateTime::fromString(s.left(dot), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (dt.isValid()) {
            // The fraction is read as a decimal number, not as a count of milliseconds: ".5"
            // becomes 0.5 and adds 500 ms, and ".123456" adds 123.
            double frac = ("0" + s.mid(dot)).toDouble();
            return localDateTime(dt.date(), dt.time().addMSecs(int(std::lround(frac * 1000))));
        }
    }
    return QDateTime();
}

// Same order as parseDateTime: the quick form, the Qt formats, then a fraction of any length. Text
// that holds a date as well matches none of them and gives an invalid time.
QTime parseTime(const QString& text) {
    QTime fast = fastTime(QStringView(text));
    if (fast.isValid())
        return fast;
    QString s = text.trimmed();
    for (const char* fmt : {"HH:mm:ss.zzz", "HH:mm:ss", "HH:mm"}) {
        QTime t = QTime::fromString(s, QLatin1String(fmt));
        if (t.isValid())
            return t;
    }
    int dot = s.lastIndexOf('.');
    if (dot > 0) {
        QTime t = QTime::fromString(s.left(dot), QStringLiteral("HH:mm:ss"));
        if (t.isValid())
            return t.addMSecs(int(std::lround(("0" + s.mid(dot)).toDouble() * 1000)));
    }
    return QTime();
}

QTime timeOfDay(double dayCount) {
    platform::TimeParts p = platform::DecodeTime(dayCount);
    return QTime(p.hour, p.minute, p.second, p.msec);
}

QDate dateOfDayCount(double dayCount) {
    platform::DateParts p = platform::DecodeDate(dayCount);
    return QDate(p.year, p.month, p.day);
}

// Only floating-point variants count as day counts. An int given for a date field is read as text
// instead, so 45000 fails while 45000.0 is taken as a day.
bool isDayCount(const QVariant& v) {
    int id = v.metaType().id();
    return id == QMetaType::Double || id == QMetaType::Float;
}

// A null is bound with a type, so the driver knows what kind of null it sends. Dates and times use
// QString because toDbValue binds their non-null values as text.
QMetaType nullType(TFieldType type) {
    switch (type) {
    case TFieldType::Blob:
    case TFieldType::ByteArray:
        return QMetaType(QMetaType::QByteArray);
    case TFieldType::Boolean:
        return QMetaType(QMetaType::Bool);
    case TFieldType::AutoInc:
    case TFieldType::Int8:
    case TFieldType::Int32:
        return QMetaType(QMetaType::Int);
    default:
        return QMetaType(QMetaType::QString);
    }
}

} // namespace

// Names cannot be bound like values, so every table, column and index name in the statements below
// goes through this check.
QString quoteName(const QString& name) {
    if (!isPlainIdentifier(name))
        return QString();
    return '"' + name + '"';
}

QString columnSql(TDbDialect dialect, const TTableDef& def, const TFieldDef& f) {
    QString sql = quoteName(f.name) + ' ' + baseType(dialect, f);
    // The counter column returns early, so its required flag and default are ignored; a primary
    // key needs neither. SQLite allows AUTOINCREMENT only on a column typed exactly INTEGER, which
    // baseType supplies. BY DEFAULT lets an insert supply its own number in the other engine.
    if (f.type == TFieldType::AutoInc) {
        if (dialect == TDbDialect::SQLite)
            return sql + " PRIMARY KEY AUTOINCREMENT";
        return sql + " GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY";
    }
    // Set on the column, so indexes and comparisons on it use the collation without naming it. The
    // collation must already exist when the statement runs.
    if (f.type == TFieldType::ShortString && def.isTextKeyField(f.name))
        sql += QStringLiteral(" COLLATE ") + quoteName(QString::fromLatin1(TextKeyCollation));
    if (f.required)
        sql += " NOT NULL";
    if (f.defaultKind == TDefaultKind::Now) {
        sql += " DEFAULT " + nowDefault(dialect, f.type);
    } else if (f.defaultKind == TDefaultKind::Const) {
        QString d = constDefault(dialect, f);
        if (!d.isEmpty())
            sql += " DEFAULT " + d;
    }
    return sql;
}

QString createTableSql(TDbDialect dialect, const TTableDef& def, const QString& tableName) {
    QStringList cols;
    for (const auto& f : def.fields)
        cols << columnSql(dialect, def, f);
    return QStringLiteral("CREATE TABLE ") + quoteName(tableName) + " (" + cols.join(", ") + ")";
}

QString physicalIndexName(const QString& tableName, const QString& indexName) {
    return tableName + '_' + indexName;
}

// One statement for each index, to be run once the table exists. The order of the index's fields
// is kept, since it decides the sort order and which leading fields a search can use. A unique
// index IDIdx on the field ID of Actions gives CREATE UNIQUE INDEX "Actions_IDIdx" ON "Actions"
// ("ID").
QStringList createIndexSql(TDbDialect, const TTableDef& def, const QString& tableName) {
    QStringList out;
    for (const auto& idx : def.indexes) {
        QStringList cols;
        for (const auto& f : idx.fields)
            cols << quoteName(f.name);
        out << QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                   .arg(idx.unique ? "UNIQUE " : "", quoteName(physicalIndexName(tableName, idx.name)),
                        quoteName(tableName), cols.join(", "));
    }
    return out;
}

QString castTypeSql(TDbDialect dialect, const TFieldDef& field) {
    // The bare type, without collation, NOT NULL or default, because a cast accepts only that.
    return baseType(dialect, field);
}

// A null variant has two meanings here: with ok true the value is null, with ok false it could not
// be converted. A caller that passes no ok cannot tell them apart.
QVariant normalizeValue(const TFieldDef& f, const QVariant& v, bool* ok) {
    if (ok)
        *ok = true;
    if (!v.isValid() || v.isNull())
        return QVariant();
    auto fail = [&]() {
        if (ok)
            *ok = false;
        return QVariant();
    };
    switch (f.type) {
    case TFieldType::AutoInc:
    case TFieldType::Int8:
    case TFieldType::Int32: {
        if (v.metaType().id() == QMetaType::Bool)
            return QVariant(v.toBool() ? 1 : 0);
        bool good = false;
        // Floating values are rounded to the nearest whole number, so 2.6 gives 3, but the text
        // "2.6" is not an integer and fails.
        qlonglong n = isDayCount(v) ? qlonglong(std::llround(v.toDouble(&good))) : v.toLongLong(&good);
        if (!good)
            return fail();
        return QVariant(int(n));
    }
    case TFieldType::Boolean:
        if (v.metaType().id() == QMetaType::QString) {
            QString s = v.toString().trimmed();
            // Any other text counts as false rather than as a failed conversion.
            return QVariant(s.compare("True", Qt::CaseInsensitive) == 0 ||
                            s.compare("Yes", Qt::CaseInsensitive) == 0 || s == "1");
        }
        return QVariant(v.toBool());
    case TFieldType::Date: {
        QDate d;
        if (v.metaType().id() == QMetaType::QDate)
            d = v.toDate();
        else if (v.metaType().id() == QMetaType::QDateTime)
            d = v.toDateTime().toLocalTime().date();
        else if (isDayCount(v))
            d = dateOfDayCount(v.toDouble());
        else
            d = parseDateTime(v.toString()).date();
        return d.isValid() ? QVariant(d) : fail();
    }
    case TFieldType::Time: {
        QTime t;
        if (v.metaType().id() == QMetaType::QTime)
            t = v.toTime();
        else if (v.metaType().id() == QMetaType::QDateTime)
            t = v.toDateTime().toLocalTime().time();
        else if (isDayCount(v))
            t = timeOfDay(v.toDouble());
        else
            t = parseTime(v.toString());
        return t.isValid() ? QVariant(t) : fail();
    }
    case TFieldType::DateTime: {
        QDateTime dt;
        if (v.metaType().id() == QMetaType::QDateTime) {
            QDateTime l = v.toDateTime().toLocalTime();
            dt = localDateTime(l.date(), l.time());
        } else if (v.metaType().id() == QMetaType::QDate) {
            // A date alone becomes midnight of that day.
            dt = localDateTime(v.toDate(), QTime(0, 0));
        } else if (isDayCount(v)) {
            double d = v.toDouble();
            dt = localDateTime(dateOfDayCount(d), timeOfDay(d));
        } else {
            dt = parseDateTime(v.toString());
        }
        return dt.isValid() ? QVariant(dt) : fail();
    }
    // Text given for a blob is stored as station-encoded bytes; BlobMemo below does the reverse
    // and decodes bytes into text.
    case TFieldType::Blob:
        if (v.metaType().id() == QMetaType::QString)
            return QVariant(platform::toStationText(v.toString()));
        return QVariant(v.toByteArray());
    case TFieldType::ByteArray: {
        QByteArray b = v.toByteArray();
        // With a size of 16, ten bytes gain six zero bytes and twenty lose the last four, so
        // stored values and search keys have one length and compare equal. A size of 0 leaves the
        // bytes as they are.
        if (f.size > 0) {
            b = b.left(f.size);
            if (b.size() < f.size)
                b.append(QByteArray(f.size - b.size(), '\0'));
        }
        return QVariant(b);
    }
    case TFieldType::BlobMemo: {
        QString s = v.metaType().id() == QMetaType::QByteArray ? platform::fromStationText(v.toByteArray())
                                                               : v.toString();
        // Empty text becomes null with ok still true, so empty and null are one state for text
        // fields; ShortString does the same after its cut.
        return s.isEmpty() ? QVariant() : QVariant(s);
    }
    case TFieldType::ShortString: {
        QString s = v.toString();
        if (f.size > 0)
            s = s.left(f.size);
        return s.isEmpty() ? QVariant() : QVariant(s);
    }
    }
    return fail();
}

// Expects a value already in the field's type, as normalizeValue returns it. Dates and times are
// bound as text for both engines, with milliseconds kept: 2024-03-07 18:05:09.040.
QVariant toDbValue(TDbDialect dialect, const TFieldDef& f, const QVariant& value) {
    if (!value.isValid() || value.isNull())
        return QVariant(nullType(f.type));
    switch (f.type) {
    case TFieldType::Boolean:
        if (dialect == TDbDialect::SQLite)
            return QVariant(value.toBool() ? 1 : 0);
        return QVariant(value.toBool());
    case TFieldType::Date:
        return QVariant(value.toDate().toString(QLatin1String(DateFormat)));
    case TFieldType::Time:
        return QVariant(value.toTime().toString(QLatin1String(TimeFormat)));
    case TFieldType::DateTime:
        return QVariant(value.toDateTime().toString(QLatin1String(DateTimeFormat)));
    default:
        return value;
    }
}

// Stored text that does not parse as a date or time reads as null and no error is reported, unlike
// in normalizeValue.
QVariant fromDbValue(const TFieldDef& f, const QVariant& v) {
    if (!v.isValid() || v.isNull())
        return QVariant();
    switch (f.type) {
    case TFieldType::AutoInc:
    case TFieldType::Int8:
    case TFieldType::Int32:
        return QVariant(v.toInt());
    case TFieldType::Boolean:
        // Covers engines or drivers that hand booleans over as text, such as "t"; SQLite's 0 and 1
        // take the numeric path below.
        if (v.metaType().id() == QMetaType::QString) {
            QString s = v.toString();
            return QVariant(s == "1" || s == "t" || s.compare("true", Qt::CaseInsensitive) == 0);
        }
        return QVariant(v.toBool());
    case TFieldType::Date: {
        // A driver may deliver native date types or text, so these three cases accept both.
        if (v.metaType().id() == QMetaType::QDate)
            return v;
        QDate d = parseDateTime(v.toString()).date();
        return d.isValid() ? QVariant(d) : QVariant();
    }
    case TFieldType::Time: {
        if (v.metaType().id() == QMetaType::QTime)
            return v;
        QTime t = parseTime(v.toString());
        return t.isValid() ? QVariant(t) : QVariant();
    }
    case TFieldType::DateTime: {
        if (v.metaType().id() == QMetaType::QDateTime) {
            QDateTime dt = v.toDateTime();
            // The clock reading is kept and only labelled local, with no zone conversion, because
            // the column stores no zone: 12:00 stays 12:00 whatever zone the driver attached.
            return QVariant(localDateTime(dt.date(), dt.time()));
        }
        QDateTime dt = parseDateTime(v.toString());
        return dt.isValid() ? QVariant(dt) : QVariant();
    }
    case TFieldType::Blob:
    case TFieldType::ByteArray:
        return QVariant(v.toByteArray());
    case TFieldType::BlobMemo:
    case TFieldType::ShortString:
        // Empty text stays an empty string here, although normalizeValue would turn it into null.
        return QVariant(v.toString());
    }
    return QVariant();
}

} // namespace database
