// The segue of the station on air: a day log of short carts without aux marks played through by
// the real corvane on the real durnell (null output, its clock at real speed, a late output
// playing silence as a sound card would). A silent bed cart plays on the same stream the whole
// time, so that one capture holds the whole run; the gap between the end of one cart's audio and
// the first frame of the next is read from it. Prints the median and the maximum in
// milliseconds (with the minimum, the 90th percentile and the count).
//
//     onair_segue [carts] [seconds per cart] [speed]      (200, 1 and 1 by default)
//
// With a speed above 1 the engine's clock runs faster; the gaps are then given in real time (the
// capture's milliseconds divided by the speed).

#include "endToEnd.h"
#include "tools/demoCarts.h"

#include <QCoreApplication>
#include <QDate>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace e2e;

namespace {

int fail(const QString& text) {
    std::fprintf(stderr, "onair_segue: %s\n", qPrintable(text));
    return 1;
}

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    const std::size_t i = std::min(v.size() - 1, std::size_t(p * double(v.size() - 1) + 0.5));
    return v[i];
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("CV_BINARY_DIR"))
        qputenv("CV_BINARY_DIR", CV_BINARY_DIR_DEFAULT);
    const int carts = argc > 1 ? std::max(2, std::atoi(argv[1])) : 200;
    const int seconds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
    const double speed = argc > 3 ? std::max(1.0, std::atof(argv[3])) : 1.0;

    DemoStation station;
    QString error;
    StationOptions options;
    options.carts = carts;
    options.minSeconds = options.maxSeconds = seconds;
    if (!station.generate(options, error))
        return fail(error);
    QFile::remove(station.station().tomorrowLog);
    if (!qEnvironmentVariableIsEmpty("ONAIR_SEGUE_KEEP")) {
        station.keep();
        std::printf("station folder: %s\n", qPrintable(station.path()));
    }
    // The bed: silence for longer than the whole log.
    demo::DemoCart bed;
    bed.cart = QStringLiteral("9000");
    bed.description = QStringLiteral("Silent bed");
    bed.frequency = 0;
    bed.seconds = carts * (seconds + 1) + 60;
    bed.format = {demo::CartCoding::Mp2, 48000, 1};
    demo::KubWriteOptions kub;
    kub.validFrom = QDate::currentDate().addDays(-1);
    kub.validTo = QDate::currentDate().addDays(1);
    if (!demo::fWriteKubCart(bed, station.station().audioFolder, kub, error))
        return fail(error);

    std::printf("segue: %d carts of %d s, engine clock x%g, bed %d s; starting ...\n", carts, seconds, speed,
                bed.seconds);
    std::fflush(stdout);
    if (!station.startEngine(speed, false))
        return fail(QStringLiteral("the engine did not start"));
    EngineClient client;
    if (!client.connectTo(station.port()))
        return fail(QStringLiteral("no connection to the engine"));
    if (!station.startCorvane(60000))
        return fail(QStringLiteral("corvane did not start"));
    const QStringList order = station.todayOrder();
    // The bed joins the first cart's session on the stream (started before the main program, it
    // would look like a cart on air that the log must wait for).
    if (!waitUntil([&] { return client.saw("6SP" + order.first() + "000"); }, 60000))
        return fail(QStringLiteral("the first cart did not start (does the engine play?)"));
    client.send("5P90000");
    if (!waitUntil([&] { return client.saw(QStringLiteral("6SP9000000")); }, 20000))
        return fail(QStringLiteral("the engine did not start the bed"));

    const QString last = order.last();
    const int timeoutMs = int((carts * (seconds + 2.0) / speed + 120) * 1000);
    auto endedLogCarts = [&] {
        int n = 0;
        for (const QString& l : client.replies())
            n += l.startsWith(QLatin1String("6EE")) && !l.startsWith(QLatin1String("6EE9000")) ? 1 : 0;
        return n;
    };
    if (!waitUntil([&] { return endedLogCarts() >= carts; }, timeoutMs))
        return fail(QStringLiteral("the log did not play through: %1 of %2 carts ended")
                        .arg(endedLogCarts())
                        .arg(carts));
    station.corvane.terminate();
    // The bed's halt ends the stream's session: its capture is written.
    client.send("5H0");
    if (!waitUntil([&] { return !captureFiles(station.captures()).isEmpty(); }, 60000))
        return fail(QStringLiteral("no capture was written"));
    waitUntil([] { return false; }, 500);

    Capture capture;
    const QStringList files = captureFiles(station.captures());
    if (files.size() != 1 || !readCapture(files.first(), capture))
        return fail(QStringLiteral("expected one capture, found %1").arg(files.size()));
    const std::vector<Tone> tones = tonesOf(capture);
    if (int(tones.size()) < carts)
        return fail(QStringLiteral("the capture holds %1 tones, %2 expected").arg(tones.size()).arg(carts));
    std::vector<double> gaps;
    int wrong = 0;
    for (int i = 0; i < carts; ++i) {
        if (!sameTone(tones[size_t(i)].frequency, station.frequencyOf(order[i])))
            ++wrong;
        if (i > 0)
            gaps.push_back(double(tones[size_t(i)].begin - tones[size_t(i - 1)].end - 1) * 1000.0 /
                           capture.rate / speed);
    }
    std::printf(
        "segue gap over %zu segues: median %.1f ms, max %.1f ms (min %.1f ms, 90th percentile %.1f ms)\n",
        gaps.size(), percentile(gaps, 0.5), percentile(gaps, 1.0), percentile(gaps, 0.0),
        percentile(gaps, 0.9));
    if (wrong > 0)
        std::printf("note: %d of %d tones did not match their cart's frequency\n", wrong, carts);
    station.engine.terminate();
    return 0;
}
