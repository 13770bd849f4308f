// A hot button pressed on the main window until the engine plays the cart's first frame, against a
// plain TCP client writing the same play line. The main window runs in this process (offscreen) on
// a demo station with the real durnell (null output, captures kept, its clock sped up); its first
// quick button plays a one-second PCM cart on deck 1. Each round presses the button once and sends
// the line from the plain client once, in turn, one play at a time.
//
// A play's first frame is timed as the engine benchmark does: the engine's play reply ("6SP",
// received by a watcher on its own thread, which the capture's time line starts with) plus the
// silence the stream's capture holds before the first frame, in real milliseconds. The start is
// the moment before the click, or before the client's write. Prints the median and the 99th
// percentile of both roads and their ratios (the main program's cost on the way to the air).
//
//     onair_hotbutton [presses] [speed] [--summary]    (500 and 8 by default)

#include "bench/summary.h"
#include "common/settings/pvIniFile.h"
#include "corvane/onair/CorvaneSessionObj.h"
#include "corvane/onair/cvMainForm.h"
#include "corvane/onair/dmIp.h"
#include "corvane/onair/hotButton.h"
#include "endToEnd.h"
#include "engineHarness.h"
#include "onAirApp.h"
#include "platform/dialogservice.h"
#include "tools/demoCarts.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace {

int fail(const char* text) {
    std::fprintf(stderr, "onair_hotbutton: %s\n", text);
    return 1;
}

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

struct Spread {
    double median = 0, p99 = 0;
};

Spread report(const char* what, std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const auto at = [&](double q) { return v[std::min(v.size() - 1, std::size_t(q * double(v.size())))]; };
    std::printf("%-40s median %8.3f ms   p99 %8.3f ms   min %8.3f   max %8.3f   (n=%zu)\n", what, at(0.5),
                at(0.99), v.front(), v.back(), v.size());
    return {at(0.5), at(0.99)};
}

// A client of the engine on its own thread that stamps the play replies of one cart as they
// arrive, so that the main thread's own work never delays the stamp.
class ReplyWatch {
public:
    bool start(int port, const std::string& prefix) {
        if (!client_.connect(port))
            return false;
        client_.send("1bench\r\n");
        prefix_ = prefix;
        thread_ = std::thread([this] {
            while (!stop_.load()) {
                const std::string line = client_.readLine(100);
                if (line.rfind(prefix_, 0) == 0) {
                    std::lock_guard<std::mutex> lock(mutex_);
                    stamps_.push_back(Clock::now());
                }
            }
        });
        return true;
    }
    ~ReplyWatch() {
        stop_.store(true);
        if (thread_.joinable())
            thread_.join();
    }
    std::size_t count() {
        std::lock_guard<std::mutex> lock(mutex_);
        return stamps_.size();
    }
    Clock::time_point stamp(std::size_t i) {
        std::lock_guard<std::mutex> lock(mutex_);
        return stamps_.at(i);
    }

private:
    enginetest::LineClient client_;
    std::string prefix_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<Clock::time_point> stamps_;
};

// Handles the main window's events until the condition holds; false after the time.
template <class F> bool spinUntil(F done, int timeoutMs) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (Clock::now() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const bool summary = benchsummary::takeFlag(argc, argv);
    const int presses = argc > 1 ? std::max(1, std::atoi(argv[1])) : 500;
    const double speed = argc > 2 ? std::max(1.0, std::atof(argv[2])) : 8.0;
    onairtest::onAirApp();
    if (qEnvironmentVariableIsEmpty("CV_BINARY_DIR"))
        qputenv("CV_BINARY_DIR", CV_BINARY_DIR_DEFAULT);

    e2e::DemoStation station;
    QString error;
    e2e::StationOptions options;
    options.carts = 4;
    options.leadSeconds = 3600; // the log stays quiet
    if (!station.generate(options, error))
        return fail(qPrintable(error));
    station.setCorvane(QStringLiteral("General"), QStringLiteral("DefaultMode"),
                       QString::number(onair::omLive));
    station.setCorvane(QStringLiteral("General"), QStringLiteral("PlayLogOnStart"), QStringLiteral("False"));
    // The cart of the presses: one second of 48 kHz stereo PCM, a tone from its first frame.
    demo::DemoCart cart;
    cart.cart = QStringLiteral("9001");
    cart.description = QStringLiteral("Hot button bench");
    cart.frequency = 1000;
    cart.seconds = 1;
    cart.format = {demo::CartCoding::Pcm, 48000, 2};
    demo::KubWriteOptions kub;
    kub.validFrom = QDate::currentDate().addDays(-1);
    kub.validTo = QDate::currentDate().addDays(1);
    if (!demo::fWriteKubCart(cart, station.station().audioFolder, kub, error))
        return fail(qPrintable(error));
    const QString line = QStringLiteral("5P9001L0");

    if (!station.startEngine(speed, false))
        return fail("the engine did not start");
    ReplyWatch watch;
    if (!watch.start(station.port(), "6SP9001"))
        return fail("the watcher could not connect to the engine");
    enginetest::LineClient plain;
    if (!plain.connect(station.port()))
        return fail("the plain client could not connect to the engine");
    plain.send("1plain\r\n");

    qputenv("CORVANE_HOME", station.path().toLocal8Bit());
    qputenv("DURNELL_HOME", station.path().toLocal8Bit());
    platform::HeadlessDialogService dialogs;
    dialogs.presets().add(QStringLiteral("Close Corvane 2 ?"), QStringLiteral("Yes"));
    dialogs.presets().add(QStringLiteral("Do you want to close the audio engine?"), QStringLiteral("No"));
    platform::setDialogService(&dialogs);
    auto form = std::make_unique<onair::TfrmCVMainForm>();
    form->show();
    if (!spinUntil([&] { return form->StartUpComplete() && form->dmIP()->Connected(); }, 60000))
        return fail("the main window did not start or did not connect");
    onair::TTarn_cxHotButton* button = form->QuickButton(0);
    button->setText(QStringLiteral("Bench"));
    button->hbCartNo = cart.cart;
    button->hbIsFunction = false;
    button->hbPlayChannel = 0;
    button->hbConfigured = true;

    const QString captures = station.captures();
    const double framesPerMs = 48000.0 * speed / 1000.0;
    // Waits for the play's capture (written when its session ends) and takes it away; the
    // silence before the first frame in real milliseconds, or -1.
    auto leadOfCapture = [&]() -> double {
        QString file;
        if (!spinUntil(
                [&] {
                    const QStringList f = e2e::captureFiles(captures);
                    if (f.isEmpty())
                        return false;
                    e2e::Capture c;
                    if (!e2e::readCapture(f.first(), c))
                        return false;
                    file = f.first();
                    return true;
                },
                20000))
            return -1;
        e2e::Capture c;
        e2e::readCapture(file, c);
        QFile::remove(file);
        std::size_t leading = 0;
        while (leading < c.samples.size() && c.samples[leading] == 0)
            ++leading;
        return double(leading) / framesPerMs;
    };
    // One play by either road: the start, the reply's stamp, the engine idle again.
    auto onePlay = [&](auto send) -> double {
        const std::size_t before = watch.count();
        const int activeBefore = int(form->ActiveCarts().entries().size());
        const Clock::time_point start = Clock::now();
        send();
        if (!spinUntil([&] { return watch.count() > before; }, 20000))
            return -1;
        const double reply = ms(watch.stamp(before) - start);
        const double lead = leadOfCapture();
        // The main window has handled the end too before the next play starts.
        if (lead < 0 ||
            !spinUntil([&] { return int(form->ActiveCarts().entries().size()) <= activeBefore; }, 20000))
            return -1;
        return reply + lead;
    };

    std::printf("hot button against a plain client: %d presses of a 1 s PCM cart, null output speed %g\n",
                presses, speed);
    std::fflush(stdout);
    std::vector<double> pressed, written;
    for (int i = 0; i < presses; ++i) {
        const double a = onePlay([&] { button->click(); });
        const double b = onePlay([&] { plain.send(line.toStdString() + "\r\n"); });
        if (a < 0 || b < 0) {
            std::fprintf(stderr, "round %d: a play did not reach the air\n", i + 1);
            return 1;
        }
        pressed.push_back(a);
        written.push_back(b);
        while (!plain.readLine(0).empty()) {
        } // the replies the plain client does not read
    }
    const Spread h = report("hot button click -> first frame", pressed);
    const Spread p = report("plain client \"5P9001L0\" -> first frame", written);
    std::printf("%-40s median %8.2f        p99 %8.2f\n", "ratio (hot button / plain client)",
                h.median / p.median, h.p99 / p.p99);
    if (summary) {
        benchsummary::line("presses", presses);
        benchsummary::line("speed", speed);
        benchsummary::line("hotbutton_median_ms", h.median);
        benchsummary::line("hotbutton_p99_ms", h.p99);
        benchsummary::line("plain_median_ms", p.median);
        benchsummary::line("plain_p99_ms", p.p99);
        benchsummary::line("ratio_median", h.median / p.median);
        benchsummary::line("ratio_p99", h.p99 / p.p99);
    }
    form.reset();
    platform::setDialogService(nullptr);
    // Every timed play of the button went out from the main window (its event log is written
    // behind it).
    const auto sentPlays = [&] {
        return station.corvaneLog().filter(QStringLiteral("Command Sent: [P9001L0]")).size();
    };
    spinUntil([&] { return sentPlays() >= presses; }, 5000);
    if (sentPlays() != presses)
        std::printf("note: the main window logged %lld plays of the button, %d expected\n",
                    qint64(sentPlays()), presses);
    station.engine.kill();
    return 0;
}
