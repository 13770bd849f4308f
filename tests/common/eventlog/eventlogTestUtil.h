#pragma once
// Shared pieces of the event-log tests: a temporary station folder with a hand-set clock, and
// readers for what the writer left in its files and its queue.

#include "common/eventlog/pvLogThread.h"
#include "common/programFolder.h"
#include "platform/clock.h"
#include "platform/datetime.h"

#include <QByteArray>
#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <ostream>
#include <thread>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace eventlog::test {

// The lines of a file, which must each end in CR LF (unless the file may be read while it is
// being written: then a last partial line is left out).
inline QStringList fileLines(const QString& path, bool whileWritten = false) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QByteArray all = f.readAll();
    QStringList lines;
    qsizetype from = 0;
    while (from < all.size()) {
        qsizetype end = all.indexOf("\r\n", from);
        if (end < 0) {
            if (whileWritten)
                break;
            ADD_FAILURE() << "line without CR LF at the end of " << path.toStdString();
            lines << QString::fromLatin1(all.mid(from));
            break;
        }
        lines << QString::fromLatin1(all.mid(from, end - from));
        from = end + 2;
    }
    return lines;
}

inline QStringList takeAll(TLogQueue* queue) {
    QStringList out;
    QString line;
    while (queue && queue->PopFromQueue(line))
        out << line;
    return out;
}

// Polls until the condition holds or the time is up.
inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 20000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

inline platform::TDateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    return platform::EncodeDate(y, mo, d) + platform::EncodeTime(h, mi, s, ms);
}

// A temporary station folder (CORVANE_HOME) and a clock the test sets.
class EventLogTest : public ::testing::Test {
protected:
    EventLogTest() : clock_(at(2009, 11, 30, 10, 20, 30, 456)), scoped_(clock_) {}

    QString path(const QString& name) const { return dir_.path() + "/" + name; }
    static void writeFile(const QString& name, const QByteArray& bytes) {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << name.toStdString();
        f.write(bytes);
    }

    testsupport::ProgramFolder dir_;
    platform::ManualClock clock_;
    platform::ScopedClock scoped_;
};

} // namespace eventlog::test
