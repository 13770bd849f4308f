// Receive and send latency of the serial COM thread on a pseudo-terminal, against bare reads and
// writes of the same bytes on the same kind of terminal: a packet written at the far end until
// the owner window has its record, and a text handed to SendText until the far end has read it
// whole. Median and 99th percentile of each, and their ratios to the bare figures.
//
//     automation_com_bench [packets] [--summary]     (2000)

#include "../summary.h"
#include "corvane/automation/cvCOMThread.h"

#include <QCoreApplication>
#include <QEvent>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double micros(Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

struct Figures {
    double median = 0, p99 = 0;
};

// For 2000 samples the 99th percentile is v[1980]; for 10 it is v[9], the largest. The min keeps
// the index inside the list, and an empty list gives zeros.
Figures figures(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    if (v.empty())
        return {};
    return {v[v.size() / 2], v[std::min(v.size() - 1, std::size_t(double(v.size()) * 0.99))]};
}

// write may accept only part of the bytes, so the loop goes on from where it stopped. An error or
// a write of nothing ends it with false.
bool writeAll(int fd, const QByteArray& b) {
    qsizetype at = 0;
    while (at < b.size()) {
        const ssize_t n = ::write(fd, b.constData() + at, size_t(b.size() - at));
        if (n <= 0)
            return false;
        at += n;
    }
    return true;
}

// Reads from fd until n bytes arrived.
bool readBytes(int fd, qsizetype n) {
    char buf[256];
    qsizetype got = 0;
    while (got < n) {
        pollfd p{fd, POLLIN, 0};
        // The 2 seconds apply to each wait and not to the whole text, so a lost byte ends the run
        // instead of hanging it.
        if (poll(&p, 1, 2000) <= 0)
            return false;
        const ssize_t r = ::read(fd, buf, sizeof buf);
        if (r <= 0)
            return false;
        // A read takes whatever is waiting, even beyond n. The callers therefore keep just one
        // text under way in each direction.
        got += r;
    }
    return true;
}

// Lives in the main thread, where Qt delivers the events posted to it. The counter thus changes
// only while main pumps events and needs no lock.
class Owner : public QObject {
public:
    int packets = 0;

protected:
    void customEvent(QEvent* e) override {
        // The type has to be checked first, because the static_cast below is valid only for this
        // kind of event.
        if (e->type() != platform::PostedMessage::eventType())
            return;
        auto* m = static_cast<platform::PostedMessage*>(e);
        if (auto* r = m->recordAs<automation::TWM_COMThreadMsg>(); r && r->MsgKind == automation::cmkData)
            ++packets;
    }
};

} // namespace

int main(int argc, char** argv) {
    const bool summary = benchsummary::takeFlag(argc, argv);
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::max(10, std::atoi(argv[1])) : 2000;

    int master = -1, slave = -1;
    char name[128] = {};
    termios raw{};
    // Raw mode turns off echo, line buffering and newline translation. With echo on, a packet
    // written to the master would come back there and be taken for part of a command.
    cfmakeraw(&raw);
    if (openpty(&master, &slave, name, &raw, nullptr) != 0) {
        std::fprintf(stderr, "no pseudo-terminal\n");
        return 1;
    }
    const QByteArray packet = "S0L2,1,0,0,0,0,0,0,0\r\n";
    const QByteArray command = "*0034*0057*0SL";

    // Bare reads and writes on the terminal.
    std::vector<double> bareReceive, bareSend;
    // Runs before the COM thread is started: both read the slave side, and two readers would take
    // bytes from each other.
    for (int i = 0; i < count; ++i) {
        auto t0 = Clock::now();
        if (!writeAll(master, packet) || !readBytes(slave, packet.size()))
            return 1;
        bareReceive.push_back(micros(Clock::now() - t0));
        t0 = Clock::now();
        if (!writeAll(slave, command) || !readBytes(master, command.size()))
            return 1;
        bareSend.push_back(micros(Clock::now() - t0));
    }

    // The same through the COM thread.
    Owner owner;
    automation::TcvCOMThread thread;
    // The owner and the device are set before Resume, so the thread finds them when it begins to
    // run.
    thread.OwnerHandle = &owner;
    thread.PortDevice = QString::fromLocal8Bit(name);
    thread.Resume();
    // Waits until the thread accepts an empty text, pumping events between the tries, for at most
    // 200 tries.
    for (int tries = 0; tries < 200 && !thread.SendText(QString()); ++tries)
        QCoreApplication::processEvents();
    std::vector<double> comReceive, comSend;
    for (int i = 0; i < count; ++i) {
        // The count is taken before the packet is written, so its record is recognised however
        // soon it arrives.
        const int before = owner.packets;
        auto t0 = Clock::now();
        if (!writeAll(master, packet))
            return 1;
        // Pumps without sleeping, since a sleep would add its own length to the latency. After 2e6
        // microseconds, which is 2 seconds, the run is given up.
        while (owner.packets == before) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            if (micros(Clock::now() - t0) > 2e6)
                return 1;
        }
        comReceive.push_back(micros(Clock::now() - t0));
        t0 = Clock::now();
        // The time covers the hand-over to the thread and its write, up to the last byte read at
        // the far end.
        if (!thread.SendText(QString::fromLatin1(command)) || !readBytes(master, command.size()))
            return 1;
        comSend.push_back(micros(Clock::now() - t0));
    }
    // The thread has to end before the terminal is closed and before its owner is destroyed.
    thread.PostQuit();
    thread.WaitFor();
    ::close(master);
    ::close(slave);

    const Figures br = figures(bareReceive), bs = figures(bareSend), cr = figures(comReceive), cs = figures(comSend);
    std::printf("%d packets and %d sends on a pseudo-terminal (microseconds)\n", count, count);
    std::printf("%-28s %10s %10s\n", "", "median", "p99");
    std::printf("%-28s %10.1f %10.1f\n", "bare receive", br.median, br.p99);
    std::printf("%-28s %10.1f %10.1f\n", "COM thread receive", cr.median, cr.p99);
    std::printf("%-28s %10.1f %10.1f\n", "bare send", bs.median, bs.p99);
    std::printf("%-28s %10.1f %10.1f\n", "COM thread send", cs.median, cs.p99);
    // A ratio of 1 would mean that the thread adds nothing to the bare transfer; 3 means three
    // times its latency.
    std::printf("receive ratio (median, p99)  %10.2f %10.2f\n", cr.median / br.median, cr.p99 / br.p99);
    std::printf("send ratio (median, p99)     %10.2f %10.2f\n", cs.median / bs.median, cs.p99 / bs.p99);
    if (summary) {
        benchsummary::line("receive_median_us", cr.median);
        benchsummary::line("receive_p99_us", cr.p99);
        benchsummary::line("receive_ratio_median", cr.median / br.median);
        benchsummary::line("send_median_us", cs.median);
        benchsummary::line("send_p99_us", cs.p99);
        benchsummary::line("send_ratio_median", cs.median / bs.median);
    }
    return 0;
}
