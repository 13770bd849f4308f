#include "tools/demoLogs.h"

#include "platform/files.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace demo {

using formats::TpvRiboGenLog;
using formats::TRiboLogRec;

namespace {

constexpr int LastMinuteOfDay = 23 * 60 + 59;

// One line of the log before it is timed: its kind, its minute from the first element, and what
// it shows.
struct Laid {
    char type = 'L';
    int minute = 0;
    const DemoCart* cart = nullptr;
    int sequence = 0; // carts: 1, 2, ... within their run
    QString text;
    int lengthSecs = 0; // carts and the directive
};

// The cart's length in whole seconds as the main program takes it from the inventory: the
// centiseconds divided by 100, rounded to the nearest, halves to even.
int cartSeconds(const DemoCart& c) {
    return int(std::nearbyint(c.centisecs / 100.0));
}

std::vector<Laid> layOut(const std::vector<const DemoCart*>& order, const QString& topNote) {
    std::vector<Laid> lines;
    const int blocks = int((order.size() + CartsPerBlock - 1) / CartsPerBlock);
    int minute = 0, played = 0;
    lines.push_back({'L', 0, nullptr, 0, topNote, 0});
    for (int b = 0; b < blocks; ++b) {
        const auto first = std::size_t(b) * CartsPerBlock;
        const auto last = std::min(order.size(), first + CartsPerBlock);
        int blockSecs = 0;
        for (auto i = first; i < last; ++i)
            blockSecs += cartSeconds(*order[i]);
        minute = std::max(minute + 1, played / 60);
        const QString name = QStringLiteral("Demo block %1 of %2").arg(b + 1).arg(blocks);
        if (b == 0)
            lines.push_back({'D', minute, nullptr, 0, name, blockSecs});
        else
            lines.push_back({'L', minute, nullptr, 0, name, 0});
        for (auto i = first; i < last; ++i) {
            lines.push_back({'C', minute, order[i], int(i - first) + 1, QString(), cartSeconds(*order[i])});
            played += cartSeconds(*order[i]);
        }
    }
    minute = std::max(minute + 1, played / 60);
    lines.push_back({'L', minute, nullptr, 0, QStringLiteral("End of demo log"), 0});
    return lines;
}

TRiboLogRec blankRecord(char type, int minuteOfDay) {
    TRiboLogRec r;
    r.LineType = type;
    if (minuteOfDay >= 0)
        r.setLogTime(formats::secsToHhmm(minuteOfDay * 60));
    else
        r.setLogTime("    ");
    r.Body.fill(' ');
    r.LineEnd = {'\r', '\n'};
    return r;
}

} // namespace

int demoLogSpanMinutes(const std::vector<const DemoCart*>& order) {
    return layOut(order, QString()).back().minute;
}

int demoLogFirstMinute(const QTime& start, int leadSeconds, int spanMinutes) {
    const qint64 ms = qint64(start.msecsSinceStartOfDay()) + qint64(leadSeconds) * 1000;
    const auto first = int((ms + 59999) / 60000);
    return first + spanMinutes > LastMinuteOfDay ? 0 : first;
}

formats::TRiboLogArray buildDemoDayLog(const QString& stationId, const QString& programVersion,
                                       const QDate& date, const std::vector<const DemoCart*>& order,
                                       int firstMinute) {
    formats::TRiboLogArray log;
    TRiboLogRec info = blankRecord('I', -1);
    info.setBodyField(8, 28, stationId);
    info.setBodyField(36, 26, "cv" + programVersion);
    log.push_back(info);

    // The first note names the day.
    const QString topNote = QStringLiteral("Demo log ") + date.toString(QStringLiteral("MM/dd/yyyy"));
    for (const Laid& l : layOut(order, topNote)) {
        TRiboLogRec r = blankRecord(l.type, firstMinute + l.minute);
        switch (l.type) {
        case 'C':
            r.setBodyField(1, 3, QString::asprintf(":%02d", l.sequence));
            r.setBodyField(4, 4, l.cart->cart);
            r.setBodyField(8, 26, l.cart->description);
            r.setBodyField(34, 5, TpvRiboGenLog::fSecsToLengthStr(l.lengthSecs));
            break;
        case 'D':
            // A load-optional directive without a mark: it names the block and its length and
            // asks nothing of the automation.
            r.setBodyField(1, 2, QStringLiteral("LS"));
            r.setBodyField(3, 5, TpvRiboGenLog::fSecsToLengthStr(l.lengthSecs));
            r.setBodyField(27, 29, l.text);
            break;
        default:
            r.setBodyField(1, 24, l.text);
            break;
        }
        log.push_back(r);
    }
    return log;
}

QString demoLogFileName(const QString& logFolder, const QDate& date, const QString& stationCode) {
    return platform::withTrailingSlash(logFolder) + date.toString(QStringLiteral("MMddyy")) + stationCode +
           QStringLiteral(".LOG");
}

bool fWriteDemoLog(const QString& fileName, const formats::TRiboLogArray& log, QString& error) {
    // A name of its own that no question about an existing file is asked for; the finished log
    // replaces the target in one rename.
    const QString temp = fileName + QStringLiteral(".new");
    QFile::remove(temp);
    TpvRiboGenLog genLog;
    if (!genLog.fSaveLog(temp, log, false, false)) {
        QFile::remove(temp);
        error = "Unable to write the day log " + fileName + ". [fWriteDemoLog]";
        return false;
    }
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(fileName).constData()) != 0) {
        QFile::remove(temp);
        error = "Unable to rename " + temp + " to " + fileName + ". [fWriteDemoLog]";
        return false;
    }
    return true;
}

} // namespace demo
