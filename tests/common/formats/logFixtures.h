#pragma once
// Small day-log fixtures: lines built from their fields, files written to a temporary folder,
// and a dialog service that records every question and answers from a script.

#include "common/formats/pvRiboGenLog.h"
#include "platform/dialogservice.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstring>
#include <deque>

namespace fixtures {

// A 69-byte play-log line: type letter, "hhmm", the body padded with spaces to 62 columns, CR LF.
inline QByteArray logLine(char type, const char* hhmm, const QByteArray& body) {
    QByteArray line;
    line += type;
    line += QByteArray(hhmm, 4);
    line += body.leftJustified(62, ' ', true);
    line += "\r\n";
    return line;
}

// The body of a cart line: ":ss", cart, description (26), length (5), type code, relay or
// customer number, position flag, product code.
inline QByteArray cartBody(const char* seq, const char* cart, const char* desc, const char* length,
                           const char* typeCode = "SPOT", const char* relay = "000123",
                           const char* prod = "P001") {
    QByteArray b;
    b += ':';
    b += QByteArray(seq, 2);
    b += QByteArray(cart).leftJustified(4, ' ', true);
    b += QByteArray(desc).leftJustified(26, ' ', true);
    b += QByteArray(length).leftJustified(5, ' ', true);
    b += QByteArray(typeCode).leftJustified(4, ' ', true);
    b += QByteArray(relay).leftJustified(6, ' ', true);
    b += "  ";
    b += QByteArray(prod).leftJustified(4, ' ', true);
    return b;
}

inline QByteArray cart(const char* hhmm, const char* seq, const char* cartNo, const char* desc = "A CART",
                       const char* length = "00330") {
    return logLine('C', hhmm, cartBody(seq, cartNo, desc, length));
}

// The record of a play-log line: type, time and the 62 body columns as they stand (no line end).
inline formats::TRiboLogRec recordOfLine(const QByteArray& line) {
    formats::TRiboLogRec r;
    r.LineType = line[0];
    std::memcpy(r.LogTime.data(), line.constData() + 1, 4);
    std::memcpy(r.Body.data(), line.constData() + 5, 62);
    return r;
}

inline QByteArray infoLine() {
    return logLine('I', "0000", "STATION LOG 2024-03-05");
}

// A load-window directive line: "LW " and the text.
inline QByteArray directive(const char* hhmm, const char* text) {
    return logLine('D', hhmm, QByteArray("LW ") + text);
}

// The bytes of a day-log file of the lines.
inline QByteArray fileOf(const QList<QByteArray>& lines) {
    QByteArray b;
    for (const QByteArray& l : lines)
        b += l;
    return b;
}

// A log array of the lines, record ids from firstId on (the header 0), the first `aired` elements
// after the header marked aired.
inline formats::TRiboLogArray arrayOf(const QList<QByteArray>& lines, int firstId, int aired = 0) {
    formats::TRiboLogArray log;
    for (int i = 0; i < lines.size(); ++i) {
        formats::TRiboLogRec r = recordOfLine(lines[i]);
        r.LineEnd = {'\r', '\n'};
        r.RecordID = i == 0 ? 0 : firstId + i;
        if (i >= 1 && i <= aired) {
            r.AiredOK = 1;
            r.TimeAired = 45000.5 + i / 1440.0;
        }
        log.push_back(r);
    }
    return log;
}

inline bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(bytes) == bytes.size();
}

inline QByteArray readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Records every question and beep; answers from a queue, else with the default button.
class RecordingDialogs : public platform::DialogService {
public:
    RecordingDialogs() { platform::setDialogService(this); }
    ~RecordingDialogs() override { platform::setDialogService(nullptr); }

    struct Question {
        QString message;
        platform::MsgDlgType type;
        platform::MsgDlgButtons buttons;
        QObject* owner = nullptr; // the window it is placed over
        int timeoutMs = 0;
    };
    std::vector<Question> questions;
    int beeps = 0;
    std::deque<int> answers;

    int messageDlg(const platform::MessageRequest& r) override {
        questions.push_back({r.message, r.type, r.buttons, r.owner, r.timeoutMs});
        if (!answers.empty()) {
            int a = answers.front();
            answers.pop_front();
            return a;
        }
        return platform::resultOfButton(platform::defaultButton(r.buttons));
    }
    bool inputQuery(platform::InputRequest&) override { return false; }
    void beep() override { ++beeps; }
};

} // namespace fixtures
