/*
 * Reads the engine's settings from its ini file into an IniValues record. Each value passes
 * through a Reader, which falls back to a default when the text is missing or cannot be converted,
 * so loading always yields a complete record. Conversion failures are collected in a list supplied
 * by the caller, and fIniValueErrorText later turns an entry into a log line.
 */
#include "durnell/shell/IniValues.h"

#include "common/settings/pvIniFile.h"
#include "durnell/shell/textHelpers.h"
#include "platform/files.h"

namespace durnell {

namespace {

// Typed access to one ini file. The error list belongs to the caller, may be null, and must
// outlive the reader.
class Reader {
public:
    Reader(const QString& path, QList<TIniValueError>* errors) : ini_(path), errors_(errors) {}

    QString str(const char* section, const char* key, const QString& def) {
        return ini_.ReadString(QLatin1String(section), QLatin1String(key), def);
    }

    int integer(const char* section, const char* key, int def) {
        // The empty default makes a missing key look the same as an empty one. Both give def
        // without a report; only text that is present and not a number is reported.
        const QString text = str(section, key, QString());
        if (text.isEmpty())
            return def;
        int v = 0;
        if (fStrToInt(text, v))
            return v;
        report(section, key, text, QString::number(def));
        return def;
    }

    bool boolean(const char* section, const char* key, bool def) {
        const QString text = str(section, key, QString());
        if (text.isEmpty())
            return def;
        if (text.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0)
            return true;
        if (text.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0)
            return false;
        // Text other than TRUE or FALSE is tried as a number, where 0 is false and any other value
        // is true, so 2 counts as true.
        int v = 0;
        if (fStrToInt(text, v))
            return v != 0;
        // The default is reported as a word, in the form the setting itself may take.
        report(section, key, text, def ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
        return def;
    }

    QString path(const char* section, const char* key, const QString& def) {
        // The default is converted in the same way as a stored value, so both come out in the same
        // form.
        return platform::fromStoredPath(str(section, key, def));
    }

private:
    void report(const char* section, const char* key, const QString& value, const QString& def) {
        // Without a list the failure goes unrecorded, but the caller of the read still gets the
        // default.
        if (errors_)
            errors_->append(TIniValueError{QLatin1String(section), QLatin1String(key), value, def});
    }

    settings::TpvMemIniFile ini_;
    QList<TIniValueError>* errors_;
};

} // namespace

QString fConfigFilePath(const QString& fileName) {
    return platform::findFileNoCase(platform::programFolder(), fileName);
}

// Failures are appended to the list without clearing it, so a list used for several loads keeps
// the earlier entries.
IniValues fLoadIniValues(const QString& fileName, QList<TIniValueError>* errors) {
    const QString folder = platform::programFolder();
    Reader r(fConfigFilePath(fileName), errors);
    IniValues v;
    // An untouched record supplies the defaults, so they are defined once, in IniValues itself,
    // and a change there takes effect here.
    const IniValues d;
    v.MultiInstance = r.boolean("Params", "MultiInstance", d.MultiInstance);
    // The main audio folder falls back to the program folder; the other paths fall back to an
    // empty text.
    v.TarnAudioDir = r.path("Params", "TarnAudioDir", folder);
    v.TarnAudioDir2 = r.path("Params", "TarnAudioDir2", QString());
    v.ByteOffset = r.integer("Params", "ByteOffset", d.ByteOffset);
    v.EnforceCartDates = r.boolean("Params", "EnforceCartDates", d.EnforceCartDates);
    v.StoreNextToPlay = r.boolean("Params", "StoreNextToPlay", d.StoreNextToPlay);
    v.OutPutDevice = r.integer("Params", "OutPutDevice", d.OutPutDevice);
    v.OutPutDevice2 = r.integer("Params", "OutPutDevice2", d.OutPutDevice2);
    v.OutPutDevice3 = r.integer("Params", "OutPutDevice3", d.OutPutDevice3);
    v.UseWatchDogTimer = r.boolean("Params", "UseWatchDogTimer", d.UseWatchDogTimer);
    v.WatchDogInterval = r.integer("Params", "WatchDogInterval", d.WatchDogInterval);
    v.SilenceTrim = r.boolean("Params", "SilenceTrim", d.SilenceTrim);
    v.MasterDACGain = r.integer("Params", "MasterDACGain", d.MasterDACGain);
    v.AppLogMaxDays = r.integer("Params", "AppLogMaxDays", d.AppLogMaxDays);
    v.Node = r.integer("Params", "Node", d.Node);
    // Text and path settings are taken as they stand and never add an entry to the error list;
    // only numbers and switches can.
    v.IPAddress = r.str("TCPIP", "IPAddress", d.IPAddress);
    v.ListenPort = r.integer("TCPIP", "ListenPort", d.ListenPort);
    v.XfrPort = r.integer("TCPIP", "XfrPort", d.XfrPort);
    v.MaxConnections = r.integer("TCPIP", "MaxConnections", d.MaxConnections);
    v.AllowedHosts = r.str("TCPIP", "AllowedHosts", QString());
    v.XfrFileDir = r.path("TCPIP", "XfrFileDir", QString());
    v.InvSrcFile = r.path("TCPIP", "InvSrcFile", QString());
    v.DirContentsFile = r.path("TCPIP", "DirContentsFile", QString());
    return v;
}

QString fIniValueErrorText(const TIniValueError& error, const QString& routine) {
    // The result reads "[ routine ] - ", the conversion error, " for [section] key; using " and
    // the default that was applied.
    return QStringLiteral("[ ") + routine + QStringLiteral(" ] - ") + fConvertErrorText(error.value) +
           QStringLiteral(" for [") + error.section + QStringLiteral("] ") + error.key +
           QStringLiteral("; using ") + error.defaultText;
}

QString fAudioFolder(const QString& setting) {
    // The slash is added after the conversion, so it is the converted path that ends in one and a
    // file name can be appended directly.
    return platform::withTrailingSlash(platform::fromStoredPath(setting));
}

} // namespace durnell
