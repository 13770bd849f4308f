#pragma once
// Settings files of the classic sectioned form, with the semantics of the Windows profile calls:
// sections and keys match without regard to case, the first match wins, ";" starts a comment
// line, values are trimmed, there is no escaping. Hand-written comments and the order of lines
// survive every write.
//
// TpvIniFile works on the file directly: every read reads the file, every write changes one key
// under an advisory lock (read, change, write a temporary file, rename), so two programs sharing
// one file never lose each other's keys. TpvMemIniFile holds the file in memory and writes it
// whole, through a temporary file, on UpdateFile().

#include <QString>
#include <QStringList>

#include <memory>

namespace settings {

// Booleans: "True"/"False" written; true read for "TRUE" or "YES" in any case, or "1".
bool iniTextToBool(const QString& text);
// Numbers: "." written; "." and "," read as the decimal separator; false when the text is not a
// finite number.
bool iniTextToReal(const QString& text, double& value);
QString iniRealToText(double value);
// Integers: decimal, or hexadecimal after "$" or "0x"; false when not a number or out of range.
bool iniTextToInt(const QString& text, int& value);

class TCustomIniFile {
public:
    explicit TCustomIniFile(QString fileName) : fileName_(std::move(fileName)) {}
    virtual ~TCustomIniFile() = default;

    const QString& FileName() const { return fileName_; }

    virtual QString ReadString(const QString& section, const QString& key, const QString& def) const = 0;
    virtual bool WriteString(const QString& section, const QString& key, const QString& value) = 0;
    virtual QStringList ReadSection(const QString& section) const = 0; // the keys
    virtual QStringList ReadSections() const = 0;
    virtual QStringList ReadSectionValues(const QString& section) const = 0; // "key=value" lines
    virtual bool EraseSection(const QString& section) = 0;
    virtual bool DeleteKey(const QString& section, const QString& key) = 0;

    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& key) const;
    int ReadInteger(const QString& section, const QString& key, int def) const;
    bool WriteInteger(const QString& section, const QString& key, int value);
    bool ReadBool(const QString& section, const QString& key, bool def) const;
    bool WriteBool(const QString& section, const QString& key, bool value);
    // "." written; "." and "," accepted.
    double ReadFloat(const QString& section, const QString& key, double def) const;
    bool WriteFloat(const QString& section, const QString& key, double value);

protected:
    QString fileName_;
};

class TpvIniFile : public TCustomIniFile {
public:
    explicit TpvIniFile(QString fileName);
    QString ReadString(const QString& section, const QString& key, const QString& def) const override;
    bool WriteString(const QString& section, const QString& key, const QString& value) override;
    QStringList ReadSection(const QString& section) const override;
    QStringList ReadSections() const override;
    QStringList ReadSectionValues(const QString& section) const override;
    bool EraseSection(const QString& section) override;
    bool DeleteKey(const QString& section, const QString& key) override;
};

class TpvMemIniFile : public TCustomIniFile {
public:
    explicit TpvMemIniFile(QString fileName); // reads the file (a missing file is empty)
    ~TpvMemIniFile() override;
    QString ReadString(const QString& section, const QString& key, const QString& def) const override;
    bool WriteString(const QString& section, const QString& key, const QString& value) override;
    QStringList ReadSection(const QString& section) const override;
    QStringList ReadSections() const override;
    QStringList ReadSectionValues(const QString& section) const override;
    bool EraseSection(const QString& section) override;
    bool DeleteKey(const QString& section, const QString& key) override;
    // Writes the whole content through a temporary file and a rename; false on failure.
    bool UpdateFile();
    // Reads the file again, dropping changes not yet written.
    void Reload();

private:
    struct Content;
    std::unique_ptr<Content> content_;
};

} // namespace settings
