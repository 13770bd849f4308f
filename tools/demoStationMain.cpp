// cv-demo-station: lays out a demo station in a folder and prints the folder.
//   cv-demo-station [--folder DIR] [--carts N] [--length S | MIN-MAX] [--port P] [--xfr-port P]
//                   [--null] [--start WHEN] [--lead S] [--seed N] [--kub-version 1.3|1.4] [--force]
// Exit status 0 when the station was written, 1 when it could not be, 2 for a bad command line.

#include "tools/demoStation.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QRegularExpression>
#include <QTextStream>

#include <cstdio>

namespace {

// On failure, overflow included, toInt gives 0 and value is overwritten with it, so a caller must
// not go on with value after false. Signs are accepted: "-5" parses here and is left to
// fCheckDemoOptions to refuse.
bool parseInt(const QString& text, int& value) {
    bool ok = false;
    value = text.toInt(&ok);
    return ok;
}

// "S" or "MIN-MAX" in whole seconds.
bool parseLength(const QString& text, int& minSeconds, int& maxSeconds) {
    // "5" sets both ends to 5 and "3-8" gives 3 and 8. "-5" splits into an empty part and "5" and
    // fails on the empty one; "3-8-9" has three parts and fails too. The order of the ends is not
    // checked here, so "8-3" passes and fCheckDemoOptions refuses it.
    const QStringList parts = text.split('-');
    if (parts.size() == 1)
        return parseInt(parts[0], minSeconds) && parseInt(parts[0], maxSeconds);
    return parts.size() == 2 && parseInt(parts[0], minSeconds) && parseInt(parts[1], maxSeconds);
}

// An ISO date and time ("2024-03-05T10:23:17"), or a time of today ("10:23" or "10:23:17").
bool parseStart(const QString& text, QDateTime& start) {
    // A date without a time is accepted as well and means the start of that day. Text with a UTC
    // offset or "Z" keeps it here; fGenerateDemoStation converts to local time.
    start = QDateTime::fromString(text, Qt::ISODate);
    if (start.isValid())
        return true;
    // A format has to match the whole text, so "10:23" fails the first one and is read by the
    // second, with 0 seconds.
    for (const char* format : {"HH:mm:ss", "HH:mm"}) {
        const QTime t = QTime::fromString(text, QString::fromLatin1(format));
        if (t.isValid()) {
            start = QDateTime(QDate::currentDate(), t);
            return true;
        }
    }
    return false;
}

// Returns the exit status for a bad command line, so that main can report and leave in one
// statement.
int usageError(const QString& message) {
    QTextStream(stderr) << "cv-demo-station: " << message << "\n";
    return 2;
}

} // namespace

// Turns the command line into DemoStationOptions, checks them and generates the station. An option
// that is not given leaves its field at the default set in the struct.
int main(int argc, char** argv) {
    // Has to exist before the parser runs, because QCoreApplication::arguments() needs the
    // application object.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("cv-demo-station"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Lays out a demo station (settings of both programs, today's and tomorrow's day "
                       "logs, an inventory and generated Kub carts) in a folder and prints the folder."));
    parser.addHelpOption();
    // The defaults named in these descriptions are plain text. The values in force are those of
    // DemoStationOptions, so a change there has to be repeated here.
    const QCommandLineOption folder({"f", "folder"}, "Station folder (default: a new temporary folder).",
                                    "dir");
    const QCommandLineOption carts({"n", "carts"}, "Number of carts, 1 to 999 (default 12).", "count");
    const QCommandLineOption length({"l", "length"},
                                    "Cart length in seconds, or a range MIN-MAX (default 3-8).", "seconds");
    const QCommandLineOption port("port", "Engine command port (default 5391).", "port");
    const QCommandLineOption xfrPort("xfr-port", "Engine file-transfer port (default 6001).", "port");
    const QCommandLineOption nullOut("null", "Every stream plays to the null output (device 0).");
    const QCommandLineOption start(
        "start", "Start of the demo: ISO date and time, or HH:mm[:ss] today (default now).", "when");
    const QCommandLineOption lead("lead", "Seconds from the start to today's first log element (default 60).",
                                  "seconds");
    const QCommandLineOption seed("seed", "Seed of the cart lengths and tones (default 1).", "number");
    const QCommandLineOption kubVersion("kub-version", "Kub header version, 1.3 or 1.4 (default 1.4).",
                                        "version");
    const QCommandLineOption force("force", "Write into a folder that is not empty.");
    parser.addOptions({folder, carts, length, port, xfrPort, nullOut, start, lead, seed, kubVersion, force});
    parser.addPositionalArgument(QStringLiteral("folder"), QStringLiteral("Station folder (as --folder)."),
                                 QStringLiteral("[folder]"));
    // parse() reports errors to the caller, where process() would end the program with its own
    // status instead of 2. It also leaves the help option to be handled by hand, as done next.
    if (!parser.parse(QCoreApplication::arguments()))
        return usageError(parser.errorText());
    if (parser.isSet(QStringLiteral("help"))) {
        QTextStream(stdout) << parser.helpText();
        return 0;
    }

    demo::DemoStationOptions o;
    const QStringList positional = parser.positionalArguments();
    if (positional.size() > 1 || (positional.size() == 1 && parser.isSet(folder)))
        return usageError(QStringLiteral("give the station folder once."));
    // value(0) of an empty list is an empty string, so with no folder given the station goes into
    // a new temporary folder.
    o.folder = parser.isSet(folder) ? parser.value(folder) : positional.value(0);
    o.force = parser.isSet(force);
    o.nullOutput = parser.isSet(nullOut);
    // The && parses only when the option is set; otherwise the default of 12 stays. The options
    // below work the same way.
    if (parser.isSet(carts) && !parseInt(parser.value(carts), o.carts))
        return usageError("--carts takes a number, not \"" + parser.value(carts) + "\".");
    if (parser.isSet(length) && !parseLength(parser.value(length), o.minSeconds, o.maxSeconds))
        return usageError("--length takes seconds or MIN-MAX, not \"" + parser.value(length) + "\".");
    if (parser.isSet(port) && !parseInt(parser.value(port), o.listenPort))
        return usageError("--port takes a number, not \"" + parser.value(port) + "\".");
    if (parser.isSet(xfrPort) && !parseInt(parser.value(xfrPort), o.xfrPort))
        return usageError("--xfr-port takes a number, not \"" + parser.value(xfrPort) + "\".");
    if (parser.isSet(lead) && !parseInt(parser.value(lead), o.leadSeconds))
        return usageError("--lead takes seconds, not \"" + parser.value(lead) + "\".");
    if (parser.isSet(start) && !parseStart(parser.value(start), o.start))
        return usageError("--start takes an ISO date and time or HH:mm[:ss], not \"" + parser.value(start) +
                          "\".");
    if (parser.isSet(seed)) {
        bool ok = false;
        // Read as unsigned to cover the full 32-bit range, 0 to 4294967295; a negative number is
        // refused.
        o.seed = parser.value(seed).toUInt(&ok);
        if (!ok)
            return usageError("--seed takes a number, not \"" + parser.value(seed) + "\".");
    }
    if (parser.isSet(kubVersion)) {
        const QString v = parser.value(kubVersion);
        // Compared as text, so "1.40" is refused although it is the same number.
        if (v != QLatin1String("1.3") && v != QLatin1String("1.4"))
            return usageError("--kub-version takes 1.3 or 1.4, not \"" + v + "\".");
        o.kubVersion = v.toDouble();
    }
    QString error;
    // fGenerateDemoStation makes the same check, but a failure there would end with status 1;
    // checking here gives bad options status 2.
    if (!demo::fCheckDemoOptions(o, error))
        return usageError(error);

    demo::DemoStation station;
    if (!demo::fGenerateDemoStation(o, station, error)) {
        QTextStream(stderr) << "cv-demo-station: " << error << "\n";
        return 1;
    }
    // Standard output gets the folder alone and errors go to standard error, so a script can
    // capture the path. For a temporary folder this line is how the user learns its name.
    QTextStream(stdout) << station.folder << "\n";
    return 0;
}
