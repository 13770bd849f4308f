// The main window's message table: every message posted to it is dispatched here on its number,
// and the records are freed by the dispatch whatever the handler does. Also the messages from
// other processes: the activation by a second start and the parameter block.

#include "corvane/onair/cvMainForm.h"

#include "common/eventlog/pvAppEventLog.h"
#include "corvane/onair/wzOnceOnly.h"

#include <QRegularExpression>
#include <QWindow>

#include <exception>

namespace onair {

using namespace platform::msg;

QString withoutControlChars(const QString& text) {
    QString t = text;
    for (QChar& c : t)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = '?';
    return t;
}

// A dwData of 1 hands the text over whole, line breaks included. Any other value, 0 too, only
// selects splitting; the number of calls then comes from the lines found.
void ProcessParameterMessage(const TCopyDataRec& block,
                             const std::function<void(const QString&)>& onParameter) {
    if (!onParameter)
        return;
    if (block.dwData == 1) {
        onParameter(block.Text);
        return;
    }
    // "\r\n" stands first in the pattern so that a pair counts as one break. "a\r\nb\n" splits
    // into "a", "b" and "", and the last is dropped below. Blank lines in between still arrive as
    // empty parameters, while an empty text leads to no call.
    QStringList lines = block.Text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    // A final line end starts no further parameter.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (const QString& line : lines)
        onParameter(line);
}

void TfrmCVMainForm::customEvent(QEvent* event) {
    if (event->type() != platform::PostedMessage::eventType()) {
        QMainWindow::customEvent(event);
        return;
    }
    auto* message = static_cast<platform::PostedMessage*>(event);
    const unsigned msg = message->msg();
    // Qt does not support exceptions leaving an event handler, so they end here as a log line and
    // the event loop goes on with the next message.
    try {
        dispatchMessage(msg, message->takeRecord());
    } catch (const std::exception& e) {
        logLine(QStringLiteral("Exception while handling message 0x%1: %2 [customEvent]")
                    .arg(msg, 0, 16)
                    .arg(QString::fromLocal8Bit(e.what())));
    } catch (...) {
        logLine(QStringLiteral("Exception while handling message 0x%1. [customEvent]").arg(msg, 0, 16));
    }
}

// Owns the record for the length of the call: handlers taking a reference borrow it and must not
// keep it, the others receive ownership through std::move.
void TfrmCVMainForm::dispatchMessage(unsigned msg, std::unique_ptr<platform::MessageRecord> record) {
    switch (msg) {
    case WM_SERIALDATAPKT:
        // The cast gives null for a missing record or one of another type, and the message is then
        // dropped without a log line.
        if (auto* r = dynamic_cast<TWM_SERIALDATAPKT*>(record.get()))
            OnWMSerialDataPkt(*r);
        break;
    case WM_SERIALDATAERR:
        if (auto* r = dynamic_cast<TWM_SERIALDATAERR*>(record.get()))
            OnWMSerialDataErr(*r);
        break;
    case WM_KUBTHREADMSG:
        OnWM_KubTHREADMSG(std::move(record));
        break;
    case WM_DIRWATCHTHREADMSG:
        OnWM_DIRWATCHTHREADMSG(std::move(record));
        break;
    case WM_COMTHREADMSG:
        OnWM_CV_COMDATA(std::move(record));
        break;
    case WM_CV_ACTIONDATA:
        OnWM_CV_ACTIONDATA(std::move(record));
        break;
    case WM_CV_EVENTDATA:
        OnWM_CV_EVENTDATA(std::move(record));
        break;
    case WM_CV_AUTOSETUP:
        OnWM_CV_AUTOSETUP();
        break;
    case WM_AUDITMSG:
        OnWM_CV_AUDITDATA(std::move(record));
        break;
    case WM_CV_LSDATA:
        OnWM_CV_LSDATA(std::move(record));
        break;
    case WM_FCTHREADMSG:
        OnWM_CV_FCDATA(std::move(record));
        break;
    case WM_COPYDATA:
        if (auto* r = dynamic_cast<TCopyDataRec*>(record.get()))
            OnWMCopyData(*r);
        break;
    case WM_CV_ACTIVATE:
        OnWM_CV_ACTIVATE();
        break;
    case WM_CV_STARTUP:
        StartUpEvent();
        break;
    default:
        break;
    }
}

void TfrmCVMainForm::attachInstanceGuard(TOnceOnly* guard) {
    if (!guard)
        return;
    // The request is posted instead of handled in the slot, so it runs through customEvent and its
    // exception handling. With the window as context, the connection ends when the window is
    // destroyed.
    connect(guard, &TOnceOnly::activateRequested, this,
            [this] { platform::postMessage(this, WM_CV_ACTIVATE); });
    connect(guard, &TOnceOnly::copyDataReceived, this, [this](std::uint32_t count, const QString& text) {
        // The count travels as dwData, on which ProcessParameterMessage later decides between
        // whole text and lines.
        auto rec = std::make_unique<TCopyDataRec>();
        rec->dwData = count;
        rec->Text = text;
        platform::postMessage(this, WM_COPYDATA, std::move(rec));
    });
    connect(guard, &TOnceOnly::requestRefused, this,
            [this](const QString& reason) { logLine(withoutControlChars(reason) + " [TOnceOnly]"); });
}

void TfrmCVMainForm::OnWMCopyData(const TCopyDataRec& block) {
    ProcessParameterMessage(block, [this](const QString& p) { HandleParameter(p); });
}

void TfrmCVMainForm::HandleParameter(const QString& parameter) {
    logLine("Command-line parameter from 2nd instance: " + withoutControlChars(parameter) +
            " [HandleParameter]");
}

void TfrmCVMainForm::OnWM_CV_ACTIVATE() {
    if (isMinimized()) {
        showNormal();
    } else {
        raise();
        activateWindow();
        // windowHandle() is null as long as the window has no native handle.
        if (QWindow* w = windowHandle())
            w->requestActivate();
    }
    logLine(QStringLiteral("Second instance launch attempted, first instance activated."));
}

} // namespace onair
