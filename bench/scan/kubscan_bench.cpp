// Scan of 20,000 generated Kub files by the audio-folder scanner, against a plain loop that opens
// each file and reads its first 2048 bytes. Prints both times and their ratio.
//   kubscan_bench [file count] [worker count] [--summary]
// KUBSCAN_LOG=file turns the scanner's detailed log on and writes it to that file.
// The scanner's time runs from its start to its completion message; it includes its fixed
// settling pauses (about 0.6 s: the queue thread's 100 ms and 50 ms polls and its 500 ms pause
// before it reports).

#include "bench/summary.h"
#include "common/scan/Kub_Thread.h"
#include "common/scan/scanThreadMsgs.h"
#include "platform/messages.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Builds one 3072-byte file image in memory: a 2048-byte header, as much as plainLoop reads, and
// 1024 zero bytes after it. Only the description and the block count depend on i; numbers wider
// than a byte are stored low byte first.
QByteArray kubFile(int i) {
    QByteArray b(2048 + 1024, '\0');
    // Copies the 20 characters without a terminator; the zero fill of the array supplies the bytes
    // after each text.
    std::memcpy(b.data(), "Kub File Version 1.3", 20);
    const QByteArray desc = "Generated cart " + QByteArray::number(i);
    std::memcpy(b.data() + 37, desc.constData(), std::size_t(desc.size()));
    std::memcpy(b.data() + 80, "3:30", 4);
    // The factor runs from 10 to 209 and repeats every 200 files, so the count lies between 14110
    // and 294899. For i = 0, 14110 (0x371E) is stored as 1E 37 00 00.
    const std::uint32_t blocks = 1411u * std::uint32_t(10 + i % 200);
    for (int k = 0; k < 4; ++k)
        b[105 + k] = char(blocks >> (8 * k));
    b[109] = 0x08;
    b[110] = char(0xC0);
    b[111] = char(39000 & 0xFF), b[112] = char(39000 >> 8);
    b[113] = char(39100 & 0xFF), b[114] = char(39100 >> 8);
    b[124] = 1;
    const std::uint32_t marker = 0xFE7F808F;
    for (int k = 0; k < 4; ++k)
        b[252 + k] = char(marker >> (8 * k));
    return b;
}

// The baseline time in seconds. A file that does not open is skipped, which shows only as a byte
// total below 2048 per path; the time is returned all the same.
double plainLoop(const QStringList& paths) {
    const auto start = Clock::now();
    char buf[2048];
    long total = 0;
    for (const QString& p : paths) {
        const int fd = ::open(QFile::encodeName(p).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        total += ::read(fd, buf, sizeof buf);
        ::close(fd);
    }
    const double secs = std::chrono::duration<double>(Clock::now() - start).count();
    if (total != long(paths.size()) * 2048)
        std::fprintf(stderr, "plain loop read %ld bytes\n", total);
    return secs;
}

// Takes the scanner's messages on the thread that pumps events in scanOnce, so done and text are
// written and read by one thread and need no lock.
class Sink : public QObject {
public:
    bool done = false;
    QString text;

protected:
    void customEvent(QEvent* e) override {
        if (e->type() != platform::PostedMessage::eventType())
            return;
        auto* r = static_cast<platform::PostedMessage*>(e)->recordAs<scan::TThreadTextMsg>();
        // Either kind of completion ends the wait, so a scan that reports an empty result does not
        // leave scanOnce looping.
        if (r && (r->Kind == scan::kmScanComplete || r->Kind == scan::kmScanCompleteEmpty)) {
            done = true;
            text = r->Text;
        }
    }
};

double scanOnce(const QString& folder, const QString& work, int workers) {
    // Declared before the scanner so that it is destroyed after it: the scanner holds a pointer to
    // it as Owner.
    Sink sink;
    scan::TKub_Thread scanner({folder}, getenv("KUBSCAN_LOG") != nullptr, false, "*.Kub",
                              work + "/RBINVZZ.DAT", work + "/scan.EIF");
    scanner.ScanLogFileName =
        getenv("KUBSCAN_LOG") ? QString::fromLocal8Bit(getenv("KUBSCAN_LOG")) : work + "/scan.log";
    scanner.WorkerCount = workers;
    scanner.Owner = &sink;
    const auto start = Clock::now();
    scanner.Resume();
    // No event loop runs here, so posted messages reach the sink only through this call. The sleep
    // can add about a millisecond to the measured time.
    while (!sink.done) {
        QCoreApplication::sendPostedEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Taken before the quit message and the wait, so that the thread's shutdown is not counted.
    const double secs = std::chrono::duration<double>(Clock::now() - start).count();
    scanner.PostThreadMessage(platform::msg::WM_KUBTHREADQUIT);
    scanner.WaitFor();
    QCoreApplication::sendPostedEvents();
    std::printf("  %s\n", sink.text.toLocal8Bit().constData());
    return secs;
}

} // namespace

int main(int argc, char** argv) {
    const bool summary = benchsummary::takeFlag(argc, argv);
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20000;
    const int workers = argc > 2 ? std::max(1, std::atoi(argv[2])) : 4;
    QTemporaryDir dir;
    const QString folder = dir.path() + "/audio";
    QDir().mkpath(folder);
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        const QString p = QString("%1/%2.Kub").arg(folder).arg(100000 + i);
        QFile f(p);
        if (!f.open(QIODevice::WriteOnly) || f.write(kubFile(i)) != 2048 + 1024) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(p));
            return 1;
        }
        paths << p;
    }
    std::printf("%d Kub files, %d workers\n", count, workers);
    plainLoop(paths); // warm the cache
    // The best of three rounds counts, which damps disturbance from other load; the two
    // measurements alternate so that both meet similar conditions.
    double bestPlain = 1e9, bestScan = 1e9;
    for (int round = 0; round < 3; ++round) {
        bestPlain = std::min(bestPlain, plainLoop(paths));
        bestScan = std::min(bestScan, scanOnce(folder, dir.path(), workers));
    }
    std::printf("plain loop (open, read 2048 bytes, close): %.3f s\n", bestPlain);
    std::printf("scanner (start to completion message):     %.3f s\n", bestScan);
    std::printf("ratio scanner / plain loop:                %.2f\n", bestScan / bestPlain);
    // With a scan of 0.9 s and a plain loop of 0.2 s, the ratio above is 4.50 and this one 2.00.
    std::printf("ratio without the 500 ms pause before the completion message: %.2f\n",
                (bestScan - 0.5) / bestPlain);
    if (summary) {
        benchsummary::line("files", count);
        benchsummary::line("workers", workers);
        benchsummary::line("plain_s", bestPlain);
        benchsummary::line("scan_s", bestScan);
    }
    return 0;
}
