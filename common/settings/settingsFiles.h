#pragma once
// The main program's settings file, its log colours, and the small helpers kept with them.

#include <QColor>
#include <QString>
#include <QStringList>

#include <functional>

class QFont;

namespace settings {

// The program's folder + "Corvane.ini".
QString fGetIniFileName();

// Starts the main program's event log with [Params] AppLogMaxDays (default 14) of the settings
// file.
void pStartAppEventLog();

// Colours as the settings store them: a VCL colour name ("clRed", "clBtnFace") or "$" + eight
// hexadecimal digits in BGR order ("$00FF0000" is blue).
bool colorFromText(const QString& text, QColor& color);
QString colorToText(const QColor& color);
// Colours as records and the BGR texts keep them: the classic integer form, red in the low byte,
// then green, then blue.
int colorToInt(const QColor& color);
QColor intToColor(int value);

struct LogColors {
    QColor DirectiveFG, DirectiveBG, LogNoteFG, LogNoteBG, ProgTitleFG, ProgTitleBG, ProbCartFG, ProbCartBG;
    bool ProbCartBold = false;
};
// The process-wide log colours read by SetLogColors (their defaults before).
const LogColors& logColors();
void SetLogColors();

// Wave devices: -1 is ALSA "default", 0 the null output, the ALSA devices found by their hints
// from 1. A device's NAME is what is opened; names are shown cut to 31 characters.
struct WaveDevice {
    QString name;        // what is opened; shown (cut to 31 characters) in the device lists
    QString description; // the system's description of the device (for display beside the name)
};
using WaveDeviceEnumerator = std::function<QList<WaveDevice>(bool input)>;
// Replaces the ALSA enumerator (tests; CI has no sound card). Null restores ALSA.
void setWaveDeviceEnumerator(WaveDeviceEnumerator enumerator);
// The devices in number order from 0: the null output, then the ALSA devices from 1 ("default",
// number -1, not included).
QList<WaveDevice> enumerateWaveDevices(bool input);
// The mapper's name first, then every device's name in number order, each cut to 31 characters.
void pGetWaveDeviceNames(QStringList& list, bool input);
// The number of the first device whose name matches ignoring ASCII case; -1 when none.
int fGetWaveDeviceID(const QString& name, bool input);
// The ALSA name that device number opens ("default" for -1, "null" for 0; empty when unknown).
QString waveDeviceOpenName(int id, bool input);

int fGetFontTextHeight(const QFont& font, int def);
QString fGetNodeListText();

} // namespace settings
