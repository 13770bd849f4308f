// The main window's side of the engine link: the comms set-up, the host information requests and
// the two menu items that connect and disconnect by hand.

#include "corvane/onair/cvMainForm.h"

#include "common/eventlog/pvAppEventLog.h"
#include "common/ui/messageForm.h"
#include "common/ui/pvUtils.h"
#include "platform/files.h"

#include <QAction>

#include <exception>

namespace onair {

namespace {

// Sets up and works the link to the audio engine. pDoCommsSetup reads the settings through
// readCommsSettings, creates dmIP_ on first use, stores the address in session_->ConnectString and
// connects, after which pRequestHostInfo asks the engine for its details. The manual connect item
// reuses that stored address, so it relies on the set-up having filled it. Automatic reconnection
// is switched off around deliberate drops and set-up connects, so that the link does not act on
// its own in between.
const QString kSource = QString::fromLatin1(TfrmCVMainForm::AppTitle);

// The settings of the link, read in one place.
struct CommsSettings {
    QString userName;
    bool eventLogging = false;
    QString address;
    int port = TdmIp::DefaultPort;
};

// Cuts characters up to and including the space, control codes among them, from both ends and
// leaves the inside alone. Text made only of such characters ends with b equal to e and gives an
// empty string.
QString trimControls(const QString& text) {
    qsizetype b = 0, e = text.size();
    while (b < e && text[b].unicode() <= ' ')
        ++b;
    while (e > b && text[e - 1].unicode() <= ' ')
        --e;
    return text.mid(b, e - b);
}

CommsSettings readCommsSettings(const settings::TIniEditor& ini) {
    const QString section = QStringLiteral("TCPIP");
    CommsSettings s;
    s.userName = trimControls(ini.ReadStr(section, QStringLiteral("UserName"), QStringLiteral("Corvane")));
    s.eventLogging = ini.ReadBool(section, QStringLiteral("EventLogging"), false);
    s.address = ini.ReadStr(section, QStringLiteral("IPAddress"), QStringLiteral("127.0.0.1")).trimmed();
    if (s.address.isEmpty())
        s.address = QStringLiteral("127.0.0.1");
    s.port = ini.ReadInt(section, QStringLiteral("ListenPort"), TdmIp::DefaultPort);
    if (s.port < 1 || s.port > 65535)
        s.port = TdmIp::DefaultPort;
    return s;
}

int warn(const QString& text, int timeoutMs, QObject* owner) {
    return platform::TimedMessageDlg(text, platform::MsgDlgType::mtWarning, platform::mbOK, 0, platform::mrOk,
                                     owner, timeoutMs);
}

} // namespace

// Can run again while a link exists: the module is kept, the settings are read anew, and a live
// link to an unchanged address is not dropped.
void TfrmCVMainForm::pDoCommsSetup() {
    // 1.
    logLine(QStringLiteral("Starting Comms Setup. [pDoCommsSetup]"));

    // 2. The link module.
    if (!dmIP_) {
        dmIP_ = std::make_unique<TdmIp>(this);
        dmIP_->SetSocketLogFile(platform::programFolder() + "Corvane 2TxtEvt.Log");
    }

    // 3. - 4. User name and the socket log.
    const CommsSettings s = readCommsSettings(ini_);
    dmIP_->SetUserName(s.userName);
    if (s.eventLogging) {
        // The START line is written only when the log goes from off to on, so a repeated set-up
        // adds no second one.
        if (!dmIP_->SocketLogEnabled()) {
            dmIP_->SetSocketLogEnabled(true);
            dmIP_->WriteSocketLog(QStringLiteral("START:").leftJustified(9, ' ') + kSource +
                                  " event logging started. [" + ui::pvGetUserName() +
                                  "] Version: " + versionText());
        }
    } else {
        dmIP_->SetSocketLogEnabled(false);
    }

    // 5. The socket layer is part of the system here.
    logLine(QStringLiteral("Winsock 2 loaded. [pDoCommsSetup]"));

    // 6. The menu items.
    mnuConTCPServer_->setVisible(true);
    mnuDisConTCPServer_->setVisible(true);
    mnuTCPSeparator_->setVisible(true);

    // 7. The engine's address.
    const QString host = s.address + ':' + QString::number(s.port);
    // The old address is taken before it is overwritten; the comparison below needs it to tell
    // whether a live link points elsewhere.
    const QString previous = session_->ConnectString;
    session_->ConnectString = host;
    dmIP_->SetHostText(host);

    try {
        // 8. A changed address while connected: the link drops first.
        if (dmIP_->Connected() && previous != host) {
            dmIP_->pSetAutoReconnect(false);
            dmIP_->Disconnect();
            pWaitTicks(18);
        }
        // 9. Connect, then the opening lines.
        if (!dmIP_->Connected()) {
            // Off during the attempt, so that the module does not retry while this code connects
            // and waits. It goes on again once Connect has returned, even if there is no
            // connection yet.
            dmIP_->pSetAutoReconnect(false);
            dmIP_->Connect(host);
            pWaitTicks(18);
            dmIP_->pSetAutoReconnect(true);
            if (dmIP_->Connected()) {
                // This line goes out ahead of the information requests, with a wait between them.
                dmIP_->fSendLine(QStringLiteral("8"));
                pWaitTicks(18);
                pRequestHostInfo();
            } else {
                pSetStatusPanel(6, 7, QString());
                logLine("No connection to " + host + ". [pDoCommsSetup]");
                warn("Unable to connect to audio server " + host + '.', 5000, this);
            }
        }
    } catch (const std::exception&) {
        // 10.
        warn("Unable to connect to audio server " + host + '.', 5000, this);
        logLine(QStringLiteral("Unable to connect to audio server. [pDoCommsSetup]"));
    }

    // 11.
    logLine(QStringLiteral("Comms Setup complete. [pDoCommsSetup]"));
}

// Sends the four requests in array order and gives up at the first that fails, returning false.
// The same is returned when there is no link module.
bool TfrmCVMainForm::pRequestHostInfo() {
    if (!dmIP_)
        return false;
    static const char* const items[] = {"I01", "I02", "I04", "I03"};
    for (int i = 0; i < 4; ++i) {
        QString result;
        if (!dmIP_->fSendEngineCmd(1, QString::fromLatin1(items[i]), result)) {
            // On failure result holds the text to log; only the last request, I03, gets the longer
            // wording in front.
            logLine(i < 3 ? result : "Unable to get host audio engine info. " + result);
            return false;
        }
    }
    return true;
}

// Connects to the address held in the session without reading the settings again, and creates the
// link module if there is none.
void TfrmCVMainForm::mnuConTCPServerClick() {
    const QString address = session_->ConnectString;
    try {
        logLine("Manual connection attempt to host server. [" + address + "]");
        if (!dmIP_)
            dmIP_ = std::make_unique<TdmIp>(this);
        dmIP_->Connect(address);
        pWaitTicks(18);
        dmIP_->pSetAutoReconnect(true);
        if (!dmIP_->Connected())
            warn("Could not connect to " + address + '.', 5000, this);
    } catch (const std::exception&) {
        logLine("Exception: Manual connection attempt to host server. [" + address + "]");
        warn(QStringLiteral("Unable to connect to TCP server!"), 5000, this);
    }
}

void TfrmCVMainForm::mnuDisConTCPServerClick() {
    try {
        if (dmIP_) {
            // Must come before Disconnect, or the module could undo the operator's choice by
            // reconnecting. It stays off until a later connect switches it on.
            dmIP_->pSetAutoReconnect(false);
            dmIP_->Disconnect();
        }
    } catch (const std::exception&) {
        logLine(QStringLiteral("Exception: Manual disconnect from host server failed."));
        warn(QStringLiteral("Unable to disconnect from TCP server."), 5000, this);
    }
}

} // namespace onair
