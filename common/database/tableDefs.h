#pragma once
// Table definitions as the schema builds them: fields with the embedded engine's types, sizes,
// defaults and descriptions, and indexes whose text keys compare without regard to case. A
// definition has a canonical text; two definitions are equal when their texts are.

#include <QList>
#include <QString>
#include <QStringList>

namespace database {

enum class TFieldType {
    AutoInc, // 32-bit counter set by the engine; never reused
    Int8,    // signed 8-bit
    Int32,
    Boolean,
    Date,
    Time,        // time of day, milliseconds kept
    DateTime,    // local date and time, milliseconds kept
    Blob,        // binary
    BlobMemo,    // text of any length
    ByteArray,   // binary of the field's fixed size
    ShortString, // text of at most the field's size
};

QString fieldTypeName(TFieldType type);

enum class TDefaultKind {
    None,  // no default
    Const, // the constant given as text
    Now,   // the current local date, time or both, by the field's type
    Empty, // explicitly empty
};

struct TFieldDef {
    QString name;
    TFieldType type = TFieldType::Int32;
    int size = 0; // characters of a ShortString, bytes of a ByteArray; a display size otherwise
    TDefaultKind defaultKind = TDefaultKind::None;
    QString defaultValue; // for Const
    bool required = false;
    QString description;

    bool isBlob() const { return type == TFieldType::Blob || type == TFieldType::BlobMemo; }
    bool isText() const { return type == TFieldType::ShortString || type == TFieldType::BlobMemo; }
};

struct TIndexField {
    QString name;
    bool textKey = false; // compared ignoring case
};

struct TIndexDef {
    QString name;
    QString description;
    bool unique = false;
    QList<TIndexField> fields;
};

struct TTableDef {
    QString name;
    QString description;
    QList<TFieldDef> fields;
    QList<TIndexDef> indexes;

    int fieldIndex(const QString& fieldName) const; // -1 when missing; exact name
    const TFieldDef* field(const QString& fieldName) const;
    const TIndexDef* index(const QString& indexName) const;
    QStringList fieldNames() const;
    // The AutoInc field that identifies a row (every registered table has one); empty when none.
    QString rowIdField() const;
    // Whether the field is a text key of any index: its values compare without regard to case
    // everywhere (keys, searches and order).
    bool isTextKeyField(const QString& fieldName) const;

    // The canonical text of the whole definition (names, types, sizes, defaults, required flags,
    // descriptions, indexes).
    QString definitionText() const;

    // Builder steps.
    TTableDef& addField(const QString& name, TFieldType type, int size = 0,
                        TDefaultKind defaultKind = TDefaultKind::None, const QString& defaultValue = {},
                        const QString& description = {}, bool required = false);
    TTableDef& addIndex(const QString& name, const QString& description, bool unique,
                        const QList<TIndexField>& fields);
    // Removes a field (and every index that uses it); false when missing. For building older
    // forms of a table.
    bool removeField(const QString& name);
};

// A schema name usable as an SQL identifier: a letter or "_" followed by letters, digits or "_".
bool isPlainIdentifier(const QString& name);

} // namespace database
