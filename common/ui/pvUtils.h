#pragma once
// Small helpers about the machine and its files: user and computer names, folders, monitors, a
// temporary file name, a file's date, the program's version, the operating system's identity,
// and the system-information lines that the About window lists. Stateless, except the
// operating-system code and description, found once at first use.

#include "platform/datetime.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace ui {

// Operating-system codes of the settings and the log; every Linux system is 16 ("anything else").
enum : std::uint8_t { osWin32s = 0, osWin95Family = 1, osNTFamily = 5, osOther = 16 };
std::uint8_t OSCode();
// The PRETTY_NAME of an /etc/os-release text, unquoted; empty when it has none.
QString prettyNameFrom(const QByteArray& osRelease);
// "PRETTY_NAME of /etc/os-release (kernel name, release and machine)".
const QString& OSName();

QString pvGetUserName();     // the logged-on user; empty on failure
QString pvGetComputerName(); // the host name up to its first "."; empty on failure
// The folder that stands in for the Windows folder: the program's folder (as the settings
// files' Windows location), without a trailing "/".
QString pvGetWinDir();
// Location 0: the reference file's folder + "/" + name; 1: pvGetWinDir() + "/" + name; any
// other: the name alone.
QString pvGetFullIniName(int location, const QString& referenceFile, const QString& name);
// 0 with one monitor; otherwise the first monitor marked primary, 0 when none is.
int pvGetPrimaryMonitor();
// The integer read from the settings file (default 0) when it names an existing monitor (0 up
// to the count less 1); otherwise, -1 included, the primary monitor.
int pvGetIniMonitor(const QString& iniFile, const QString& section, const QString& key);
// A new empty file "~pv??????.tmp" in the temporary folder; false and an empty name when the
// folder is unknown, longer than 260 characters, or the file cannot be made.
bool pvGetTempFileName(QString& name);
// The local modification time, to two seconds, of the first entry matching the path (the last
// component may hold "*" and "?"); false and 0 when none matches.
bool pvGetFileDate(const QString& path, platform::TDateTime& date);
// The program's version as it was built (for an empty name or the program's own file); any
// other file has no version here. On failure all four are 0 and the error text is the system
// error number + ":" + its message.
bool pvGetFileVersion(int& major, int& minor, int& release, int& build, const QString& fileName,
                      QString& errorText);
QString pvPadStr(const QString& text, int length, QChar fill, bool truncate);
// Lower case, then upper case for the first character and every character that follows a blank,
// '"', "(", ")", ",", "-", "." or "/" and is not itself followed by "/".
QString pvProperCase(const QString& text);
// The compiler the program was built with, short ("GCC 12.2") or long ("GNU C++ 12.2.0 (C++20)");
// newerTool has no meaning here.
QString pvGetCompilerName(bool shortForm, bool newerTool = false);
std::uint8_t pvGetOSCode();
bool pvGetOSVersion(QString& text);

// "16,777,216 Colors - TrueColor (24 Bit)" for the screen's depth.
QString pvGetColorDepthAsString();
QString colorDepthText(int bits);
bool pvGetMonitorInfo(QStringList& list);
bool pvGetMemInfo(QStringList& list);
bool pvGetProcessorInfo(QStringList& list);
bool pvGetOSRegistrationInfo(QStringList& list);
// The processor's clock in MHz as the system reports it (base frequency, else the largest
// frequency, else the clock of the first processor in /proc/cpuinfo); 1 when it reports none.
int pvGetCpuSpeed();

// Number formatting of the information lines: whole numbers with "," between thousands.
QString formatThousands(double value);

// The system facts the lines are made from, read by small parsers that the tests feed.
struct MemStatus {
    bool valid = false;
    std::uint64_t totalPhys = 0, availPhys = 0;
    std::uint64_t totalPageFile = 0, availPageFile = 0; // the commit limit and what is left of it
    std::uint64_t totalVirtual = 0, availVirtual = 0;   // the process's address space
};
MemStatus parseMemInfo(const QByteArray& procMeminfo, const QByteArray& procSelfStatus);
QStringList memInfoLines(const MemStatus& m);

struct ProcessorFacts {
    int architecture = 0xFFFF; // the processor architecture word: 0 x86, 5 ARM, 9 x64, 12 ARM64
    int processorType = 0;     // 386, 486, 586 (Pentium), 8664 (x64), 0 unknown
    int count = 0;
    int level = 0;    // the processor family
    int revision = 0; // model in the high byte, stepping in the low byte
};
ProcessorFacts parseCpuInfo(const QByteArray& procCpuinfo, const QString& machine, int count);
// " 386", " 486", " Pentium", " MIPS Risc 4000", " ALPHA" for their types; empty for any other.
QString processorTypeText(int processorType);
QStringList processorInfoLines(const ProcessorFacts& p, int mhz);
// The clock from the system's texts: a kHz figure of cpufreq when given (not empty), else the
// first "cpu MHz" of /proc/cpuinfo; 1 when neither holds one.
// The same clock in MHz with its fraction; 0 when neither holds one.
double cpuSpeedMHzFrom(const QByteArray& baseFrequencyKHz, const QByteArray& maxFrequencyKHz,
                       const QByteArray& procCpuinfo);
int cpuSpeedFrom(const QByteArray& baseFrequencyKHz, const QByteArray& maxFrequencyKHz,
                 const QByteArray& procCpuinfo);

} // namespace ui
