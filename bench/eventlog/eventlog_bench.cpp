// Sustained lines per second of the queued event-log writer against a plain buffered append of
// the same stamped lines to one file, printed as a ratio.
//
//   eventlog_bench [lines] [folder]     (defaults: 200000 lines, a temporary folder)
//
// The writer is timed from the first push until its queue is empty, in its single-file mode and
// in its daily mode; the plain append stamps, encodes and writes each line through one buffered
// file that stays open.

#include "common/eventlog/pvLogThread.h"
#include "platform/clock.h"
#include "platform/syncevent.h"
#include "platform/textcodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <thread>

using namespace eventlog;
using Clock = std::chrono::steady_clock;

namespace {

double seconds(Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
}

QStringList makeLines(int n) {
    QStringList lines;
    lines.reserve(n);
    for (int i = 0; i < n; ++i)
        lines << QString("[Corvane 2 ] Benchmark line %1: cart 012345 played on deck 2, length 00:03:21.")
                     .arg(i);
    return lines;
}

struct WriterResult {
    double pushSeconds = 0;
    double totalSeconds = 0;
};

WriterResult runWriter(const QStringList& lines, const QString& folder, bool daily) {
    platform::SyncEvent ready(true, false);
    TpvLogThread w;
    w.DailyLog = daily;
    w.LogFolder = folder;
    w.SingleLogFileName = folder + "/single.txt";
    w.MaxLogSizeK = 2000000000 / 1000;
    w.ReadyEvent = &ready;
    w.Resume();
    ready.wait(-1);
    WriterResult r;
    auto start = Clock::now();
    for (const QString& l : lines)
        w.PushLine(l);
    r.pushSeconds = seconds(start);
    while (w.GetQueueItemCount() > 0)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    r.totalSeconds = seconds(start);
    w.Terminate();
    w.WaitFor();
    return r;
}

double runPlain(const QStringList& lines, const QString& folder) {
    QFile f(folder + "/plain.txt");
    auto start = Clock::now();
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return -1;
    for (const QString& l : lines) {
        QByteArray bytes = platform::toStationText(TLogQueue::Stamp(platform::Now()) + l);
        bytes += "\r\n";
        f.write(bytes);
    }
    f.close();
    return seconds(start);
}

} // namespace

int main(int argc, char** argv) {
    int n = argc > 1 ? std::atoi(argv[1]) : 200000;
    if (n <= 0)
        n = 200000;
    QTemporaryDir tmp;
    QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : tmp.path();
    QDir().mkpath(folder);
    const QStringList lines = makeLines(n);

    const double plain = runPlain(lines, folder);
    if (plain < 0) {
        std::fprintf(stderr, "cannot write to %s\n", qPrintable(folder));
        return 1;
    }
    const double plainRate = n / plain;
    std::printf("lines: %d, folder: %s\n", n, qPrintable(folder));
    std::printf("%-22s %12.0f lines/s\n", "plain buffered append", plainRate);
    for (bool daily : {false, true}) {
        WriterResult r = runWriter(lines, folder, daily);
        const double rate = n / r.totalSeconds;
        std::printf("%-22s %12.0f lines/s (pushing alone: %.0f lines/s), writer/plain = %.3f\n",
                    daily ? "writer, daily file" : "writer, single file", rate, n / r.pushSeconds,
                    rate / plainRate);
    }
    return 0;
}
