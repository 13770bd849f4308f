/*
 * Translates between the colour texts of the settings and QColor, and keeps one process-wide set
 * of log colours. A text is looked up as a name first and then read as a number, whose high byte
 * decides between a system colour index and a plain BGR value. SetLogColors reads the section
 * "Colors" into a fresh set and copies it over the shared one, which holds the defaults until
 * then. The other functions locate the settings file, start the event log from it, measure a font
 * and list node numbers.
 */
#include "common/settings/settingsFiles.h"

#include "common/eventlog/pvAppEventLog.h"
#include "common/settings/pvIniFile.h"
#include "platform/files.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>

#include <cstdint>

namespace settings {

namespace {

struct NamedColor {
    const char* name;
    std::uint32_t value; // as the settings store it: 0x00BBGGRR, or 0xFF000000 + a system colour index
};

// The standard colours, in the order in which a value gets its name.
const NamedColor standardColors[] = {
    {"clBlack", 0x000000},      {"clMaroon", 0x000080},  {"clGreen", 0x008000}, {"clOlive", 0x008080},
    {"clNavy", 0x800000},       {"clPurple", 0x800080},  {"clTeal", 0x808000},  {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},     {"clRed", 0x0000FF},     {"clLime", 0x00FF00},  {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},       {"clFuchsia", 0xFF00FF}, {"clAqua", 0xFFFF00},  {"clWhite", 0xFFFFFF},
    {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6}, {"clCream", 0xF0FBFF}, {"clMedGray", 0xA4A0A0},
    {"clLtGray", 0xC0C0C0},     {"clDkGray", 0x808080},
};

struct SystemColor {
    const char* name;
    int index;         // the system's colour number
    std::uint32_t rgb; // the fixed value that stands in for it here, as 0xRRGGBB
};

// The system colours, with the values of a default desktop.
const SystemColor systemColors[] = {
    {"clScrollBar", 0, 0xC8C8C8},
    {"clBackground", 1, 0x000000},
    {"clActiveCaption", 2, 0x99B4D1},
    {"clInactiveCaption", 3, 0xBFCDDB},
    {"clMenu", 4, 0xF0F0F0},
    {"clWindow", 5, 0xFFFFFF},
    {"clWindowFrame", 6, 0x646464},
    {"clMenuText", 7, 0x000000},
    {"clWindowText", 8, 0x000000},
    {"clCaptionText", 9, 0x000000},
    {"clActiveBorder", 10, 0xB4B4B4},
    {"clInactiveBorder", 11, 0xF4F7FC},
    {"clAppWorkSpace", 12, 0xABABAB},
    {"clHighlight", 13, 0x0078D7},
    {"clHighlightText", 14, 0xFFFFFF},
    {"clBtnFace", 15, 0xF0F0F0},
    {"clBtnShadow", 16, 0xA0A0A0},
    {"clGrayText", 17, 0x6D6D6D},
    {"clBtnText", 18, 0x000000},
    {"clInactiveCaptionText", 19, 0x000000},
    {"clBtnHighlight", 20, 0xFFFFFF},
    {"cl3DDkShadow", 21, 0x696969},
    {"cl3DLight", 22, 0xE3E3E3},
    {"clInfoText", 23, 0x000000},
    {"clInfoBk", 24, 0xFFFFE1},
    {"clHotLight", 26, 0x0066CC},
    {"clGradientActiveCaption", 27, 0xB9D1EA},
    {"clGradientInactiveCaption", 28, 0xD7E4F2},
    {"clMenuHighlight", 29, 0x3399FF},
    {"clMenuBar", 30, 0xF0F0F0},
};

// Leaves color untouched when it returns false. Example: 0xFF00000F has the high byte 0xFF and the
// index 15, so it gives clBtnFace, F0F0F0; a high byte of 0x03 is refused.
bool colorFromValue(std::uint32_t value, QColor& color) {
    const std::uint32_t high = value >> 24;
    if (high == 0xFF) {
        // The index is searched for and not used as a subscript, because the table has no entry
        // for 25: from clHotLight on, position and index differ by one.
        for (const SystemColor& s : systemColors)
            if (std::uint32_t(s.index) == (value & 0xFFFFFF)) {
                color = QColor::fromRgb(QRgb(s.rgb));
                return true;
            }
        return false;
    }
    // 0x01 and 0x02 mark palette colours; their low bytes are the colour itself.
    if (high > 0x02)
        return false;
    // The mask drops the palette mark: 0x020000FF becomes 0x0000FF, which is red in BGR order.
    color = intToColor(int(value & 0xFFFFFF));
    return true;
}

// Ties a field of LogColors to its key and its default, so that the defaults and SetLogColors walk
// the same table. A new colour needs a field and one row here.
struct DefaultColor {
    QColor LogColors::*field;
    const char* key;
    const char* def;
};

const DefaultColor logColorKeys[] = {
    {&LogColors::DirectiveFG, "DirectiveFG", "clNavy"}, {&LogColors::DirectiveBG, "DirectiveBG", "clAqua"},
    {&LogColors::LogNoteFG, "LogNoteFG", "clNavy"},     {&LogColors::LogNoteBG, "LogNoteBG", "clYellow"},
    {&LogColors::ProgTitleFG, "ProgTitleFG", "clNavy"}, {&LogColors::ProgTitleBG, "ProgTitleBG", "clLime"},
    {&LogColors::ProbCartFG, "ProbCartFG", "clRed"},    {&LogColors::ProbCartBG, "ProbCartBG", "clBtnFace"},
};

// The result of the lookup is ignored: a name found in neither colour table would give an invalid
// QColor, so the defaults in logColorKeys must be spelled as in those tables.
QColor namedColor(const char* name) {
    QColor c;
    colorFromText(QLatin1String(name), c);
    return c;
}

LogColors defaultLogColors() {
    LogColors colors;
    for (const DefaultColor& d : logColorKeys)
        colors.*d.field = namedColor(d.def);
    colors.ProbCartBold = false;
    return colors;
}

// Built from the defaults on the first call, so logColors can be asked before SetLogColors has
// run.
LogColors& currentLogColors() {
    static LogColors colors = defaultLogColors();
    return colors;
}

} // namespace

// Nothing is put between folder and name, so the folder text has to end with its own separator.
QString fGetIniFileName() {
    return platform::programFolder() + QStringLiteral("Corvane.ini");
}

void pStartAppEventLog() {
    const int days = TpvIniFile(fGetIniFileName())
                         .ReadInteger(QStringLiteral("Params"), QStringLiteral("AppLogMaxDays"), 14);
    eventlog::pStartAppEventLogDays(days);
}

// Names are compared without regard to case and after trimming, so " CLRED " is red. On false the
// caller's color keeps its old value, which lets SetLogColors fall back to a default.
bool colorFromText(const QString& text, QColor& color) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    for (const NamedColor& n : standardColors)
        if (t.compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0) {
            color = intToColor(int(n.value));
            return true;
        }
    for (const SystemColor& s : systemColors)
        if (t.compare(QLatin1String(s.name), Qt::CaseInsensitive) == 0) {
            color = QColor::fromRgb(QRgb(s.rgb));
            return true;
        }
    // "$" + hexadecimal digits, or the number in decimal.
    int value = 0;
    if (!iniTextToInt(t, value))
        return false;
    // A number with its top bit set is negative as an int; the cast brings back the 32 bits, so
    // -16777201 becomes 0xFF00000F, system colour 15.
    return colorFromValue(std::uint32_t(value), color);
}

// The alpha channel is dropped. Red 255, green 128, blue 0 gives 0x0080FF, or 33023.
int colorToInt(const QColor& c) {
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

QColor intToColor(int v) {
    return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
}

// Only the standard names are written, so a system colour does not keep its name: clBtnFace was
// read as F0F0F0 and comes back as "$00F0F0F0".
QString colorToText(const QColor& color) {
    const auto bgr = std::uint32_t(colorToInt(color));
    // The first match wins where two names share a value: 0xC0C0C0 is written as clSilver, even if
    // it was read from clLtGray.
    for (const NamedColor& n : standardColors)
        if (n.value == bgr)
            return QLatin1String(n.name);
    return QStringLiteral("$%1").arg(bgr, 8, 16, QLatin1Char('0')).toUpper();
}

const LogColors& logColors() {
    return currentLogColors();
}

void SetLogColors() {
    TpvMemIniFile ini(fGetIniFileName());
    const QString section = QStringLiteral("Colors");
    LogColors colors;
    for (const DefaultColor& d : logColorKeys) {
        QColor c;
        // A text that is not a colour reads as the key's default.
        if (!colorFromText(ini.ReadString(section, QLatin1String(d.key), QLatin1String(d.def)), c))
            c = namedColor(d.def);
        colors.*d.field = c;
    }
    colors.ProbCartBold = ini.ReadBool(section, QStringLiteral("ProbCartBold"), false);
    // Assigned into the existing object, so references already taken from logColors stay valid and
    // show the new colours.
    currentLogColors() = colors;
    eventlog::pLogEvent(QStringLiteral("Corvane 2"), QStringLiteral("SetLogColors: Log colors updated."),
                        eventlog::llHigh);
}

int fGetFontTextHeight(const QFont& font, int def) {
    // Fonts can only be measured once the program's GUI application exists.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return def;
    const int height = QFontMetrics(font).size(Qt::TextSingleLine, QStringLiteral("WjgT95")).height();
    return height > 0 ? height : def;
}

// The numbers 0 to 63 joined by commas: "0,1,2" and so on up to "63".
QString fGetNodeListText() {
    QStringList nodes;
    for (int i = 0; i < 64; ++i)
        nodes.append(QString::number(i));
    return nodes.join(',');
}

} // namespace settings
