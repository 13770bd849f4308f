/*
 * Gathers the system's raw texts in one step and turns them into display lines in another, so the
 * second step works on any prepared record. The pvGet routines, apart from the registration one,
 * take a fresh snapshot with readEngineSystemTexts and hand it to the matching From function;
 * where one of these returns false, its output has been cleared. Picking apart the memory and
 * processor texts is left to the shared ui helpers. A separate pair places a child window: one
 * function computes the corner from plain rectangles, the other feeds it real windows.
 */
#include "durnell/shell/Pvutils.h"

#include "common/ui/pvUtils.h"

#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QWidget>

#include <thread>

#include <sys/utsname.h>
#include <unistd.h>

namespace durnell {

namespace {

// A file that can't be opened gives an empty array, just as an empty file does, so a system
// without cpufreq simply yields no frequency text.
QByteArray readText(const char* path) {
    QFile f(QString::fromLatin1(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

EngineSystemTexts readEngineSystemTexts() {
    EngineSystemTexts t;
    t.osRelease = readText("/etc/os-release");
    struct utsname u;
    if (uname(&u) == 0) {
        t.unameOk = true;
        t.kernelRelease = QString::fromLocal8Bit(u.release);
        t.kernelVersion = QString::fromLocal8Bit(u.version);
        t.machine = QString::fromLocal8Bit(u.machine);
    }
    t.meminfo = readText("/proc/meminfo");
    t.selfStatus = readText("/proc/self/status");
    t.cpuinfo = readText("/proc/cpuinfo");
    t.baseFrequencyKHz = readText("/sys/devices/system/cpu/cpu0/cpufreq/base_frequency");
    t.maxFrequencyKHz = readText("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq");
    long n = sysconf(_SC_NPROCESSORS_ONLN);
    // sysconf returns -1 when it can't tell. The fallback may itself give 0, which then stands as
    // the count.
    if (n < 1)
        n = long(std::thread::hardware_concurrency());
    t.processorCount = int(n);
    return t;
}

bool osVersionFrom(const EngineSystemTexts& t, QString& text) {
    text.clear();
    if (!t.unameOk)
        return false;
    // The third number is optional: "6.1.0-18-amd64" gives 6, 1 and 0, while "6.8-rc1" matches
    // with only two parts and is shown with build patch 0.
    const auto m =
        QRegularExpression(QStringLiteral("^(\\d+)\\.(\\d+)(?:\\.(\\d+))?")).match(t.kernelRelease);
    if (!m.hasMatch())
        return false;
    QString name = ui::prettyNameFrom(t.osRelease);
    if (name.isEmpty())
        name = QStringLiteral("Linux");
    const QString patch = m.captured(3).isEmpty() ? QStringLiteral("0") : m.captured(3);
    text = name + QStringLiteral(" Version ") + m.captured(1) + '.' + m.captured(2) +
           QStringLiteral(" (Build ") + patch + QStringLiteral(": ") + t.kernelVersion + ')';
    return true;
}

bool memInfoFrom(const EngineSystemTexts& t, QStringList& list) {
    list.clear();
    const ui::MemStatus m = ui::parseMemInfo(t.meminfo, t.selfStatus);
    if (!m.valid)
        return false;
    list = ui::memInfoLines(m);
    return true;
}

double cpuSpeedFrom(const EngineSystemTexts& t) {
    return ui::cpuSpeedMHzFrom(t.baseFrequencyKHz, t.maxFrequencyKHz, t.cpuinfo);
}

bool processorInfoFrom(const EngineSystemTexts& t, QStringList& list) {
    list.clear();
    const ui::ProcessorFacts p = ui::parseCpuInfo(t.cpuinfo, t.machine, t.processorCount);
    // Only the classic types have a name here; any other (x86-64 too) leaves the text empty.
    const QString type = ui::processorTypeText(p.processorType);
    // The revision packs two numbers into one value: 0x0A03 is printed as "Rev. 10.3".
    list << QString::asprintf("Processor ID: %d", p.architecture)
         << QString::asprintf("Numbers of Processors: %d", p.count)
         << QStringLiteral("Processor Type: ") + type
         << QString::asprintf("Level %d  Rev. %d.%d", p.level, p.revision >> 8, p.revision & 0xFF)
         << QStringLiteral("Processor Speed: ") + QString::asprintf("%.2f mHz", cpuSpeedFrom(t));
    return true;
}

bool pvGetOSVersion(QString& text) {
    return osVersionFrom(readEngineSystemTexts(), text);
}

bool pvGetOSRegistrationInfo(QStringList& list) {
    list.clear();
    return true;
}

bool pvGetMemInfo(QStringList& list) {
    return memInfoFrom(readEngineSystemTexts(), list);
}

bool pvGetProcessorInfo(QStringList& list) {
    return processorInfoFrom(readEngineSystemTexts(), list);
}

double pvGetCpuSpeed() {
    return cpuSpeedFrom(readEngineSystemTexts());
}

QPoint centredOverParent(const QRect& parent, const QSize& child, const QRect& screen) {
    const int screenRight = screen.x() + screen.width();
    const int screenBottom = screen.y() + screen.height();
    // A parent at x 900, 200 wide, with a child 300 wide gives 850. On a screen 1024 wide the
    // child would end at 1150, so left becomes 1024 - 300 - 20 = 704.
    int left = parent.x() + (parent.width() - child.width()) / 2;
    if (left + child.width() > screenRight)
        left = screenRight - child.width() - 20;
    else if (left < screen.x())
        left = screen.x() + 20;
    int top = parent.y() + (parent.height() - child.height()) / 2;
    // Unlike the right edge, this moves up from the centred position, not from the screen's
    // bottom: a top of 550 with a height of 300 on a 768-high screen becomes 230.
    if (top + child.height() > screenBottom)
        top = top - child.height() - 20;
    else if (top < screen.y())
        top = screen.y() + 20;
    // Moved up off a short screen, it comes back to the top.
    if (top < screen.y())
        top = screen.y() + 20;
    return {left, top};
}

void pvCenterOverParent(QWidget* parent, QWidget* child) {
    if (!parent || !child)
        return;
    const QRect p = parent->frameGeometry();
    // No screen is found when the parent's centre lies outside all of them; the parent's own
    // screen, then the primary one, takes over.
    QScreen* screen = QGuiApplication::screenAt(p.center());
    if (!screen)
        screen = parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    child->move(centredOverParent(p, child->frameGeometry().size(), area));
}

} // namespace durnell
