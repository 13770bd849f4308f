#pragma once
// The engine's system-information routines for its About window: the operating system's
// version, its registration lines, the memory, the processor and its clock. They read the
// system's own texts (/etc/os-release, uname, /proc, cpufreq) and never measure: the engine's
// main thread, which sends the status and end lines, is never kept busy by them.

#include <QByteArray>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

class QWidget;

namespace durnell {

// The texts the routines are made from; the tests feed their own.
struct EngineSystemTexts {
    QByteArray osRelease;                         // /etc/os-release
    bool unameOk = false;                         // the kernel could be asked
    QString kernelRelease;                        // "6.1.0-18-amd64"
    QString kernelVersion;                        // "#1 SMP PREEMPT_DYNAMIC Debian 6.1.76-1 (2024-02-01)"
    QString machine;                              // "x86_64"
    QByteArray meminfo;                           // /proc/meminfo
    QByteArray selfStatus;                        // /proc/self/status
    QByteArray cpuinfo;                           // /proc/cpuinfo
    QByteArray baseFrequencyKHz, maxFrequencyKHz; // cpufreq of the first processor
    int processorCount = 0;
};
EngineSystemTexts readEngineSystemTexts();

// "PRETTY_NAME Version major.minor (Build patch: kernel version)"; false when the kernel cannot
// be asked or its release holds no version.
bool osVersionFrom(const EngineSystemTexts& texts, QString& text);
bool memInfoFrom(const EngineSystemTexts& texts, QStringList& list);
bool processorInfoFrom(const EngineSystemTexts& texts, QStringList& list);
double cpuSpeedFrom(const EngineSystemTexts& texts);

bool pvGetOSVersion(QString& text);
// No machine identifiers: true with an empty list.
bool pvGetOSRegistrationInfo(QStringList& list);
bool pvGetMemInfo(QStringList& list);
bool pvGetProcessorInfo(QStringList& list);
// The clock in MHz from cpufreq or /proc/cpuinfo; 0 when neither tells it.
double pvGetCpuSpeed();

// The top-left corner that centres a child of the size over the parent's rectangle on the
// screen's rectangle: pushed 20 pixels in from the right edge, and up by its own height and 20
// more when it would run off the bottom; a left or top before the screen becomes 20 in from it.
QPoint centredOverParent(const QRect& parent, const QSize& child, const QRect& screen);
// Places the child so, on the monitor of the parent's centre.
void pvCenterOverParent(QWidget* parent, QWidget* child);

} // namespace durnell
