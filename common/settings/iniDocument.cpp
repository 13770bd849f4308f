/*
 * Holds an ini text as a list of classified lines, so that lines no edit touches, comments and
 * unknown ones included, keep their text and place. Reading splits and classifies the bytes,
 * lookups scan for the first matching section and then the first matching key in it, and writing
 * joins the raw lines in the encoding noted at reading. Names are compared without case. Line
 * indexes hold only until the next insertion or removal.
 */
#include "common/settings/iniDocument.h"

#include "platform/textcodec.h"

namespace settings::detail {

namespace {

const QByteArray utf8Bom("\xEF\xBB\xBF");

bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool hasLineBreak(const QString& s) {
    return s.contains('\r') || s.contains('\n');
}

// A closing bracket inside the name would end the header early when it is read again: [a]b] names
// the section a.
bool validSection(const QString& s) {
    return !s.isEmpty() && !hasLineBreak(s) && !s.contains(']');
}

// An equals sign would move the split between key and value, and a leading semicolon or bracket
// would turn the line into a comment or a header.
bool validKey(const QString& k) {
    return !k.isEmpty() && !hasLineBreak(k) && !k.contains('=') && !k.startsWith(';') && !k.startsWith('[');
}

bool containsName(const QStringList& list, const QString& name) {
    for (const QString& s : list)
        if (sameName(s, name))
            return true;
    return false;
}

} // namespace

// The first equals sign splits the line, so Name = a=b ; x has the value a=b ; x, with no comment
// cut off. The raw text keeps its blanks while name and value are trimmed. A header with an empty
// name still ends the section above it, though no lookup finds it.
IniDocument::Line IniDocument::classify(const QString& raw) {
    Line line;
    line.raw = raw;
    const QString t = raw.trimmed();
    if (t.isEmpty()) {
        line.kind = Kind::Blank;
    } else if (t.startsWith(';')) {
        line.kind = Kind::Comment;
    } else if (t.startsWith('[')) {
        // A header without its closing bracket starts no section; the line is kept and ignored.
        const qsizetype close = t.indexOf(']');
        if (close > 0) {
            line.kind = Kind::Section;
            line.name = t.mid(1, close - 1).trimmed();
        } else {
            line.kind = Kind::Other;
        }
    } else {
        const qsizetype eq = t.indexOf('=');
        if (eq >= 0) {
            line.kind = Kind::Key;
            line.name = t.left(eq).trimmed();
            line.value = t.mid(eq + 1).trimmed();
        } else {
            line.kind = Kind::Other;
        }
    }
    return line;
}

IniDocument IniDocument::fromBytes(const QByteArray& bytes) {
    IniDocument doc;
    QString text;
    // The mark at the start alone selects UTF-8, and toBytes() writes it back.
    if (bytes.startsWith(utf8Bom)) {
        doc.utf8_ = true;
        text = QString::fromUtf8(bytes.mid(utf8Bom.size()));
    } else {
        text = platform::fromStationText(bytes);
    }
    QStringList parts = text.split('\n');
    // A text ending in a line break splits into one empty part too many; kept, it would add a
    // blank line at every load and save.
    if (!parts.isEmpty() && parts.last().isEmpty())
        parts.removeLast();
    doc.lines_.reserve(size_t(parts.size()));
    for (QString& p : parts) {
        if (p.endsWith('\r'))
            p.chop(1);
        doc.lines_.push_back(classify(p));
    }
    return doc;
}

// Each line ends in CR LF, the last one too, whatever line ends were read.
QByteArray IniDocument::toBytes() const {
    QString text;
    for (const Line& l : lines_) {
        text += l.raw;
        text += QLatin1String("\r\n");
    }
    if (utf8_)
        return utf8Bom + text.toUtf8();
    return platform::toStationText(text);
}

int IniDocument::findSection(const QString& section) const {
    const QString name = section.trimmed();
    if (name.isEmpty())
        return -1;
    for (size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].kind == Kind::Section && sameName(lines_[i].name, name))
            return int(i);
    return -1;
}

// Returns the index after the section's last line, either the next header or the line count. Blank
// lines and comments above the next header therefore belong to this section and go with it in
// removeSection().
int IniDocument::sectionEnd(int header) const {
    size_t i = size_t(header) + 1;
    while (i < lines_.size() && lines_[i].kind != Kind::Section)
        ++i;
    return int(i);
}

int IniDocument::findKey(int header, const QString& key) const {
    const QString name = key.trimmed();
    if (name.isEmpty())
        return -1;
    const int end = sectionEnd(header);
    for (int i = header + 1; i < end; ++i)
        if (lines_[size_t(i)].kind == Kind::Key && sameName(lines_[size_t(i)].name, name))
            return i;
    return -1;
}

// A key with nothing after the equals sign gives an empty text; only a missing section or key
// gives no value.
std::optional<QString> IniDocument::value(const QString& section, const QString& key) const {
    const int header = findSection(section);
    if (header < 0)
        return std::nullopt;
    const int k = findKey(header, key);
    if (k < 0)
        return std::nullopt;
    return lines_[size_t(k)].value;
}

// False means that a name was refused and nothing changed. The value passes through classify(), so
// blanks around it are not read back.
bool IniDocument::setValue(const QString& section, const QString& key, const QString& value) {
    const QString sec = section.trimmed();
    const QString name = key.trimmed();
    if (!validSection(sec) || !validKey(name))
        return false;
    QString v = value;
    // The pair is replaced first so that it becomes one blank, not two. A break left in the value
    // would split it into separate lines at the next reading.
    v.replace(QLatin1String("\r\n"), QLatin1String(" "));
    v.replace('\r', ' ');
    v.replace('\n', ' ');

    const int header = findSection(sec);
    if (header < 0) {
        if (!lines_.empty() && lines_.back().kind != Kind::Blank)
            lines_.push_back(classify(QString()));
        lines_.push_back(classify('[' + sec + ']'));
        lines_.push_back(classify(name + '=' + v));
        return true;
    }
    const int k = findKey(header, name);
    if (k >= 0) {
        // Keep the key as it was spelled, and a blank after "=" where there was one.
        Line& line = lines_[size_t(k)];
        // With the new value 7, Size = 5 becomes Size = 7 and Size=5 becomes Size=7.
        const qsizetype eq = line.raw.indexOf('=');
        const bool spaced = eq + 1 < line.raw.size() && line.raw[eq + 1].isSpace();
        line = classify(line.raw.left(eq + 1) + (spaced ? QStringLiteral(" ") : QString()) + v);
        return true;
    }
    int at = header;
    const int end = sectionEnd(header);
    for (int i = header + 1; i < end; ++i)
        if (lines_[size_t(i)].kind == Kind::Key)
            at = i;
    lines_.insert(lines_.begin() + at + 1, classify(name + '=' + v));
    return true;
}

bool IniDocument::removeKey(const QString& section, const QString& key) {
    const int header = findSection(section);
    if (header < 0)
        return false;
    const int k = findKey(header, key);
    if (k < 0)
        return false;
    lines_.erase(lines_.begin() + k);
    return true;
}

bool IniDocument::removeSection(const QString& section) {
    bool removed = false;
    // Every section of that name goes, not just the first that lookups use. The search starts
    // again each time because erasing shifts the indexes.
    for (int header = findSection(section); header >= 0; header = findSection(section)) {
        lines_.erase(lines_.begin() + header, lines_.begin() + sectionEnd(header));
        removed = true;
    }
    // Removing the last section would leave behind the blank line that setValue() places above a
    // new header.
    if (removed)
        while (!lines_.empty() && lines_.back().kind == Kind::Blank)
            lines_.pop_back();
    return removed;
}

QStringList IniDocument::sections() const {
    QStringList out;
    for (const Line& l : lines_)
        if (l.kind == Kind::Section && !l.name.isEmpty() && !containsName(out, l.name))
            out.append(l.name);
    return out;
}

// Keys come from the first section of that name, each once in its first spelling.
QStringList IniDocument::keys(const QString& section) const {
    QStringList out;
    const int header = findSection(section);
    if (header < 0)
        return out;
    const int end = sectionEnd(header);
    for (int i = header + 1; i < end; ++i) {
        const Line& l = lines_[size_t(i)];
        if (l.kind == Kind::Key && !l.name.isEmpty() && !containsName(out, l.name))
            out.append(l.name);
    }
    return out;
}

// Each value is looked up by name, so a=1 followed by A=2 yields only a=1.
QStringList IniDocument::sectionValues(const QString& section) const {
    QStringList out;
    for (const QString& k : keys(section))
        out.append(k + '=' + value(section, k).value_or(QString()));
    return out;
}

} // namespace settings::detail
