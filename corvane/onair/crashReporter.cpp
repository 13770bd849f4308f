// The crash reporter: errors that leave an event handler, and fatal signals.

#include "corvane/onair/crashReporter.h"

#include "common/eventlog/pvAppEventLog.h"
#include "common/eventlog/pvLogThread.h"
#include "platform/clock.h"
#include "platform/files.h"

#include <QDateTime>
#include <QFileInfo>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cxxabi.h>
#include <exception>
#include <execinfo.h>
#include <fcntl.h>
#include <initializer_list>
#include <typeinfo>
#include <unistd.h>

namespace onair {

namespace {

const QString kSource = QStringLiteral("Corvane 2");

// The reporter constructed last, not owned; its destructor clears the pointer.
TCrashReporter* gReporter = nullptr;

// ---- the fatal-signal side: everything the handler needs is prepared beforehand in fixed
// buffers, so that the handler itself only calls time, open, write, close, backtrace and raise.

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// Plain arrays instead of QString, because a signal handler must not allocate. The flag daily
// tells whether folder and tail are filled or singleFile is.
struct FatalLogTarget {
    char folder[2048] = {};     // the daily file's folder, ending in "/"
    char tail[256] = {};        // what follows the date in the daily file's name
    char singleFile[2048] = {}; // the single file when not daily
    bool daily = false;
    // Noted ahead because a time zone conversion has no place in a signal handler. A clock change
    // shows only after the next setEventLog.
    long utcOffsetSeconds = 0;
};

FatalLogTarget gTarget;
// Set on entry, so that a second fatal signal raised while reporting skips the report and goes
// straight to the default action.
volatile std::sig_atomic_t gInFatalHandler = 0;
// The actions found at installation, in the order of kFatalSignals, to be put back by the same
// index.
struct sigaction gPrevious[std::size(kFatalSignals)];
char* gAltStack = nullptr;

void copyInto(char* buffer, std::size_t size, const QString& text) {
    const QByteArray bytes = text.toLocal8Bit();
    // Text that is too long is cut at size - 1 bytes, which leaves room for the closing zero.
    const std::size_t n = std::min<std::size_t>(std::size_t(bytes.size()), size - 1);
    std::memcpy(buffer, bytes.constData(), n);
    buffer[n] = 0;
}

void safeWrite(int fd, const char* text) {
    std::size_t left = std::strlen(text);
    while (left > 0) {
        // write may take only a part of the text, so the loop goes on with the rest. An error or a
        // 0 gives up silently, as there is nowhere left to report it.
        const ssize_t n = ::write(fd, text, left);
        if (n <= 0)
            return;
        text += n;
        left -= std::size_t(n);
    }
}

// The parts one after another into out (which must hold them all).
void joinInto(char* out, std::initializer_list<const char*> parts) {
    // strcat needs a terminated string to append to.
    out[0] = 0;
    for (const char* part : parts)
        std::strcat(out, part);
}

// Decimal digits of value, at least width of them, into out (which holds 24 characters).
void formatNumber(char* out, long long value, int width) {
    char digits[24];
    int n = 0;
    const bool negative = value < 0;
    // Negating in unsigned arithmetic works for the smallest long long too, whose positive value a
    // long long cannot hold.
    unsigned long long v = negative ? 0ULL - static_cast<unsigned long long>(value) : value;
    do {
        // The digits come out last one first: 7 with width 2 stores '7', then the filling '0', and
        // the copy from the end gives "07".
        digits[n++] = char('0' + v % 10);
        v /= 10;
    } while (v != 0 && n < 20);
    while (n < width && n < 20)
        digits[n++] = '0';
    int i = 0;
    if (negative)
        out[i++] = '-';
    while (n > 0)
        out[i++] = digits[--n];
    out[i] = 0;
}

// The civil date of a day count since 1970 (Howard Hinnant's days_from_civil inverted).
void civilFromDays(long long z, int& y, unsigned& m, unsigned& d) {
    // Moves day 0 to a 1 March, so that a leap day is the last day of the counted year. For 1
    // January 1970, z = 719468, era = 4, doe = 135080, yoe = 369, doy = 306 and mp = 10, which
    // gives d = 1, m = 1 and y = 1969 + 1.
    z += 719468;
    // Division cuts toward zero; the 146096 taken off first makes it round down for negative days.
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long yy = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    // January and February are months 10 and 11 of a year counted from March, so they belong to
    // the next calendar year.
    y = int(yy + (m <= 2));
}

const char* signalName(int sig) {
    switch (sig) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGFPE:
        return "SIGFPE";
    case SIGILL:
        return "SIGILL";
    case SIGABRT:
        return "SIGABRT";
    default:
        return "signal";
    }
}

// Uses only prepared buffers and the calls listed above, since the heap or a lock may be in any
// state when the signal arrives. The report is written first, then the signal is raised again, so
// the program still ends with that signal and its parent sees the true cause.
void onFatalSignal(int sig, siginfo_t*, void*) {
    if (gInFatalHandler == 0) {
        gInFatalHandler = 1;
        const long long local = static_cast<long long>(std::time(nullptr)) + gTarget.utcOffsetSeconds;
        long long days = local / 86400;
        long long secs = local % 86400;
        // The remainder is negative before 1970: local = -1 gives days 0 and secs -1, corrected to
        // day -1 and second 86399.
        if (secs < 0) {
            secs += 86400;
            --days;
        }
        int year = 0;
        unsigned month = 0, day = 0;
        civilFromDays(days, year, month, day);
        char y[24], mo[24], d[24], h[24], mi[24], s[24], num[24];
        formatNumber(y, year, 4);
        formatNumber(mo, month, 2);
        formatNumber(d, day, 2);
        formatNumber(h, secs / 3600, 2);
        formatNumber(mi, secs / 60 % 60, 2);
        formatNumber(s, secs % 60, 2);
        formatNumber(num, sig, 1);

        // Holds the longest daily path: 2047 bytes of folder, 8 of date, 255 of tail and the
        // closing zero make 2311.
        char path[2400];
        if (gTarget.daily)
            joinInto(path, {gTarget.folder, y, mo, d, gTarget.tail});
        else
            joinInto(path, {gTarget.singleFile});
        // O_APPEND puts each write at the end of the file, even when the event log is writing to
        // it too. With an empty path or a failed open the report goes to the standard error.
        int fd = path[0] ? ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644) : -1;
        if (fd < 0)
            fd = STDERR_FILENO;
        // The event log's own time stamp, "yyyy-mm-dd hh:nn:ss.zzz ".
        char stamp[80];
        // The time call knows whole seconds only, so the milliseconds are always 000.
        joinInto(stamp, {y, "-", mo, "-", d, " ", h, ":", mi, ":", s, ".000 "});
        safeWrite(fd, stamp);
        safeWrite(fd, "[Corvane 2 ] Fatal signal ");
        safeWrite(fd, num);
        safeWrite(fd, " (");
        safeWrite(fd, signalName(sig));
        safeWrite(fd, "), the program ends. Backtrace: [CrashReporter]\r\n");
        void* frames[64];
        const int count = ::backtrace(frames, 64);
        ::backtrace_symbols_fd(frames, count, fd);
        safeWrite(fd, stamp);
        safeWrite(fd, "[Corvane 2 ] End of backtrace. [CrashReporter]\r\n");
        if (fd != STDERR_FILENO)
            ::close(fd);
    }
    // The default action ends the program with the signal (SA_RESETHAND restored it).
    std::signal(sig, SIG_DFL);
    ::raise(sig);
}

void installFatalSignalHandlers() {
    // backtrace() loads its unwinder on first use; that must not happen inside the handler.
    void* warmUp[4];
    ::backtrace(warmUp, 4);
    // Made once and kept for the life of the process. A stack overflow leaves no room for the
    // handler on the normal stack; the alternate one serves only the thread that runs this
    // installation.
    if (!gAltStack) {
        constexpr std::size_t kAltStackSize = 64 * 1024;
        gAltStack = static_cast<char*>(std::malloc(kAltStackSize));
        stack_t ss{};
        ss.ss_sp = gAltStack;
        ss.ss_size = kAltStackSize;
        ::sigaltstack(&ss, nullptr);
    }
    struct sigaction sa {};
    sa.sa_sigaction = onFatalSignal;
    sigemptyset(&sa.sa_mask);
    // SA_SIGINFO selects the handler form with three arguments, SA_RESETHAND restores the default
    // action on entry, and SA_ONSTACK switches to the alternate stack.
    sa.sa_flags = SA_SIGINFO | SA_RESETHAND | SA_ONSTACK;
    for (std::size_t i = 0; i < std::size(kFatalSignals); ++i)
        ::sigaction(kFatalSignals[i], &sa, &gPrevious[i]);
}

void removeFatalSignalHandlers() {
    for (std::size_t i = 0; i < std::size(kFatalSignals); ++i)
        ::sigaction(kFatalSignals[i], &gPrevious[i], nullptr);
}

// Turns "St13runtime_error" into "std::runtime_error"; a name that cannot be decoded is returned
// as it is. The buffer comes from malloc, so free releases it, and a null pointer does no harm
// there.
QString demangled(const char* name) {
    int status = 0;
    char* text = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    QString result = status == 0 && text ? QString::fromLatin1(text) : QString::fromLatin1(name);
    std::free(text);
    return result;
}

QStringList currentBacktrace() {
    void* frames[64];
    const int count = ::backtrace(frames, 64);
    QStringList lines;
    char** symbols = ::backtrace_symbols(frames, count);
    // Without memory for the symbols the bare addresses are listed instead.
    for (int i = 0; i < count; ++i)
        lines << (symbols ? QString::fromLocal8Bit(symbols[i]) : QString::asprintf("%p", frames[i]));
    // The symbol strings lie in one block with the array, so a single free releases them all.
    std::free(symbols);
    return lines;
}

} // namespace

QString crashReportName(qint64 msecsSinceEpoch) {
    // Local time to the second, so two errors within the same second get the same name.
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch);
    return kSource + '_' + t.toString(QStringLiteral("yyyyMMdd_HHmmss")) + QStringLiteral(".ELF");
}

TCvApplication::TCvApplication(int& argc, char** argv) : QApplication(argc, argv) {}

// Qt event delivery passes through here, which makes it the one place to stop an exception before
// it unwinds through the message loop.
bool TCvApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // Rethrown inside the reporting call, which names the error's class.
        const QString where =
            QStringLiteral("event %1 to %2 \"%3\"")
                .arg(int(event->type()))
                .arg(QString::fromLatin1(receiver ? receiver->metaObject()->className() : "?"),
                     receiver ? receiver->objectName() : QString());
        // A throw without an operand passes on the exception this catch block is still handling,
        // so it works only when called from inside the block. The false that comes back tells Qt
        // the event was not handled.
        return deliverReportingErrors([]() -> bool { throw; }, where);
    }
}

bool deliverReportingErrors(const std::function<bool()>& deliver, const QString& where) {
    QString className, message;
    try {
        return deliver();
    } catch (const std::exception& e) {
        // typeid on the reference gives the class actually thrown, not std::exception.
        className = demangled(typeid(e).name());
        message = QString::fromLocal8Bit(e.what());
    } catch (...) {
        // Names types outside std::exception as well: a thrown 5 is reported as "int". Without
        // type information the name is "unknown".
        const std::type_info* type = abi::__cxa_current_exception_type();
        className = type ? demangled(type->name()) : QStringLiteral("unknown");
        message = QStringLiteral("unknown error");
    }
    // Reached after the catch blocks have ended; the exception is gone by now, which is why its
    // class and message were copied into strings.
    if (TCrashReporter* reporter = TCrashReporter::active())
        reporter->report(className, message, where);
    else
        eventlog::pLogEvent(kSource, "Unhandled exception " + className + ": " + message, 0);
    return false;
}

TCrashReporter::TCrashReporter(Handler handler) : handler_(std::move(handler)) {
    gReporter = this;
    installFatalSignalHandlers();
    // Gives the handler a default target until the event log is known. A signal before the first
    // target is set finds an empty path and reports to the standard error.
    setEventLog(nullptr);
}

TCrashReporter::~TCrashReporter() {
    // Only the reporter registered last takes the signal handlers down; one that was replaced
    // leaves them in place.
    if (gReporter == this) {
        gReporter = nullptr;
        removeFatalSignalHandlers();
    }
}

TCrashReporter* TCrashReporter::active() {
    return gReporter;
}

// Takes a snapshot of the writer's settings: a later change of its mode or file name reaches the
// signal handler only with another call. The date is not part of it, since the handler works that
// out itself.
void TCrashReporter::setEventLog(const eventlog::TpvLogThread* writer) {
    // Filled as a local first, so that the allocating work is done before the signals are blocked
    // and only the copy happens under the block.
    FatalLogTarget t;
    const QDateTime now = QDateTime::currentDateTime();
    t.utcOffsetSeconds = now.offsetFromUtc();
    if (writer && writer->DailyLog) {
        const QFileInfo today(writer->GetDailyLogFileName(platform::Date()));
        t.daily = true;
        copyInto(t.folder, sizeof t.folder, platform::withTrailingSlash(today.path()));
        // The first eight characters of the name are the date, which the handler replaces by its
        // own; so the path stays right after midnight.
        copyInto(t.tail, sizeof t.tail, today.fileName().mid(8));
    } else {
        const QString single = writer && !writer->SingleLogFileName.isEmpty()
                                   ? writer->SingleLogFileName
                                   : platform::programFolder() + QStringLiteral("Corvane_EventLog.Txt");
        copyInto(t.singleFile, sizeof t.singleFile, single);
    }
    // The handler reads the target only when a signal arrives; block them while it changes.
    sigset_t block, old;
    sigemptyset(&block);
    for (int sig : kFatalSignals)
        sigaddset(&block, sig);
    ::pthread_sigmask(SIG_BLOCK, &block, &old);
    gTarget = t;
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

// Writes the report file before asking the handler, so the file is there even if the program ends
// from within the handler.
void TCrashReporter::report(const QString& className, const QString& message, const QString& where) {
    const QString name = platform::programFolder() + crashReportName(QDateTime::currentMSecsSinceEpoch());
    QStringList lines;
    lines << kSource + QStringLiteral(" error report")
          << "Date: " + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
          << "Error class: " + className << "Message: " + message << "While delivering: " + where
          << QStringLiteral("Backtrace:");
    // Taken after the exception has unwound the stack, so it shows the way to the delivery and not
    // the place of the throw.
    lines << currentBacktrace();
    QString error;
    TUnhandledError e{className, message, name};
    if (!platform::writeFileAtomically(name, (lines.join(QStringLiteral("\r\n")) + "\r\n").toLocal8Bit(),
                                       &error)) {
        eventlog::pLogEvent(
            kSource, "Unable to write the error report " + name + ": " + error + " [CrashReporter]", 0);
        // An empty name tells the handler that there is no report file.
        e.reportFile.clear();
    }
    // An error inside the handler's own question is only logged.
    if (reporting_ || !handler_) {
        eventlog::pLogEvent(kSource, "Unhandled exception " + className + ": " + message, 0);
        return;
    }
    // The handler may run a message loop of its own, whose events can fail and come back here; the
    // flag stops a second question on top of the first.
    reporting_ = true;
    handler_(e);
    reporting_ = false;
}

} // namespace onair
