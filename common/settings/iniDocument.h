#pragma once
// The text of one settings file held as its lines, with the lookups and edits of the Windows
// profile calls. Every line the edits do not touch (comments, blank lines, lines that are not
// understood) is kept as it was, in its place.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace settings::detail {

class IniDocument {
public:
    // Windows-1252 text, lines ending CRLF or LF; a file that begins with a UTF-8 byte-order mark
    // is read as UTF-8 and written back the same way.
    static IniDocument fromBytes(const QByteArray& bytes);
    // Lines joined and ended by CRLF.
    QByteArray toBytes() const;

    // The trimmed value of the first key of that name in the first section of that name.
    std::optional<QString> value(const QString& section, const QString& key) const;
    // Changes the first matching key, or adds it to the section (after its last key), or adds
    // the section at the end. False when the section or key cannot be stored (empty, or holding
    // a line break, "]" in a section, "=" in a key); line breaks in a value become blanks.
    bool setValue(const QString& section, const QString& key, const QString& value);
    // True when a line was removed.
    bool removeKey(const QString& section, const QString& key);
    // Removes every section of that name with all of its lines; true when one was removed.
    bool removeSection(const QString& section);

    QStringList sections() const;
    QStringList keys(const QString& section) const;
    QStringList sectionValues(const QString& section) const;

private:
    enum class Kind { Blank, Comment, Section, Key, Other };
    struct Line {
        QString raw;
        Kind kind = Kind::Blank;
        QString name;  // section name or key
        QString value; // value of a key
    };
    static Line classify(const QString& raw);
    int findSection(const QString& section) const;
    int sectionEnd(int header) const;
    int findKey(int header, const QString& key) const;

    std::vector<Line> lines_;
    bool utf8_ = false;
};

} // namespace settings::detail
