// How long the automation takes from its trigger to the engine's play command, with the real
// corvane (offscreen) and the test's own engine peer: an event's second until "5P...L1" arrives
// at the peer, and a relay closure written to the switcher's pseudo-terminal until the same. Each
// is set against a plain loop that does the same wait (until the second) or the same read (of
// the terminal) and the same write to a TCP peer. Median, 99th percentile and maximum of each in
// milliseconds, and their ratios.
//
//     automation_trigger_bench [samples] [--summary]     (200; the event part takes one second each)

#include "../summary.h"
#include "common/database/DMNexus.h"
#include "common/database/taskList.h"
#include "common/eventlog/pvLogThread.h"
#include "corvane/automation/deviceMap.h"
#include "corvane/automation/pvTaskObject.h"
#include "platform/dialogservice.h"
#include "programTestUtil.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTime>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

using namespace onairtest;

namespace {

using Steady = std::chrono::steady_clock;

// Matched as the beginning of a line by the peer, and sent by the plain loops too, so both sides
// are recognised in the same way. Its B001 is the cart that prepare gives to the play task.
const QByteArray PlayCommand = "5PB001L1";

// Events are due at a time of day, so their delay has to be taken on the system clock.
double wallMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}
// For intervals and time limits: this clock does not jump when the system time is set.
double steadyMs() {
    return std::chrono::duration<double, std::milli>(Steady::now().time_since_epoch()).count();
}

struct Figures {
    double median = 0, p99 = 0, max = 0;
};
// With 200 samples the 99th percentile is v[198]. With 100 or fewer it is the same value as the
// maximum.
Figures figures(std::vector<double> v) {
    if (v.empty())
        return {};
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v[std::min(v.size() - 1, std::size_t(double(v.size()) * 0.99))], v.back()};
}

// The engine's place: keeps when each play command arrived, on both clocks.
class Peer : public QObject {
public:
    // Both clocks are read on arrival, because the event part compares with a due time of day and
    // the closure part with a steady start time.
    struct Arrival {
        double wall;
        double steady;
    };
    std::vector<Arrival> plays;

    bool listen() {
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            // One signal can stand for several waiting connections, so all of them are taken.
            while (QTcpSocket* s = server_.nextPendingConnection())
                connect(s, &QTcpSocket::readyRead, this, [this, s] {
                    // TCP keeps no message borders. A part without its newline stays in the
                    // buffer: "5PB0" followed by "01L1" and a line end counts as one play, at the
                    // moment the end arrives.
                    buffer_ += s->readAll();
                    for (qsizetype at; (at = buffer_.indexOf('\n')) >= 0;) {
                        const QByteArray line = buffer_.left(at).trimmed();
                        buffer_.remove(0, at + 1);
                        if (line.startsWith(PlayCommand))
                            plays.push_back({wallMs(), steadyMs()});
                    }
                });
        });
        // Port 0 lets the system choose a free one, so port() has its value only after this call.
        return server_.listen(QHostAddress::LocalHost, 0);
    }
    quint16 port() const { return server_.serverPort(); }

private:
    QTcpServer server_;
    QByteArray buffer_;
};

// The peer's sockets live in this thread, so an arrival is noticed only while events are processed
// here. The loop does not sleep between rounds, which keeps the waiting from adding to the
// measured delay. The condition is tested before the time limit, so one that is already met
// succeeds even with no time left.
bool pumpUntil(const std::function<bool()>& done, int ms) {
    const double end = steadyMs() + ms;
    while (!done()) {
        if (steadyMs() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

// Returns the exit status, so main can report and leave in one statement.
int fail(const char* text) {
    std::fprintf(stderr, "automation_trigger_bench: %s\n", text);
    return 1;
}

// The station's database: the action that plays, a device whose relay 1 starts it without a
// lock-out; with events, one a second from the first.
class Database {
public:
    // Opens the station's database in this process, under the same home and ini file as the
    // program being measured. main keeps such an object only for the length of a block, once
    // before the program starts and once while it runs. ok stays false when the activation fails.
    explicit Database(const Station& station) {
        qputenv("CORVANE_HOME", station.path().toLocal8Bit());
        writer_.BeginWithoutThread();
        platform::setDialogService(&dialogs_);
        nexus_.LogThread = &writer_;
        nexus_.DBIniFileName = station.file("Corvane.ini");
        QString message;
        ok = nexus_.fActivateDatabase(QString(), true, QString(), false, message);
    }
    // Runs before the members are destroyed, so the global pointer is cleared while dialogs_ still
    // exists.
    ~Database() { platform::setDialogService(nullptr); }
    bool ok = false;

    // The device; the action in actionID.
    int prepare(int& actionID) {
        automation::TpvStartPlay play;
        play.ValidModes = 0x0F;
        play.PlayFromLog = false;
        play.CartMasks = "B001";
        play.Channel = 2;
        // The three records refer to each other by number: the device's map names the action, and
        // the action's list names the task. So the task is stored first, then the action, then the
        // device, and each number is read after its Post.
        database::TDbTable& tasks = nexus_.nxTblTasks;
        tasks.Insert();
        tasks.SetFieldValue("TaskName", "Play");
        tasks.SetFieldValue("TaskType", play.TaskType);
        tasks.SetFieldValue("Data", automation::TaskObjectData(play));
        tasks.Post();
        database::TDbTable& actions = nexus_.nxTblActions;
        actions.Insert();
        actions.SetFieldValue("ActionName", "Bench play");
        actions.SetFieldValue("Data", database::taskListToData(
                                          {database::TaskListLine("Play", {}, tasks.AsInteger("TaskID"))}));
        actions.Post();
        actionID_ = actions.AsInteger("ActionID");
        automation::TDeviceMap map;
        // Ties the closure of relay 1 to the action just stored, the same one that the events will
        // start.
        map.Rows = {{"Relay Inputs", 0, 0, {{"Relay 01", actionID_, 1, {{"Bench play", 0, 0, {}}}}}}};
        database::TDbTable& devices = nexus_.nxTblExtDevices;
        devices.Insert();
        devices.SetFieldValue("DeviceName", "Bench switcher");
        devices.SetFieldValue("DeviceType", 0);
        devices.SetFieldValue("DevicePort", 1);
        devices.SetFieldValue("Data", automation::WriteDeviceMap(map));
        devices.SetFieldValue("LockOut", QByteArray(32, '\0'));
        devices.Post();
        actionID = actionID_;
        // The device's number goes into the ini file as the audio switcher; without it the program
        // would not know which device the terminal stands for.
        return devices.AsInteger("DeviceID");
    }
    // With first at 10:00:15 and a count of 3 the events fall at 10:00:15, 10:00:16 and 10:00:17.
    // addSecs wraps at midnight, so a run may cross it, and the wide date range makes the events
    // valid on either day.
    void events(const QTime& first, int count, int actionID) {
        database::TDbTable& t = nexus_.nxTblEvents;
        automation::TpvEvent ev;
        ev.ValidModes = 0x0F;
        for (int i = 0; i < count; ++i) {
            t.Insert();
            t.SetFieldValue("EventTime", first.addSecs(i));
            t.SetFieldValue("EventDescription", QStringLiteral("Bench %1").arg(i));
            t.SetFieldValue("EventEnabled", true);
            t.SetDateTime("EventBegDate", platform::EncodeDate(2000, 1, 1));
            t.SetDateTime("EventEndDate", platform::EncodeDate(2099, 12, 31));
            t.SetFieldValue("EventActionID", actionID);
            t.SetFieldValue("Data", automation::TaskObjectData(ev));
            t.Post();
        }
    }

private:
    // The writer and the dialog service are declared before the nexus, so they are destroyed after
    // it and outlive its pointer to the writer.
    eventlog::TpvLogThread writer_;
    platform::HeadlessDialogService dialogs_;
    database::TDMNexus nexus_;
    int actionID_ = 0;
};

// Continues after a partial write; an error or a write of nothing gives false.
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

// Prints the measured figures, those of the plain loop and their quotients column by column. The
// last line divides median by median, so it is not the median of single ratios.
void report(const char* what, const Figures& f, const Figures& plain) {
    std::printf("%-34s %9.2f %9.2f %9.2f\n", what, f.median, f.p99, f.max);
    std::printf("%-34s %9.2f %9.2f %9.2f\n", "  plain loop", plain.median, plain.p99, plain.max);
    std::printf("%-34s %9.2f %9.2f %9.2f\n", "  ratio", f.median / plain.median, f.p99 / plain.p99,
                f.max / plain.max);
}

} // namespace

int main(int argc, char** argv) {
    const bool summary = benchsummary::takeFlag(argc, argv);
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::max(5, std::atoi(argv[1])) : 200;
    // A directory given from outside wins; the built-in default is used only when none is set.
    if (qEnvironmentVariableIsEmpty("CV_BINARY_DIR"))
        qputenv("CV_BINARY_DIR", CV_BINARY_DIR_DEFAULT);

    int master = -1, slave = -1;
    char name[128] = {};
    termios raw{};
    // Without raw mode the terminal would echo the closures and translate their line ends.
    cfmakeraw(&raw);
    if (openpty(&master, &slave, name, &raw, nullptr) != 0)
        return fail("no pseudo-terminal");

    // Has to listen before the ini file is written, because the port it was given goes into that
    // file.
    Peer peer;
    if (!peer.listen())
        return fail("no peer");
    Station station;
    int deviceID = 0, actionID = 0;
    {
        // The block closes this process's database again before the program is started on it.
        Database db(station);
        if (!db.ok)
            return fail("no database");
        deviceID = db.prepare(actionID);
    }
    // Leads the program to this bench on both sides: its engine connection goes to the peer's
    // port, and its COM1 is the slave side of the terminal.
    station.writeIni("[TCPIP]\r\nIPAddress=127.0.0.1\r\nListenPort=" + QByteArray::number(peer.port()) +
                     "\r\n[General]\r\nAudioSwitcher=" + QByteArray::number(deviceID) +
                     "\r\n[SerialPorts]\r\nCOM1=" + QByteArray(name) + "\r\n");
    Corvane corvane(station);
    // Both log lines are awaited, so the events thread runs and the port is open before anything
    // is measured; a closure sent earlier might not be read.
    if (!corvane.started() || !pumpUntil([&] { return station.logHas("Events thread "); }, 60000) ||
        !pumpUntil([&] { return station.logHas("COM1 port opened."); }, 20000))
        return fail("corvane did not start");

    // Events: one a second, from a whole second some way ahead (the thread reads them at its
    // next refresh).
    const QDateTime first = QDateTime::fromMSecsSinceEpoch((qint64(wallMs()) / 1000 + 15) * 1000);
    {
        Database db(station);
        db.events(first.time(), count, actionID);
    }
    std::vector<double> eventMs;
    for (int i = 0; i < count; ++i) {
        const std::size_t before = peer.plays.size();
        // Counted from the first event and not from the last arrival, so one late play does not
        // shift the due times after it.
        const double due = double(first.toMSecsSinceEpoch() + qint64(i) * 1000);
        // The limit of 30 seconds also has to cover the lead before the first event. On failure
        // the related log lines are printed before the bench ends.
        if (!pumpUntil([&] { return peer.plays.size() > before; }, 30000)) {
            for (const QString& l : station.logLines())
                if (l.contains("Event") || l.contains("Action") || l.contains("fSerialCmd"))
                    std::fprintf(stderr, "%s\n", qPrintable(l));
            return fail("an event played nothing");
        }
        eventMs.push_back(peer.plays.back().wall - due);
    }

    // Closures of relay 1.
    std::vector<double> closureMs;
    char drain[256];
    for (int i = 0; i < count; ++i) {
        const std::size_t before = peer.plays.size();
        const double t0 = steadyMs();
        // What is written to the master arrives as input on the slave side, where the program
        // reads its COM1.
        if (!writeAll(master, "S0P,A,1,0\r\n"))
            return fail("the terminal refused the closure");
        if (!pumpUntil([&] { return peer.plays.size() > before; }, 10000))
            return fail("a closure played nothing");
        closureMs.push_back(peer.plays.back().steady - t0);
        // Output left unread would fill the terminal's buffer and could block the program's
        // writes. The zero timeout ends the loop as soon as nothing is waiting.
        while (true) { // what the program sent the switcher
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, 0) <= 0 || ::read(master, drain, sizeof drain) <= 0)
                break;
        }
    }
    // The program has to be gone before the plain read loop, as both read the slave side and it
    // would take the closures meant for the loop.
    corvane.signal(SIGTERM);
    corvane.finished(30000);

    // The plain loops: the same wait or read, and the same write to a TCP peer.
    QTcpSocket out;
    out.connectToHost(QHostAddress::LocalHost, peer.port());
    if (!out.waitForConnected(5000))
        return fail("no plain connection");
    // Turns off the delay that collects small writes, which would otherwise be measured as part of
    // the plain loop.
    out.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    std::vector<double> plainWaitMs, plainReadMs;
    // Two seconds ahead are enough here, since no other process has to read the times first.
    const qint64 plainFirst = (qint64(wallMs()) / 1000 + 2) * 1000;
    for (int i = 0; i < count; ++i) {
        const std::size_t before = peer.plays.size();
        const double due = double(plainFirst + qint64(i) * 1000);
        // Sleeps on the system clock to the same kind of whole second that the events wait for.
        std::this_thread::sleep_until(std::chrono::system_clock::time_point(
            std::chrono::duration_cast<std::chrono::system_clock::duration>(
                std::chrono::duration<double, std::milli>(due))));
        out.write(PlayCommand + "\r\n");
        // Sends the bytes at once instead of leaving them for the event loop.
        out.flush();
        if (!pumpUntil([&] { return peer.plays.size() > before; }, 5000))
            return fail("the plain write did not arrive");
        plainWaitMs.push_back(peer.plays.back().wall - due);
    }
    for (int i = 0; i < count; ++i) {
        const std::size_t before = peer.plays.size();
        const double t0 = steadyMs();
        if (!writeAll(master, "S0P,A,1,0\r\n"))
            return fail("the terminal refused the closure");
        pollfd p{slave, POLLIN, 0};
        // Waits at most 2 seconds for the closure, then reads it directly with no parsing and no
        // action behind it; this is the least a program must do before it can send the command.
        if (poll(&p, 1, 2000) <= 0 || ::read(slave, drain, sizeof drain) <= 0)
            return fail("the plain read saw nothing");
        out.write(PlayCommand + "\r\n");
        out.flush();
        if (!pumpUntil([&] { return peer.plays.size() > before; }, 5000))
            return fail("the plain write did not arrive");
        plainReadMs.push_back(peer.plays.back().steady - t0);
    }
    ::close(master);
    ::close(slave);

    // Each figure is set against the loop with the same trigger: events against the timed wait,
    // closures against the terminal read.
    const Figures ev = figures(eventMs), pw = figures(plainWaitMs), cl = figures(closureMs),
                  pr = figures(plainReadMs);
    std::printf("%d events and %d closures to the play command (milliseconds)\n", count, count);
    std::printf("%-34s %9s %9s %9s\n", "", "median", "p99", "max");
    report("event second -> 5P", ev, pw);
    report("relay closure -> 5P", cl, pr);
    if (summary) {
        benchsummary::line("event_median_ms", ev.median);
        benchsummary::line("event_p99_ms", ev.p99);
        benchsummary::line("event_max_ms", ev.max);
        // The summary carries ratios of the medians only, as a single slow sample can move the
        // 99th percentile and the maximum a long way.
        benchsummary::line("event_ratio_median", ev.median / pw.median);
        benchsummary::line("closure_median_ms", cl.median);
        benchsummary::line("closure_p99_ms", cl.p99);
        benchsummary::line("closure_max_ms", cl.max);
        benchsummary::line("closure_ratio_median", cl.median / pr.median);
    }
    return 0;
}
