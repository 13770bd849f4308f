#pragma once
// TIniEditor: the typed reader and writer of settings values that windows and units use.

#include <QString>

namespace settings {

enum class TFileLocation { ApplicationPath = 0, WindowsPath = 1, PathInFileName = 2 };

class TIniEditor {
public:
    TIniEditor() = default;
    explicit TIniEditor(const QString& fileName, TFileLocation location = TFileLocation::ApplicationPath) {
        SetFileName(fileName);
        SetFileLocation(location);
    }

    const QString& FileName() const { return fileName_; }
    void SetFileName(const QString& name);
    TFileLocation FileLocation() const { return location_; }
    void SetFileLocation(TFileLocation location);
    // The full file name: folder + FileName, ".INI" appended when the name holds no ".".
    QString AppendFilePath() const;

    void WriteBool(const QString& section, const QString& key, bool value);
    void WriteChar(const QString& section, const QString& key, QChar value);
    void WriteInt(const QString& section, const QString& key, int value);
    void WriteReal(const QString& section, const QString& key, double value);
    // An empty value deletes the key; an empty key and value delete the section.
    void WriteStr(const QString& section, const QString& key, const QString& value);
    bool ReadBool(const QString& section, const QString& key, bool def) const;
    QChar ReadChar(const QString& section, const QString& key, QChar def) const;
    int ReadInt(const QString& section, const QString& key, int def) const;
    double ReadReal(const QString& section, const QString& key, double def) const;
    // At most 255 characters.
    QString ReadStr(const QString& section, const QString& key, const QString& def) const;
    void EraseSection(const QString& section);
    void EraseEntry(const QString& section, const QString& key);

private:
    QString fileName_;
    TFileLocation location_ = TFileLocation::ApplicationPath;
    QString folder_;
};

} // namespace settings
