#pragma once
// The crash reporter of the main program.
//
// An exception that leaves an event handler is caught where the application delivers the event
// (TCvApplication::notify): it is written with a backtrace to "Corvane 2_<yyyymmdd_hhnnss>.ELF"
// in the program folder and handed to the reporter's handler (the main window asks whether to
// show it); then the program goes on with the next event.
//
// A fatal signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) writes a backtrace to today's
// event-log file from the signal handler, with nothing but async-signal-safe calls, and ends the
// program with that signal.

#include <QApplication>
#include <QString>
#include <QStringList>

#include <functional>

namespace eventlog {
class TpvLogThread;
}

namespace onair {

// An error that left an event handler: its class, its message and the report file (empty when
// the report could not be written).
struct TUnhandledError {
    QString className;
    QString message;
    QString reportFile;
};

// The application object of the main program.
class TCvApplication : public QApplication {
public:
    TCvApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Runs one delivery; an exception leaving it is reported and false returned.
bool deliverReportingErrors(const std::function<bool()>& deliver, const QString& where);

// The name of the report file written at the local time (milliseconds since 1970).
QString crashReportName(qint64 msecsSinceEpoch);

// The reporter, installed by the main window for its lifetime (one at a time).
class TCrashReporter {
public:
    using Handler = std::function<void(const TUnhandledError&)>;
    explicit TCrashReporter(Handler handler);
    ~TCrashReporter();
    TCrashReporter(const TCrashReporter&) = delete;
    TCrashReporter& operator=(const TCrashReporter&) = delete;

    // Where the fatal-signal handler writes: today's daily file of the writer, or its single file.
    void setEventLog(const eventlog::TpvLogThread* writer);

    // The reporter in place (null when none).
    static TCrashReporter* active();
    // Writes the report of the error and hands it to the handler.
    void report(const QString& className, const QString& message, const QString& where);

private:
    Handler handler_;
    bool reporting_ = false;
};

} // namespace onair
