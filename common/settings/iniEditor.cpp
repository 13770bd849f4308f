/*
 * Converts typed settings to and from text and hands the text to a TpvIniFile built anew for each
 * access, so no file content is kept between calls. The file name and folder are set beforehand,
 * and AppendFilePath joins them at each access. WriteStr and ReadStr are the two gates to the
 * file: the typed methods and both erase methods go through them and so share their checks for
 * empty names.
 */
#include "common/settings/iniEditor.h"

#include "common/settings/pvIniFile.h"
#include "platform/files.h"

#include <cmath>
#include <limits>

namespace settings {

namespace {

constexpr int maxValueLength = 255;

QString boolText(bool value) {
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

} // namespace

void TIniEditor::SetFileName(const QString& name) {
    if (name != fileName_)
        fileName_ = name;
}

void TIniEditor::SetFileLocation(TFileLocation location) {
    location_ = location;
    switch (location) {
    case TFileLocation::ApplicationPath:
        folder_ = platform::programFolder();
        break;
    case TFileLocation::WindowsPath:
        // There is no Windows folder here; the program's folder stands in for it.
        folder_ = platform::programFolder();
        break;
    case TFileLocation::PathInFileName:
        folder_.clear();
        break;
    }
}

QString TIniEditor::AppendFilePath() const {
    const QString& name = fileName_;
    QString result;
    // A drive letter or a name from the root of the file system keeps its own folder.
    if (folder_.isEmpty() || (name.size() >= 2 && name[1] == ':') || name.startsWith('/'))
        result = name;
    else
        result = folder_ + (name.startsWith('\\') ? name.mid(1) : name);
    result = platform::fromStoredPath(result);
    // Only the file's own name decides whether it has an extension, not the dots of its folders.
    if (!result.mid(result.lastIndexOf('/') + 1).contains('.'))
        result += QLatin1String(".INI");
    return result;
}

void TIniEditor::WriteStr(const QString& section, const QString& key, const QString& value) {
    if (section.isEmpty() || fileName_.isEmpty())
        return;
    TpvIniFile ini(AppendFilePath());
    // A value without a key is dropped, since there is no entry to hold it.
    if (!value.isEmpty()) {
        if (!key.isEmpty())
            ini.WriteString(section, key, value);
    } else if (!key.isEmpty()) {
        ini.DeleteKey(section, key);
    } else {
        ini.EraseSection(section);
    }
}

QString TIniEditor::ReadStr(const QString& section, const QString& key, const QString& def) const {
    if (section.isEmpty() || key.isEmpty() || fileName_.isEmpty())
        return def;
    // The cut comes after the default is chosen, so a long default is shortened too; WriteStr
    // applies no such limit.
    return TpvIniFile(AppendFilePath()).ReadString(section, key, def).left(maxValueLength);
}

void TIniEditor::WriteBool(const QString& section, const QString& key, bool value) {
    WriteStr(section, key, boolText(value));
}

bool TIniEditor::ReadBool(const QString& section, const QString& key, bool def) const {
    // The default goes out as text and comes back, so it counts only for a missing key: an entry
    // such as "off" reads as false even when def is true.
    return iniTextToBool(ReadStr(section, key, boolText(def)));
}

void TIniEditor::WriteInt(const QString& section, const QString& key, int value) {
    WriteStr(section, key, QString::number(value));
}

int TIniEditor::ReadInt(const QString& section, const QString& key, int def) const {
    // Truncation goes toward zero: "3,9" gives 3 and "-3.9" gives -3. The range is checked before
    // the conversion because converting a double that int cannot hold is undefined.
    const double v = std::trunc(ReadReal(section, key, def));
    if (!(v >= double(std::numeric_limits<int>::min()) && v <= double(std::numeric_limits<int>::max())))
        return def;
    return int(v);
}

void TIniEditor::WriteReal(const QString& section, const QString& key, double value) {
    WriteStr(section, key, iniRealToText(value));
}

double TIniEditor::ReadReal(const QString& section, const QString& key, double def) const {
    // A missing key reads as its default directly (no round trip through its text).
    const QString text = ReadStr(section, key, QString());
    double v = 0;
    return iniTextToReal(text, v) ? v : def;
}

void TIniEditor::WriteChar(const QString& section, const QString& key, QChar value) {
    // A null character becomes an empty value, which WriteStr turns into deleting the key.
    WriteStr(section, key, value.isNull() ? QString() : QString(value));
}

QChar TIniEditor::ReadChar(const QString& section, const QString& key, QChar def) const {
    const QString text = ReadStr(section, key, QString());
    return text.isEmpty() ? def : text[0];
}

void TIniEditor::EraseSection(const QString& section) {
    WriteStr(section, QString(), QString());
}

void TIniEditor::EraseEntry(const QString& section, const QString& key) {
    WriteStr(section, key, QString());
}

} // namespace settings
