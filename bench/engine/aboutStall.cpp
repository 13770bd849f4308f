// Whether the engine's About window stalls the engine: an engine in this process (its window,
// players on the null output and command server, as the engine's window tests build it) plays a
// cart while a client measures the largest gap between two "6ST" status lines and the round trip
// of "5I01" requests; once with nothing else to do, once while About windows are made and filled
// with the system information one after the other on the main thread. Prints both and their
// ratio; a measured processor clock (a second of busy waiting per window) would show as a gap of
// a second and more.
//
//     engine_about_stall [seconds per phase] [--summary]      (6 by default)

#include "bench/summary.h"
#include "durnell/shell/TY2.h"
#include "durnell/shell/dmSerial.h"
#include "durnell/shell/engineCommand.h"
#include "durnell/shell/engineLog.h"
#include "durnell/shell/enginePlays.h"
#include "durnell/shell/frmAbout.h"
#include "durnell/shell/playRoad.h"
#include "kubCarts.h"
#include "platform/files.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// Port 0 lets the system choose a free port. The server is closed when s goes out of scope, which
// leaves the number for the engine to listen on.
int freePort() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

// The results of one phase. The two times are the worst cases and not averages, since one long
// stall would vanish in an average over many lines.
struct Figures {
    double maxStatusGapMs = 0;
    double maxRoundTripMs = 0;
    int statusLines = 0;
    int requests = 0;
    int abouts = 0;
};

class Bench {
public:
    bool setUp() {
        if (!home.isValid())
            return false;
        // The home folder and the log are in place before the window is constructed, and the ini
        // file is written into that same folder.
        qputenv("DURNELL_HOME", home.path().toLocal8Bit());
        platform::setProgramHomeVariable("DURNELL_HOME");
        durnell::setEngineLog(&log);
        QDir(home.path()).mkpath("audio");
        const QString audio = home.filePath("audio") + "/";
        QFile ini(home.filePath("Durnell.ini"));
        if (!ini.open(QIODevice::WriteOnly))
            return false;
        const int port = freePort();
        // The listening port is kept in a variable because the client connects to it below; the
        // transfer port is written to the file and not used again here.
        ini.write("[Params]\r\nTarnAudioDir=" + audio.toUtf8() +
                  "\r\nOutPutDevice=0\r\nOutPutDevice2=0\r\nOutPutDevice3=0\r\n[TCPIP]\r\nListenPort=" +
                  QByteArray::number(port) + "\r\nXfrPort=" + QByteArray::number(freePort()) + "\r\n");
        // Closing writes out the buffered text, so the file is complete before the window is
        // built.
        ini.close();
        kubtest::Cart cart;
        cart.samples = kubtest::signal(kubtest::framesFor(600, 44100, 1), 1, 1);
        // The file's name carries the cart number that play() uses in its command.
        if (!kubtest::writeFile((audio + "7777.kub").toStdString(), kubtest::build(cart)))
            return false;
        // The order follows the references: plays is attached to a finished window, and the play
        // road is built on the window, the serial module and the plays.
        window = std::make_unique<durnell::TY2>(serial, plays, log, QStringList{"durnell"});
        plays.Attach(window.get());
        road = std::make_unique<durnell::TPlayRoad>(*window, serial, plays);
        client.connectToHost(QHostAddress::LocalHost, quint16(port));
        // Client and engine share this thread, so a blocking wait would keep the engine from
        // answering. waitFor runs the event loop instead, for up to 10 seconds.
        return waitFor([&] { return client.state() == QAbstractSocket::ConnectedState; }, 10000);
    }

    // Takes things apart in the reverse order of setUp. The message pump lets go of the road
    // before it is freed, and plays lets go of the window before that is freed. The log is stopped
    // last, after its users are gone, and then withdrawn as the engine's log.
    void tearDown() {
        window->messagePump().SetPlayRoad(nullptr);
        road.reset();
        plays.Attach(nullptr);
        window.reset();
        log.Stop();
        durnell::setEngineLog(nullptr);
    }

    bool play() {
        durnell::TPlayCommand c;
        if (!durnell::fParsePlayCommand(QStringLiteral("P77771"), c))
            return false;
        road->Run(c);
        return true;
    }

    // One phase of the given length; with abouts, a new About window is made and filled every
    // 50 ms.
    Figures phase(int seconds, bool abouts) {
        Figures f;
        QTimer aboutTimer;
        aboutTimer.setInterval(50);
        QObject::connect(&aboutTimer, &QTimer::timeout, [&] {
            // The window is made, filled and destroyed within this one call, without being shown.
            // It runs from processEvents in the loop below, so the time it takes holds up the
            // engine and the client's reading alike, and that is the stall being measured.
            durnell::TfrmAbout about(window.get());
            about.pSetDisplay(QStringLiteral("Durnell"), durnell::engineVersionText(),
                              durnell::engineNoticeText(), window->APTXDecoder());
            durnell::pvCenterOverParent(window.get(), &about);
            ++f.abouts;
        });
        // At 50 ms a phase of 6 seconds has room for about 120 windows; when one takes longer than
        // that to fill, there are fewer.
        if (abouts)
            aboutTimer.start();
        QElapsedTimer clock;
        clock.start();
        // -1 means that no status line has been seen yet, so the first one sets the starting point
        // and yields no gap.
        qint64 lastStatus = -1;
        // -1 means that no request is waiting for its answer; otherwise this is the sending time
        // in microseconds.
        qint64 sentAt = -1;
        qint64 nextRequest = 100;
        // Drops what arrived before this phase, so old lines are not counted in it.
        client.readAll();
        while (clock.elapsed() < seconds * 1000LL) {
            // This call drives the engine, the About timer and the client's socket. The short
            // limits here and in the wait below keep the loop coming back often to take the time
            // of new lines.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
            client.waitForReadyRead(1);
            // Takes complete lines; a partly received one stays in the socket's buffer for a later
            // round.
            while (client.canReadLine()) {
                const QByteArray line = client.readLine();
                // Microseconds at the moment of reading, so a delay on this thread is part of the
                // figure. Status lines read at 1,000,000 and 1,250,000 give a gap of 250 ms.
                const qint64 now = clock.nsecsElapsed() / 1000;
                if (line.startsWith("6ST")) {
                    if (lastStatus >= 0)
                        f.maxStatusGapMs = std::max(f.maxStatusGapMs, (now - lastStatus) / 1000.0);
                    lastStatus = now;
                    ++f.statusLines;
                } else if (line.startsWith("6SI01") && sentAt >= 0) {
                    f.maxRoundTripMs = std::max(f.maxRoundTripMs, (now - sentAt) / 1000.0);
                    sentAt = -1;
                    ++f.requests;
                }
            }
            // At most one request is under way, so an answer can be matched without a number. The
            // next one goes out 100 ms after the last was sent, or on the answer if that comes
            // later: sent at 100 ms and answered at 130, it follows at 200; answered at 350, it
            // follows at once.
            if (sentAt < 0 && clock.elapsed() >= nextRequest) {
                client.write("5I01\r\n");
                client.flush();
                sentAt = clock.nsecsElapsed() / 1000;
                nextRequest = clock.elapsed() + 100;
            }
        }
        aboutTimer.stop();
        return f;
    }

    // Tests the condition before the clock, so a condition that already holds succeeds without
    // running the event loop.
    template <typename F> bool waitFor(F done, int ms) {
        QElapsedTimer t;
        t.start();
        while (!done()) {
            if (t.elapsed() > ms)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        return true;
    }

    // The order of the members matters: plays is built from serial, which must come before it, and
    // the folder, declared first, is destroyed last.
    QTemporaryDir home;
    durnell::TEngineLog log;
    durnell::TdmSerial serial;
    durnell::TEnginePlays plays{serial};
    std::unique_ptr<durnell::TY2> window;
    std::unique_ptr<durnell::TPlayRoad> road;
    QTcpSocket client;
};

void print(const char* what, const Figures& f) {
    std::printf("%-22s status lines %5d  largest gap %8.1f ms   requests %5d  largest round trip %8.1f ms"
                "   About windows %4d\n",
                what, f.statusLines, f.maxStatusGapMs, f.requests, f.maxRoundTripMs, f.abouts);
}

} // namespace

int main(int argc, char** argv) {
    const bool summary = benchsummary::takeFlag(argc, argv);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 6;
    // Must be set before QApplication is built, which picks its platform plugin then. A value
    // already in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Bench bench;
    if (!bench.setUp() || !bench.play()) {
        std::fprintf(stderr, "the engine did not come up\n");
        return 1;
    }
    // Both phases run on the same engine and the same playing cart, the plain one first, so the
    // About windows are the intended difference between them.
    const Figures plain = bench.phase(seconds, false);
    const Figures about = bench.phase(seconds, true);
    bench.tearDown();
    print("playing", plain);
    print("playing, About filled", about);
    // A plain figure of 0 means that nothing was measured, and the ratio is then given as 0
    // instead of dividing. 260 ms against 250 ms gives 1.04.
    const double gapRatio = plain.maxStatusGapMs > 0 ? about.maxStatusGapMs / plain.maxStatusGapMs : 0;
    const double tripRatio = plain.maxRoundTripMs > 0 ? about.maxRoundTripMs / plain.maxRoundTripMs : 0;
    std::printf("%-58s %8.2f\n", "largest status gap, About filled / plain", gapRatio);
    std::printf("%-58s %8.2f\n", "largest I01 round trip, About filled / plain", tripRatio);
    if (summary) {
        benchsummary::line("about_status_gap_ms", about.maxStatusGapMs);
        benchsummary::line("plain_status_gap_ms", plain.maxStatusGapMs);
        benchsummary::line("about_status_gap_ratio", gapRatio);
        benchsummary::line("about_roundtrip_ratio", tripRatio);
    }
    // Without a status line in the plain phase its largest gap stays 0 and would look like a
    // perfect result, so the program reports failure in that case.
    return plain.statusLines > 0 ? 0 : 1;
}
