/*
 * Gathers facts about the machine, its files and the program and words them for display. Thin
 * functions read the system sources, such as /proc, uname and cpufreq; separate parsers take the
 * raw bytes and fill plain structs, and formatters turn those into lines, so parsing and wording
 * do not depend on the running machine. Unreadable sources come through as empty text, which the
 * parsers turn into zeros, defaults or a cleared success flag. The functions that fill a list
 * clear it first, so nothing is appended to earlier content.
 */
#include "common/ui/pvUtils.h"

#include "common/settings/pvIniFile.h"
#include "common/ui/monitors.h"
#include "platform/files.h"
#include "platform/userAccount.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <sys/utsname.h>
#include <thread>
#include <unistd.h>

#ifndef CV_VERSION_MAJOR
// Used when the build defines no version. The test looks at the major number alone, so a build has
// to define all four or none.
#define CV_VERSION_MAJOR 0
#define CV_VERSION_MINOR 0
#define CV_VERSION_PATCH 0
#define CV_VERSION_TWEAK 0
#endif

namespace ui {

QString prettyNameFrom(const QByteArray& osRelease) {
    for (const QByteArray& line : osRelease.split('\n')) {
        if (!line.startsWith("PRETTY_NAME="))
            continue;
        // 12 is the length of "PRETTY_NAME=".
        QByteArray v = line.mid(12).trimmed();
        // The size test keeps a single quote character from counting as both the opening and the
        // closing one. Quotes are removed only as a matching pair.
        if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
            v = v.mid(1, v.size() - 2);
        return QString::fromUtf8(v);
    }
    return QString();
}

namespace {

QByteArray readSystemFile(const char* path) {
    QFile f(QString::fromLatin1(path));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Files under /proc report a size of 0, so the text has to be read to its end, not by its
    // size.
    return f.readAll();
}

QString unameText() {
    struct utsname u;
    if (uname(&u) != 0)
        return {};
    // The arg call with several strings fills all places in one pass, so a "%" in a value is not
    // taken for a place marker.
    return QStringLiteral("%1 %2 %3")
        .arg(QString::fromLocal8Bit(u.sysname), QString::fromLocal8Bit(u.release),
             QString::fromLocal8Bit(u.machine));
}

QString machineName() {
    struct utsname u;
    if (uname(&u) != 0)
        return {};
    return QString::fromLocal8Bit(u.machine);
}

QString osReleaseName() {
    const QString name = prettyNameFrom(readSystemFile("/etc/os-release"));
    return name.isEmpty() ? QStringLiteral("Linux") : name;
}

// "Key: value" of a /proc file, the first such line; empty when missing.
QByteArray procValue(const QByteArray& text, const QByteArray& key) {
    for (const QByteArray& line : text.split('\n')) {
        const int colon = line.indexOf(':');
        if (colon < 0)
            continue;
        // The whole key has to match once its padding is trimmed; a prefix test would let "model
        // name" answer for "model".
        if (line.left(colon).trimmed() == key)
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

// A "1234 kB" figure in bytes.
std::uint64_t kbValue(const QByteArray& text, const QByteArray& key, bool& ok) {
    // "16384 kB" gives 16384 * 1024 = 16777216. ok is only ever cleared here, so one flag can
    // collect the outcome of several reads; a figure that does not parse counts as 0.
    QByteArray v = procValue(text, key);
    if (v.endsWith("kB"))
        v.chop(2);
    bool good = false;
    const std::uint64_t n = v.trimmed().toULongLong(&good);
    if (!good)
        ok = false;
    return n * 1024;
}

int percentUsed(std::uint64_t avail, std::uint64_t total) {
    if (total == 0)
        return 0;
    // The free share is cut to a whole number before the subtraction, so the used share rounds up:
    // 1 free of 3 is 33.3, cut to 33, which gives 67. The zero test above avoids a division by
    // zero.
    return 100 - int(double(avail) * 100.0 / double(total));
}

} // namespace

std::uint8_t OSCode() {
    return osOther;
}

const QString& OSName() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QString name = [] {
        QString n = osReleaseName();
        const QString u = unameText();
        return u.isEmpty() ? n : n + QStringLiteral(" (") + u + QLatin1Char(')');
    }();
    return name;
}

QString pvGetUserName() {
    return platform::loggedOnUserName();
}

QString pvGetComputerName() {
    // The buffer starts zeroed and its last byte is held back from gethostname, so the text is
    // terminated even if a long name is cut.
    char buf[256] = {};
    if (gethostname(buf, sizeof buf - 1) != 0)
        return {};
    QString name = QString::fromLocal8Bit(buf);
    // "alpha.lan" gives "alpha"; a name that begins with a dot is kept whole.
    const int dot = name.indexOf('.');
    return dot > 0 ? name.left(dot) : name;
}

QString pvGetWinDir() {
    QString dir = platform::programFolder();
    // The size test leaves the root folder "/" as it is instead of emptying it.
    while (dir.size() > 1 && dir.endsWith('/'))
        dir.chop(1);
    return dir;
}

QString pvGetFullIniName(int location, const QString& referenceFile, const QString& name) {
    switch (location) {
    case 0:
        // A reference file without a folder has the path ".", which gives "./" + name.
        return QFileInfo(referenceFile).path() + QLatin1Char('/') + name;
    case 1:
        return pvGetWinDir() + QLatin1Char('/') + name;
    default:
        return name;
    }
}

int pvGetPrimaryMonitor() {
    return primaryMonitorIndex();
}

int pvGetIniMonitor(const QString& iniFile, const QString& section, const QString& key) {
    const int stored = settings::TpvIniFile(iniFile).ReadInteger(section, key, 0);
    // The stored number may date from a time with more monitors: 2 is refused when only monitors 0
    // and 1 exist.
    if (stored >= 0 && stored < monitorList().size())
        return stored;
    return pvGetPrimaryMonitor();
}

bool pvGetTempFileName(QString& name) {
    name.clear();
    const QString dir = QDir::tempPath();
    if (dir.isEmpty() || dir.size() > 260)
        return false;
    // mkstemps needs the six X directly before the suffix, whose length, 4 for ".tmp", it takes as
    // its second argument. It writes the chosen letters into the pattern itself, so the name is
    // read back from there.
    QByteArray pattern = QFile::encodeName(QDir(dir).filePath(QStringLiteral("~pvXXXXXX.tmp")));
    const int fd = mkstemps(pattern.data(), 4);
    if (fd < 0)
        return false;
    ::close(fd);
    // The file exists from here on, which keeps the name taken; removing it is left to the caller.
    name = QFile::decodeName(pattern);
    return true;
}

bool pvGetFileDate(const QString& path, platform::TDateTime& date) {
    date = 0;
    const QFileInfo info(path);
    QDir dir = info.dir();
    // Listing the folder lets the last component act as a wildcard, and sorting by name fixes
    // which match comes first. Without the Hidden filter, names with a leading dot would not be
    // found.
    const QStringList names =
        dir.entryList(QStringList{info.fileName()},
                      QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    if (names.isEmpty())
        return false;
    QDateTime t = QFileInfo(dir.filePath(names.first())).lastModified();
    if (!t.isValid())
        return false;
    QTime tod = t.time();
    // Clears the lowest bit of the seconds and drops the milliseconds: 10:15:37.420 becomes
    // 10:15:36.
    t.setTime(QTime(tod.hour(), tod.minute(), tod.second() & ~1));
    date = platform::fromQDateTime(t);
    return true;
}

bool pvGetFileVersion(int& major, int& minor, int& release, int& build, const QString& fileName,
                      QString& errorText) {
    major = minor = release = build = 0;
    errorText.clear();
    bool own = fileName.isEmpty();
    if (!own) {
        const QFileInfo info(fileName);
        if (!info.exists()) {
            errorText =
                QStringLiteral("%1:%2").arg(ENOENT).arg(QString::fromLocal8Bit(std::strerror(ENOENT)));
            return false;
        }
        // Canonical paths resolve links, so the program is recognised by whatever path it is
        // named. /proc/self/exe is itself a link to the running executable.
        own = info.canonicalFilePath() == QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    }
    if (!own) {
        // An existing file that is not the program reports "no data", which sets it apart from the
        // missing file above.
        errorText = QStringLiteral("%1:%2").arg(ENODATA).arg(QString::fromLocal8Bit(std::strerror(ENODATA)));
        return false;
    }
    major = CV_VERSION_MAJOR;
    minor = CV_VERSION_MINOR;
    release = CV_VERSION_PATCH;
    build = CV_VERSION_TWEAK;
    return true;
}

QString pvPadStr(const QString& text, int length, QChar fill, bool truncate) {
    // "abc" padded to 6 with "." gives "abc...". Longer text is cut only when truncate is set, and
    // a negative length then gives an empty text.
    if (text.size() < length)
        return text + QString(length - text.size(), fill);
    if (text.size() > length && truncate)
        return text.left(std::max(0, length));
    return text;
}

QString pvProperCase(const QString& text) {
    QString s = text.toLower();
    if (s.isEmpty())
        return s;
    s[0] = s[0].toUpper();
    static const QString after = QStringLiteral(" \"(),-./");
    for (int i = 1; i < s.size(); ++i) {
        // "go w/o" becomes "Go w/O": the "w" follows a blank but stands before a slash and stays
        // small, while the "o" after the slash is raised. The first character was raised before
        // the loop, so this exception does not apply to it.
        const bool nextIsSlash = i + 1 < s.size() && s[i + 1] == '/';
        if (after.contains(s[i - 1]) && !nextIsSlash)
            s[i] = s[i].toUpper();
    }
    return s;
}

QString pvGetCompilerName(bool shortForm, bool) {
#if defined(__clang__)
    // Clang also defines __GNUC__, so it has to be tested before GCC.
    if (shortForm)
        return QStringLiteral("Clang %1.%2").arg(__clang_major__).arg(__clang_minor__);
    return QStringLiteral("Clang C++ %1 (C++20)").arg(QLatin1String(__clang_version__));
#elif defined(__GNUC__)
    if (shortForm)
        return QStringLiteral("GCC %1.%2").arg(__GNUC__).arg(__GNUC_MINOR__);
    return QStringLiteral("GNU C++ %1 (C++20)").arg(QLatin1String(__VERSION__));
#else
    return shortForm ? QStringLiteral("C++") : QStringLiteral("C++ compiler (C++20)");
#endif
}

std::uint8_t pvGetOSCode() {
    return OSCode();
}

bool pvGetOSVersion(QString& text) {
    text = OSName();
    return !text.isEmpty();
}

QString formatThousands(double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.0f", value);
    QString digits = QString::fromLatin1(buf);
    QString sign;
    if (digits.startsWith('-')) {
        sign = QStringLiteral("-");
        digits.remove(0, 1);
    }
    // Works from the right, so an inserted comma does not shift the places still to come:
    // "16777216" becomes "16777,216", then "16,777,216". The sign is taken off first, or "-123"
    // would turn into "-,123".
    for (int i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, QLatin1Char(','));
    return sign + digits;
}

QString colorDepthText(int bits) {
    QString name;
    switch (bits) {
    case 1:
        name = QStringLiteral("MonoChrome");
        break;
    case 4:
        name = QStringLiteral("16 Color");
        break;
    case 8:
        name = QStringLiteral("256 Color (8 Bit)");
        break;
    case 16:
        name = QStringLiteral("HiColor (16 Bit)");
        break;
    case 24:
        name = QStringLiteral("TrueColor (24 Bit)");
        break;
    case 32:
        name = QStringLiteral("TrueColor (32 Bit)");
        break;
    case 64:
        name = QStringLiteral("UltraColor (64 Bit)");
        break;
    default:
        break;
    }
    // The count is 2 to the power of the depth, so 24 gives 16,777,216. A depth not listed above
    // still gets its count, with nothing after the dash.
    return formatThousands(std::ldexp(1.0, bits)) + QStringLiteral(" Colors - ") + name;
}

QString pvGetColorDepthAsString() {
    int bits = 0;
    // Screens can be asked for only under a GUI application. Without one, or without a screen, the
    // depth stays 0 and the text reads "1 Colors - ".
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        if (const QScreen* s = QGuiApplication::primaryScreen())
            bits = s->depth();
    return colorDepthText(bits);
}

bool pvGetMonitorInfo(QStringList& list) {
    list.clear();
    const QList<MonitorInfo> monitors = monitorList();
    const QRect primary = monitorRect(primaryMonitorIndex());
    list << QStringLiteral("Monitor Count: %1").arg(monitors.size())
         << QStringLiteral("Screen Width: %1").arg(primary.width())
         << QStringLiteral("Screen Height: %1").arg(primary.height());
    for (int i = 0; i < monitors.size(); ++i) {
        const QRect& g = monitors[i].geometry;
        list << QStringLiteral("--- Monitor Number %1 ( ID: %2 ) ---").arg(i + 1).arg(i)
             << QStringLiteral("Monitor[%1] Left: %2").arg(i + 1).arg(g.left())
             << QStringLiteral("Monitor[%1] Top: %2").arg(i + 1).arg(g.top())
             << QStringLiteral("Monitor[%1] Width: %2").arg(i + 1).arg(g.width())
             << QStringLiteral("Monitor[%1] Height: %2").arg(i + 1).arg(g.height());
    }
    return true;
}

MemStatus parseMemInfo(const QByteArray& meminfo, const QByteArray& selfStatus) {
    MemStatus m;
    bool ok = true;
    m.totalPhys = kbValue(meminfo, "MemTotal", ok);
    m.availPhys = kbValue(meminfo, "MemAvailable", ok);
    m.totalPageFile = kbValue(meminfo, "CommitLimit", ok);
    const std::uint64_t committed = kbValue(meminfo, "Committed_AS", ok);
    // Linux can commit more than the limit, and the unsigned subtraction would then wrap to a huge
    // figure.
    m.availPageFile = committed < m.totalPageFile ? m.totalPageFile - committed : 0;
    // The user part of the address space: 47 bits on 64-bit Linux, 3 GB on 32-bit.
    m.totalVirtual = sizeof(void*) == 8 ? (std::uint64_t(1) << 47) : (std::uint64_t(3) << 30);
    // VmSize has its own flag, so a missing figure does not make the whole status invalid; the
    // full address space is then reported as available.
    bool vmOk = true;
    const std::uint64_t used = kbValue(selfStatus, "VmSize", vmOk);
    m.availVirtual = vmOk && used < m.totalVirtual ? m.totalVirtual - used : m.totalVirtual;
    m.valid = ok && m.totalPhys > 0;
    return m;
}

QStringList memInfoLines(const MemStatus& m) {
    return {QStringLiteral("--- Physical Memory ---"),
            QStringLiteral("Total Memory: ") + formatThousands(double(m.totalPhys)),
            QStringLiteral("Available Memory: ") + formatThousands(double(m.availPhys)),
            QStringLiteral("Memory Used: %1%").arg(percentUsed(m.availPhys, m.totalPhys)),
            QStringLiteral("--- Page Memory ---"),
            QStringLiteral("Total Page File Size: ") + formatThousands(double(m.totalPageFile)),
            QStringLiteral("Available Page Size: ") + formatThousands(double(m.availPageFile)),
            QStringLiteral("Page File Used: %1%").arg(percentUsed(m.availPageFile, m.totalPageFile)),
            QStringLiteral("--- Virtual Memory ---"),
            QStringLiteral("Total Virtual Memory: ") + formatThousands(double(m.totalVirtual)),
            QStringLiteral("Available Virtual Memory: ") + formatThousands(double(m.availVirtual))};
}

bool pvGetMemInfo(QStringList& list) {
    list.clear();
    const MemStatus m = parseMemInfo(readSystemFile("/proc/meminfo"), readSystemFile("/proc/self/status"));
    // The lines are filled in even when the status is invalid, with 0 for the figures that could
    // not be read.
    list = memInfoLines(m);
    return m.valid;
}

ProcessorFacts parseCpuInfo(const QByteArray& cpuinfo, const QString& machine, int count) {
    ProcessorFacts p;
    p.count = count;
    const QString m = machine.toLower();
    if (m == "x86_64" || m == "amd64") {
        p.architecture = 9;
        p.processorType = 8664;
    } else if (m.size() == 4 && m.startsWith('i') && m.endsWith("86")) {
        p.architecture = 0;
        // The digit after the "i" picks the type: "i386" gives 386, "i486" gives 486, and "i586"
        // and "i686" both give 586.
        const int gen = m.mid(1, 1).toInt();
        p.processorType = gen <= 3 ? 386 : gen == 4 ? 486 : 586;
    } else if (m == "aarch64" || m == "arm64") {
        p.architecture = 12;
    } else if (m.startsWith("arm")) {
        p.architecture = 5;
    }
    p.level = procValue(cpuinfo, "cpu family").toInt();
    const int model = procValue(cpuinfo, "model").toInt();
    const int stepping = procValue(cpuinfo, "stepping").toInt();
    // Model 158 and stepping 10 pack to 0x9E0A, which processorInfoLines takes apart again as
    // "Rev. 158.10". A missing key counts as 0.
    p.revision = ((model & 0xFF) << 8) | (stepping & 0xFF);
    return p;
}

QString processorTypeText(int processorType) {
    switch (processorType) {
    case 386:
        return QStringLiteral(" 386");
    case 486:
        return QStringLiteral(" 486");
    case 586:
        return QStringLiteral(" Pentium");
    case 4000:
        return QStringLiteral(" MIPS Risc 4000");
    case 21064:
        return QStringLiteral(" ALPHA");
    default:
        return QString();
    }
}

QStringList processorInfoLines(const ProcessorFacts& p, int mhz) {
    // Types without a text, among them 8664 for x64 and the 0 left for ARM, are shown as
    // "Unknown".
    QString type = processorTypeText(p.processorType);
    if (type.isEmpty())
        type = QStringLiteral("Unknown");
    return {QStringLiteral("Processor ID: %1").arg(p.architecture),
            QStringLiteral("Numbers of Processors: %1").arg(p.count),
            QStringLiteral("Processor Type: ") + type,
            QStringLiteral("Level %1  Rev. %2.%3").arg(p.level).arg(p.revision >> 8).arg(p.revision & 0xFF),
            QStringLiteral("Processor Speed: ") + QStringLiteral("%1 mHz").arg(mhz)};
}

bool pvGetProcessorInfo(QStringList& list) {
    list.clear();
    // sysconf returns -1 on failure; the fallback may in turn return 0 when the count is not
    // known.
    long n = sysconf(_SC_NPROCESSORS_ONLN);
    if (n < 1)
        n = long(std::thread::hardware_concurrency());
    list = processorInfoLines(parseCpuInfo(readSystemFile("/proc/cpuinfo"), machineName(), int(n)),
                              pvGetCpuSpeed());
    return true;
}

double cpuSpeedMHzFrom(const QByteArray& baseKHz, const QByteArray& maxKHz, const QByteArray& cpuinfo) {
    // The base frequency comes before the maximum. "3600000" with its line end trimmed gives
    // 3600.0 MHz; an empty, unreadable or zero figure passes on to the next source.
    for (const QByteArray& khz : {baseKHz, maxKHz}) {
        bool ok = false;
        const long long v = khz.trimmed().toLongLong(&ok);
        if (ok && v > 0)
            return double(v) / 1000.0;
    }
    bool ok = false;
    const double mhz = procValue(cpuinfo, "cpu MHz").toDouble(&ok);
    return ok && mhz > 0 ? mhz : 0.0;
}

int cpuSpeedFrom(const QByteArray& baseKHz, const QByteArray& maxKHz, const QByteArray& cpuinfo) {
    const double mhz = cpuSpeedMHzFrom(baseKHz, maxKHz, cpuinfo);
    // Rounds to the nearest whole MHz, so 2394.6 gives 2395, and anything below 1 becomes 1.
    return mhz >= 1 ? int(std::lround(mhz)) : 1;
}

int pvGetCpuSpeed() {
    // On systems without these cpufreq files the reads come back empty, and the speed is then
    // taken from /proc/cpuinfo.
    return cpuSpeedFrom(readSystemFile("/sys/devices/system/cpu/cpu0/cpufreq/base_frequency"),
                        readSystemFile("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq"),
                        readSystemFile("/proc/cpuinfo"));
}

bool pvGetOSRegistrationInfo(QStringList& list) {
    list.clear();
    // The owner is the user's full name from the account (the user name when it has none).
    const platform::UserAccount account = platform::currentUserAccount();
    const QString owner = account.fullName.isEmpty() ? account.name : account.fullName;
    list << QStringLiteral("Registered Owner: ") + owner << QStringLiteral("Organization: ")
         << QStringLiteral("SN: ");
    return true;
}

} // namespace ui
