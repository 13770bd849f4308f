#pragma once
// Fixtures of the log-view tests: play-log lines of every kind built from their body columns, a
// fixture day log, inventory files, a temporary station folder with its settings file, and the
// program's event log read back.

#include "common/eventlog/pvAppEventLog.h"
#include "common/formats/pvRiboInventory.h"
#include "platform/datetime.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdlib>
#include <initializer_list>
#include <ostream>
#include <utility>

// Readable failures: texts print as text.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace logfix {

// A 62-column body of blanks with texts put at their 1-based columns.
inline QByteArray body(std::initializer_list<std::pair<int, const char*>> fields) {
    QByteArray b(62, ' ');
    for (const auto& [col, text] : fields) {
        const QByteArray t(text);
        for (int i = 0; i < t.size() && col - 1 + i < 62; ++i)
            b[col - 1 + i] = t[i];
    }
    return b;
}

// A 69-byte line: type letter, "hhmm", the body, CR LF.
inline QByteArray line(char type, const char* hhmm, const QByteArray& b) {
    return type + QByteArray(hhmm, 4) + b.leftJustified(62, ' ', true) + "\r\n";
}

inline QByteArray info() {
    return line('I', "0000", body({{8, "WCVN"}, {36, "cv2.2.0"}}));
}
// A cart: ":ss" 1-3, cart 4-7, description 8-31, length 34-38, type code 39-42, relay 43-48,
// production code 51-54.
inline QByteArray cart(const char* hhmm, const char* ss, const char* cartNo, const char* desc,
                       const char* length, const char* type = "SPOT", const char* relay = "000123",
                       const char* prod = "P001", char letter = 'C') {
    QByteArray seq = QByteArray(":") + ss;
    return line(letter, hhmm,
                body({{1, seq.constData()},
                      {4, cartNo},
                      {8, desc},
                      {34, length},
                      {39, type},
                      {43, relay},
                      {51, prod}}));
}
// Load directives: code 1-2, own length 3-7, text 27-55.
inline QByteArray loadDirective(const char* hhmm, const char* code, const char* length, const char* text) {
    return line('D', hhmm, body({{1, code}, {3, length}, {27, text}}));
}
// Play cart: "PC", length 3-7, cart 8-11, type code 12-15, production code 23-26, text 27-55,
// relay 56-61.
inline QByteArray playCart(const char* hhmm, const char* length, const char* cartNo, const char* type,
                           const char* prod, const char* text, const char* relay) {
    return line('D', hhmm,
                body({{1, "PC"}, {3, length}, {8, cartNo}, {12, type}, {23, prod}, {27, text}, {56, relay}}));
}
// Execute function ("CR") or load window ("LW"): relay 3-6, text from 27.
inline QByteArray relayDirective(const char* hhmm, const char* code, const char* relay, const char* text) {
    return line('D', hhmm, body({{1, code}, {3, relay}, {27, text}}));
}
inline QByteArray note(const char* hhmm, const char* text) {
    return line('L', hhmm, body({{1, text}}));
}
// Program title: text 1-31, length 32-36, type code 39-42.
inline QByteArray title(const char* hhmm, const char* text, const char* length, const char* type) {
    return line('P', hhmm, body({{1, text}, {32, length}, {39, type}}));
}
inline QByteArray blank(const char* hhmm) {
    return line('B', hhmm, QByteArray(62, ' '));
}

// The fixture day log, one record of every kind. Record indexes in the comments.
inline QByteArray dayLog() {
    QByteArray b;
    b += info();                                                                                 // 0
    b += title("0600", "THE MORNING SHOW", "06000", "PROG");                                     // 1
    b += note("0600", "Weather and traffic at the top of the hour");                             // 2
    b += cart("0600", "00", "1001", "MORNING OPEN", "00030", "JING");                            // 3
    b += cart("0600", "01", "1002", "TRAFFIC SPONSOR", "00100", "SPOT", "000777");               // 4
    b += loadDirective("0603", "LR", "00300", "LOAD REQUIRED BREAK ONE");                        // 5
    b += cart("0603", "00", "2001", "FIRST SPOT OF THE BREAK", "00330");                         // 6
    b += cart("0603", "01", "2002", "SECOND SPOT", "00045");                                     // 7
    b += playCart("0610", "00030", "3001", "JING", "PRD1", "PLAY THE STATION JINGLE", "000456"); // 8
    b += relayDirective("0615", "CR", "0012", "EXECUTE THE NEWS SWITCH");                        // 9
    b += relayDirective("0620", "LW", "0001", "LOAD WINDOW FOR THE HOUR");                       // 10
    b += blank("0630");                                                                          // 11
    b += cart("0700", "00", "****", "OPEN AVAIL", "00100");                                      // 12
    b += cart("0700", "01", "4001", "SEVEN O CLOCK HOUR", "00400");                              // 13
    return b;
}

inline bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}
inline QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// An inventory record: cart, description, aux-mark length in centiseconds, and its days.
inline formats::TRiboInvRec invRec(const char* cart, const char* desc, int auxCs, platform::TDateTime begDay,
                                   platform::TDateTime endDay) {
    formats::TRiboInvRec r;
    r.setCartText(QString::fromLatin1(cart));
    r.setDescText(QString::fromLatin1(desc));
    r.Length = auxCs;
    r.AuxMark = auxCs;
    r.setLogLenText(QStringLiteral("00330"));
    r.BegDate = formats::tarnDateToValue(begDay);
    r.EndDate = formats::tarnDateToValue(endDay);
    return r;
}
inline bool writeInventory(const QString& path, const formats::TRiboInvArray& records) {
    QByteArray b;
    for (const auto& r : records)
        b += r.toBytes();
    return writeFile(path, b);
}

// A station folder for one test: CORVANE_HOME points at it while the object lives.
class StationHome {
public:
    StationHome() {
        setenv("CORVANE_HOME", QFile::encodeName(dir_.path()).constData(), 1);
        QDir().mkpath(logFolder());
    }
    ~StationHome() {
        stopEventLog();
        unsetenv("CORVANE_HOME");
    }
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.path() + "/" + name; }
    QString logFolder() const { return dir_.path() + "/logs"; }
    QString logFile(const QString& name) const { return logFolder() + "/" + name; }
    void writeIni(const QByteArray& text) const { writeFile(file("Corvane.ini"), text); }

    // The program's event log of the test, at the given detail level.
    void startEventLog(int level = 3) {
        eventlog::SetLogDetailLevel(std::int8_t(level));
        eventlog::pStartAppEventLogDays(14);
        logging_ = true;
    }
    void stopEventLog() {
        if (logging_)
            eventlog::pStopAppEventLog();
        logging_ = false;
        eventlog::SetLogDetailLevel(0);
    }
    // Stops the event log and returns what it wrote.
    QString eventLogText() {
        stopEventLog();
        QString text;
        for (const QString& f : QDir(dir_.path()).entryList({"*_Corvane_EventLog.Txt"}, QDir::Files))
            text += QString::fromLatin1(readFile(dir_.path() + "/" + f));
        return text;
    }

private:
    QTemporaryDir dir_;
    bool logging_ = false;
};

} // namespace logfix
