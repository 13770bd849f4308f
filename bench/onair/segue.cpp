// The segue of the station on air: a day log of short carts without aux marks played through by
// the real corvane on the real durnell (null output, its clock at real speed, a late output
// playing silence as a sound card would). A silent bed cart plays on the same stream the whole
// time, so that one capture holds the whole run; the gap between the end of one cart's audio and
// the first frame of the next is read from it. Prints the median and the maximum in
// milliseconds (with the minimum, the 90th percentile and the count), and where the time of a
// segue goes, as medians and 99th percentiles: from the engine's end-of-message reply ("EB",
// as a client of the engine receives it) to the main program's handling of it (its event-log
// line), from there to its play command going out (its "Command Sent" line), from there to the
// engine's play reply ("SP", received by the client), and the rest of the gap (the start of the
// new cart's output less the lead the end-of-message reply had over the last frame). The event
// logs stamp milliseconds, so each stage is good to about a millisecond.
//
//     onair_segue [carts] [seconds per cart] [speed] [pcm]    (200, 1 and 1 by default)
//
// The demo's carts alternate PCM and MP2; an MP2 cart's own audio begins with the codec's delay
// (about 20 ms of silence before the tone) and may end its last frame in silence, which the gap
// read from the capture counts. With "pcm" every cart of the log is written as 48 kHz stereo PCM,
// so that the gap is the programs' alone.
//
// With a speed above 1 the engine's clock runs faster; the gaps are then given in real time (the
// capture's milliseconds divided by the speed).

#include "endToEnd.h"
#include "tools/demoCarts.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>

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

// Corvane's event-log lines that hold the tag followed by the text, by the cart number (four
// characters) that follows, with their stamps in milliseconds since 1970. The first of each wins.
QHash<QString, double> stampedLines(const QString& folder, const QString& tag, const QString& text) {
    QHash<QString, double> out;
    for (const QString& name :
         QDir(folder).entryList({QStringLiteral("*_Corvane_EventLog.Txt")}, QDir::Files, QDir::Name)) {
        QFile f(folder + '/' + name);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& raw : f.readAll().split('\n')) {
            const QString l = QString::fromLatin1(raw).trimmed();
            if (l.size() <= 24)
                continue;
            const QString body = l.mid(24);
            const qsizetype at = body.indexOf(tag);
            if (at < 0 || !body.mid(at + tag.size()).startsWith(text))
                continue;
            const QString key = body.mid(at + tag.size() + text.size()).left(4); // the cart
            QDateTime t = QDateTime::fromString(l.left(23), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
            if (t.isValid() && !out.contains(key))
                out.insert(key, double(t.toMSecsSinceEpoch()));
        }
    }
    return out;
}

// The client's receipt times of the reply lines that start with the prefix, by the cart number
// (four characters) that follows it.
QHash<QString, double> receivedLines(const EngineClient& client, const QString& prefix) {
    QHash<QString, double> out;
    const QStringList& lines = client.lines();
    const std::vector<double>& times = client.lineTimes();
    for (qsizetype i = 0; i < lines.size() && std::size_t(i) < times.size(); ++i)
        if (lines[i].startsWith(prefix) && !out.contains(lines[i].mid(prefix.size(), 4)))
            out.insert(lines[i].mid(prefix.size(), 4), times[std::size_t(i)]);
    return out;
}

void printStage(const char* name, const std::vector<double>& v) {
    if (v.empty()) {
        std::printf("  %-44s n/a\n", name);
        return;
    }
    std::printf("  %-44s median %6.1f ms, p99 %6.1f ms (%zu)\n", name, percentile(v, 0.5),
                percentile(v, 0.99), v.size());
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("CV_BINARY_DIR"))
        qputenv("CV_BINARY_DIR", CV_BINARY_DIR_DEFAULT);
    const int carts = argc > 1 ? std::max(2, std::atoi(argv[1])) : 200;
    const int seconds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
    const double speed = argc > 3 ? std::max(1.0, std::atof(argv[3])) : 1.0;
    const bool pcmOnly = argc > 4 && QLatin1String(argv[4]) == QLatin1String("pcm");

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
    demo::KubWriteOptions kub;
    kub.validFrom = QDate::currentDate().addDays(-1);
    kub.validTo = QDate::currentDate().addDays(1);
    if (pcmOnly)
        for (demo::DemoCart c : station.station().carts) {
            c.format = {demo::CartCoding::Pcm, 48000, 2};
            if (!demo::fWriteKubCart(c, station.station().audioFolder, kub, error))
                return fail(error);
        }
    // The bed: silence for longer than the whole log.
    demo::DemoCart bed;
    bed.cart = QStringLiteral("9000");
    bed.description = QStringLiteral("Silent bed");
    bed.frequency = 0;
    bed.seconds = carts * (seconds + 1) + 60;
    bed.format = {demo::CartCoding::Mp2, 48000, 1};
    if (!demo::fWriteKubCart(bed, station.station().audioFolder, kub, error))
        return fail(error);

    std::printf("segue: %d carts of %d s (%s), engine clock x%g, bed %d s; starting ...\n", carts, seconds,
                pcmOnly ? "all PCM" : "the demo's PCM and MP2", speed, bed.seconds);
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
    // Gaps of well under 2 ms occur: a tone ends at a quarter of a millisecond of quiet (a sine of
    // the demo's tones is never that long below the threshold).
    const std::vector<Tone> tones = tonesOf(capture, 0.25);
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

    // Where the time goes. A cart's end-of-message reply and its log lines are found by its
    // cart number; each cart of the log is a cart of its own.
    const QHash<QString, double> ebSent = receivedLines(client, QStringLiteral("6EB"));
    const QHash<QString, double> spSent = receivedLines(client, QStringLiteral("6SP"));
    const QHash<QString, double> ebHandled =
        stampedLines(station.path(), QStringLiteral("[pHandleSerData] "), QStringLiteral("EB"));
    const QHash<QString, double> playSent =
        stampedLines(station.path(), QStringLiteral("Command Sent: "), QStringLiteral("[P"));
    std::vector<double> toHandled, toSent, toSp, rest;
    for (int i = 1; i < carts && i - 1 < int(gaps.size()); ++i) {
        const QString before = order[i - 1].left(4), cart = order[i].left(4);
        if (!ebSent.contains(before) || !ebHandled.contains(before) || !playSent.contains(cart) ||
            !spSent.contains(cart))
            continue;
        const double eb = ebSent[before], handled = ebHandled[before], sent = playSent[cart],
                     sp = spSent[cart];
        toHandled.push_back(handled - eb);
        toSent.push_back(sent - handled);
        toSp.push_back(sp - sent);
        rest.push_back(gaps[std::size_t(i - 1)] - (sp - eb) / speed);
    }
    std::printf("where a segue's time goes (%zu segues):\n", toHandled.size());
    printStage("EB reply -> the main program handles it", toHandled);
    printStage("handled -> its play command sent", toSent);
    printStage("play command sent -> SP reply", toSp);
    printStage("SP reply -> first frame (less the EB's lead)", rest);
    station.engine.terminate();
    return 0;
}
