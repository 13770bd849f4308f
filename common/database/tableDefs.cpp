/*
 * Implements the building, searching and comparing of table definitions. Builder calls append
 * fields and indexes in order, lookups scan these lists from the front, and definitionText writes
 * the whole as one text for comparison. Field names are matched exactly, index names without
 * regard to case. Pointers returned by the lookups point into the lists, so they must not be kept
 * across a later change of the definition.
 */
#include "common/database/tableDefs.h"

namespace database {

QString fieldTypeName(TFieldType type) {
    switch (type) {
    case TFieldType::AutoInc:
        return QStringLiteral("AutoInc");
    case TFieldType::Int8:
        return QStringLiteral("Int8");
    case TFieldType::Int32:
        return QStringLiteral("Int32");
    case TFieldType::Boolean:
        return QStringLiteral("Boolean");
    case TFieldType::Date:
        return QStringLiteral("Date");
    case TFieldType::Time:
        return QStringLiteral("Time");
    case TFieldType::DateTime:
        return QStringLiteral("DateTime");
    case TFieldType::Blob:
        return QStringLiteral("Blob");
    case TFieldType::BlobMemo:
        return QStringLiteral("BlobMemo");
    case TFieldType::ByteArray:
        return QStringLiteral("ByteArray");
    case TFieldType::ShortString:
        return QStringLiteral("ShortString");
    }
    // Reached only for a value outside the enumeration.
    return QString();
}

namespace {

// These words go into the canonical text, so changing one changes the text of every definition
// that uses it.
QString defaultKindName(TDefaultKind kind) {
    switch (kind) {
    case TDefaultKind::None:
        return QStringLiteral("none");
    case TDefaultKind::Const:
        return QStringLiteral("const");
    case TDefaultKind::Now:
        return QStringLiteral("now");
    case TDefaultKind::Empty:
        return QStringLiteral("empty");
    }
    return QString();
}

// Texts inside the canonical form are written with their length, so that no character of a
// description can make two different definitions read alike.
QString counted(const QString& text) {
    // "a b" and "c" give "3:a b 1:c", while "a" and "b c" give "1:a 3:b c"; without the lengths
    // both would read "a b c".
    return QString::number(text.size()) + ':' + text;
}

} // namespace

int TTableDef::fieldIndex(const QString& fieldName) const {
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].name == fieldName)
            return i;
    return -1;
}

const TFieldDef* TTableDef::field(const QString& fieldName) const {
    int i = fieldIndex(fieldName);
    return i < 0 ? nullptr : &fields[i];
}

const TIndexDef* TTableDef::index(const QString& indexName) const {
    for (const auto& idx : indexes)
        if (idx.name.compare(indexName, Qt::CaseInsensitive) == 0)
            return &idx;
    return nullptr;
}

QStringList TTableDef::fieldNames() const {
    QStringList names;
    for (const auto& f : fields)
        names << f.name;
    return names;
}

// Takes the first AutoInc field, in the order of addition.
QString TTableDef::rowIdField() const {
    for (const auto& f : fields)
        if (f.type == TFieldType::AutoInc)
            return f.name;
    return QString();
}

bool TTableDef::isTextKeyField(const QString& fieldName) const {
    for (const auto& idx : indexes)
        for (const auto& f : idx.fields)
            if (f.textKey && f.name == fieldName)
                return true;
    return false;
}

// The order of fields and indexes counts: the same fields added in another order give a different
// text.
QString TTableDef::definitionText() const {
    QString text = QStringLiteral("table ") + counted(name) + ' ' + counted(description) + '\n';
    for (const auto& f : fields) {
        // The ActionID field of Actions gives "field 8:ActionID AutoInc 10 none 0: optional 0:",
        // where "0:" stands for an empty text.
        text += QStringLiteral("field ") + counted(f.name) + ' ' + fieldTypeName(f.type) + ' ' +
                QString::number(f.size) + ' ' + defaultKindName(f.defaultKind) + ' ' +
                counted(f.defaultValue) + ' ' + (f.required ? "required" : "optional") + ' ' +
                counted(f.description) + '\n';
    }
    for (const auto& idx : indexes) {
        text += QStringLiteral("index ") + counted(idx.name) + ' ' + counted(idx.description) + ' ' +
                (idx.unique ? "unique" : "duplicates");
        for (const auto& f : idx.fields)
            text += ' ' + counted(f.name) + (f.textKey ? "/ci" : "/cs");
        text += '\n';
    }
    return text;
}

// Appends without looking for an existing field of that name; with duplicates the lookups find the
// first. Returning the table lets calls be chained.
TTableDef& TTableDef::addField(const QString& fieldName, TFieldType type, int size, TDefaultKind defaultKind,
                               const QString& defaultValue, const QString& fieldDescription, bool required) {
    TFieldDef f;
    f.name = fieldName;
    f.type = type;
    f.size = size;
    f.defaultKind = defaultKind;
    f.defaultValue = defaultValue;
    f.description = fieldDescription;
    f.required = required;
    fields << f;
    return *this;
}

TTableDef& TTableDef::addIndex(const QString& indexName, const QString& indexDescription, bool unique,
                               const QList<TIndexField>& indexFields) {
    indexes << TIndexDef{indexName, indexDescription, unique, indexFields};
    return *this;
}

bool TTableDef::removeField(const QString& fieldName) {
    int i = fieldIndex(fieldName);
    if (i < 0)
        return false;
    fields.removeAt(i);
    // Runs from the end so that a removal does not shift indexes still to be visited. The whole
    // index goes, not just the one key: removing StationID from Music drops CartIdx and
    // StationIdx.
    for (int k = indexes.size() - 1; k >= 0; --k)
        for (const auto& f : indexes[k].fields)
            if (f.name == fieldName) {
                indexes.removeAt(k);
                // The field list being walked went with the index, so the loop must end here.
                break;
            }
    return true;
}

// Accepts 1 to 60 characters, ASCII only; accented letters are refused. "_9" passes, "9a" does
// not, since a digit may not come first.
bool isPlainIdentifier(const QString& name) {
    if (name.isEmpty() || name.size() > 60)
        return false;
    for (int i = 0; i < name.size(); ++i) {
        QChar c = name[i];
        bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        bool digit = c >= '0' && c <= '9';
        if (!(letter || (i > 0 && digit)))
            return false;
    }
    return true;
}

} // namespace database
