/*
 * Builds the engine's main window and ties its services to the Qt event loop. Menu actions, timers
 * and posted messages all arrive on the window's thread; the clean-up timer's own thread only
 * queues its work there. Posted messages go to messagePump_ first, and what it leaves is handled
 * here. Construction creates the widgets before anything that may write to them and runs
 * FormCreate last. Closing depends on allowClose_, and destruction saves the position before
 * FinalCleanup stops the timers, closes the servers and ends the log.
 */
#include "durnell/shell/TY2.h"

#include "common/settings/pvIniFile.h"
#include "durnell/players/audio/audioReport.h"
#include "durnell/shell/dmSerial.h"
#include "durnell/shell/engineLog.h"
#include "durnell/shell/enginePlayers.h"
#include "durnell/shell/fileToPlay.h"
#include "durnell/shell/frmAbout.h"
#include "durnell/shell/playerDisplay.h"
#include "platform/files.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace durnell {

namespace {
// Shared by restorePosition and savePosition, so both use the same section of the file.
const QString kPositionSection = QStringLiteral("Durnell_MainForm_Settings");
}

TY2::TY2(TdmSerial& serial, TEnginePlayers& players, TEngineLog& log, const QStringList& arguments,
         QWidget* parent)
    : QMainWindow(parent), serial_(serial), players_(players), log_(log), messagePump_(serial, players) {
    setObjectName(QStringLiteral("TY2"));
    setWindowTitle(QStringLiteral("Durnell"));
    buildWindow();
    // From here serial_ holds a pointer to this window; FinalCleanup takes it back before the
    // window is gone.
    serial_.setMainWindow(this);
    // The timer's thread only hands the pass over: it runs on this window's thread, as every
    // other use of the store's records by the play commands does.
    cleanupTimer_ = std::make_unique<TTimerThread>([this] {
        // Giving this window as the context makes Qt run the inner call on its thread, and drop a
        // call still queued when the window is destroyed.
        QMetaObject::invokeMethod(
            this, [this] { CleanupTimerTimer(); }, Qt::QueuedConnection);
    });
    // The cleanup timer's design: enabled, every 600000 ms.
    cleanupTimer_->SetInterval(600000);
    cleanupTimer_->SetEnabled(true);
    restorePosition();
    FormCreate(arguments);
}

TY2::~TY2() {
    pLogDebugMsg(QStringLiteral("[ FormDestroy ] - Destroying the form..."));
    savePosition();
    // This has to run in the destructor's body: CloseIP writes to the indicator label, and the
    // child widgets are deleted only later, by the base class.
    FinalCleanup();
}

void TY2::buildWindow() {
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);

    auto* top = new QHBoxLayout;
    menuButton_ = new QPushButton(QStringLiteral("Menu"), central);
    menuButton_->setObjectName(QStringLiteral("MenuButton"));
    tcpConnect_ = new QLabel(central);
    tcpConnect_->setObjectName(QStringLiteral("TCPConnect"));
    top->addWidget(menuButton_);
    top->addWidget(tcpConnect_, 1);
    layout->addLayout(top);
    pSetTCPConnect(Qt::black, QStringLiteral("TCPIP Status"));

    durnellMenu_ = new QMenu(this);
    durnellMenu_->setObjectName(QStringLiteral("DurnellMenu"));
    QAction* open = durnellMenu_->addAction(QStringLiteral("Open TCPIP"));
    open->setObjectName(QStringLiteral("OpenTCPIP1"));
    connect(open, &QAction::triggered, this, &TY2::CreatIPSvr);
    QAction* close = durnellMenu_->addAction(QStringLiteral("Close TCPIP"));
    close->setObjectName(QStringLiteral("CloseTCPIP1"));
    connect(close, &QAction::triggered, this, &TY2::CloseIP);
    durnellMenu_->addSeparator();
    QAction* about = durnellMenu_->addAction(QStringLiteral("About"));
    about->setObjectName(QStringLiteral("About3"));
    connect(about, &QAction::triggered, this, &TY2::About3Click);
    durnellMenu_->addSeparator();
    QAction* exit = durnellMenu_->addAction(QStringLiteral("Exit"));
    exit->setObjectName(QStringLiteral("Exit2"));
    connect(exit, &QAction::triggered, this, &TY2::Exit2Click);
    // The menu opens as the button goes down, not on release, and at the window's top-left corner
    // instead of under the button.
    connect(menuButton_, &QPushButton::pressed, this,
            [this] { durnellMenu_->popup(frameGeometry().topLeft()); });

    // One box per stream with its three cart displays; each display's pop-up menu stops one of
    // the stream's players.
    auto* streams = new QHBoxLayout;
    // Streams count from 0 in the code and from 1 in captions and object names. Places count from
    // 1 for the stop actions and for fPlayerNumber, but from 0 in the display index.
    for (int s = 0; s < 3; ++s) {
        auto* box = new QGroupBox(QStringLiteral("Stream ") + QString::number(s + 1), central);
        auto* grid = new QGridLayout(box);
        QMenu* menu = new QMenu(this);
        menu->setObjectName(QStringLiteral("Stream") + QString::number(s + 1) + QStringLiteral("Menu"));
        for (int p = 1; p <= 3; ++p) {
            QAction* stop = menu->addAction(QStringLiteral("StopStream&") + QString::number(p));
            stop->setObjectName(QStringLiteral("StopStream") + QString::number(s + 1) + QString::number(p));
            // The stream and place are captured by value, since the loop variables are gone by the
            // time the action is triggered.
            connect(stop, &QAction::triggered, this, [this, s, p] { StopStreamClick(s, p); });
        }
        streamMenus_[std::size_t(s)] = menu;
        for (int p = 0; p < 3; ++p) {
            // The nine displays lie stream by stream: stream 1 with p 2 gives index 5, the last
            // display of the second box.
            const int index = s * 3 + p;
            auto* cart = new TPlayerDisplay(index, box);
            cart->setContextMenuPolicy(Qt::CustomContextMenu);
            connect(cart, &QWidget::customContextMenuRequested, this,
                    [cart, menu](const QPoint& at) { menu->popup(cart->mapToGlobal(at)); });
            grid->addWidget(
                new QLabel(QStringLiteral("Player ") + QString::number(fPlayerNumber(s, p + 1)), box), p, 0);
            grid->addWidget(cart, p, 1);
            displays_[std::size_t(index)] = cart;
        }
        streams->addWidget(box);
    }
    layout->addLayout(streams);
    setCentralWidget(central);

    // Both timers are started here, before FormCreate, yet can fire only when an event loop runs
    // on this thread.
    iniTimer_ = new QTimer(this);
    iniTimer_->setObjectName(QStringLiteral("IniTimer"));
    iniTimer_->setInterval(1000);
    connect(iniTimer_, &QTimer::timeout, this, &TY2::IniTimerTimer);
    iniTimer_->start();
    timer3_ = new QTimer(this);
    timer3_->setObjectName(QStringLiteral("Timer3"));
    timer3_->setInterval(1000);
    connect(timer3_, &QTimer::timeout, this, &TY2::Timer3Timer);
    timer3_->start();
}

void TY2::About3Click() {
    TfrmAbout about(this);
    about.pSetDisplay(QStringLiteral("Durnell"), engineVersionText(), engineNoticeText(), APTXDecoder());
    // The position is worked out after the texts are set and before exec, which blocks here until
    // the window is closed.
    pvCenterOverParent(this, &about);
    about.exec();
}

void TY2::pSetTCPConnect(const QColor& color, const QString& caption) {
    tcpConnectColor_ = color;
    // The label shows rich text with a coloured dot, so the caption is escaped to keep "<" or "&"
    // literal. Both values go into one arg call, so a "%1" within the caption isn't replaced in
    // turn.
    tcpConnect_->setText(QStringLiteral("<span style=\"color:%1\">&#9679;</span> %2")
                             .arg(color.name(), caption.toHtmlEscaped()));
    // The plain caption is kept as a property because the label's own text now holds markup;
    // TCPConnectCaption reads it from there.
    tcpConnect_->setProperty("caption", caption);
}

QString TY2::TCPConnectCaption() const {
    return tcpConnect_->property("caption").toString();
}

int TY2::IniTimerInterval() const {
    return iniTimer_->interval();
}

// The second server is tried only after the first has opened, so which and error describe the same
// server when the failure is logged. The indicator turns green only when both are open.
void TY2::CreatIPSvr() {
    QString error;
    bool ok = serial_.openTarnServer(&error);
    QString which = QStringLiteral("text server port ") + QString::number(serial_.tarnListenPort());
    if (ok) {
        ok = serial_.openXfrServer(&error);
        which = QStringLiteral("file-transfer server port ") + QString::number(serial_.xfrListenPort());
    }
    if (!ok) {
        pLogMsg(QStringLiteral("[ CreatIPSvr ] - Error creating IP Server!"));
        pLogMsg(QStringLiteral("[ CreatIPSvr ] - ") + which + QStringLiteral(": ") + error);
        return;
    }
    pSetTCPConnect(QColor(0, 255, 0), QStringLiteral("TCP/IP Open"));
    pLogMsg(QStringLiteral("[ CreatIPSvr ] - IPSrvr Created OK"));
}

// Connected clients are closed before the servers themselves. The menu and FinalCleanup both come
// through here.
void TY2::CloseIP() {
    serial_.closeAllTarn();
    serial_.closeAllXfr();
    serial_.closeTarnServer();
    serial_.closeXfrServer();
    pSetTCPConnect(Qt::black, QStringLiteral("TCP/IP Closed"));
    pLogMsg(QStringLiteral("[ CloseIP ] - IPSrvr Destroyed"));
}

void TY2::Exit2Click() {
    // The flag must be set before close(), which calls closeEvent at once; otherwise the request
    // would be refused.
    allowClose_ = true;
    close();
}

void TY2::Timer3Timer() {
    log_.MaintainLogSize();
}

void TY2::CleanupTimerTimer() {
    // A master is found as the play commands find it, without regard to the case of its name.
    multiCutStore_.CleanupThreadCleanup(&TFileToPlay::CheckForAudioFile);
}

void TY2::StopStreamClick(int stream, int place) {
    players_.StopStream(stream, place);
}

TPlayerDisplay* TY2::PlayerDisplay(int index) const {
    // The lower bound is tested first, so -1 gives null as 9 does, and the cast to an unsigned
    // index never sees a negative number.
    return index >= 0 && index < int(displays_.size()) ? displays_[std::size_t(index)] : nullptr;
}

void TY2::BringToFront() {
    // Only the minimised bit is cleared, so a window that was maximised before comes back
    // maximised.
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void TY2::closeEvent(QCloseEvent* event) {
    if (!allowClose_) {
        pLogMsg(QStringLiteral(" [ FormClose ] - Not allowing app to close..."));
        // Ignoring the event keeps the window open. The debug line below is written in either
        // case, so it alone doesn't mean that the window closed.
        event->ignore();
    } else {
        event->accept();
    }
    pLogDebugMsg(QStringLiteral(" [ FormClose ] - Closing Form..."));
}

void TY2::hideEvent(QHideEvent* event) {
    // FormHide: the window state becomes normal (neither minimised, maximised nor full screen).
    QMainWindow::hideEvent(event);
    if (windowState() != Qt::WindowNoState)
        setWindowState(Qt::WindowNoState);
}

void TY2::customEvent(QEvent* event) {
    // The type test is what makes the static_cast below valid; other custom events go to the base
    // class.
    if (event->type() != platform::PostedMessage::eventType()) {
        QMainWindow::customEvent(event);
        return;
    }
    auto* message = static_cast<platform::PostedMessage*>(event);
    if (messagePump_.DurnellMessagePumpMessage(*message))
        return;
    if (message->msg() == platform::msg::WM_DURNELL_SERIALDATAERR) {
        // The record is tested before use, so an error message without a matching record is passed
        // over silently.
        if (const auto* error = message->recordAs<TWM_SERIALDATAERR>())
            pLogMsg(QStringLiteral("[ pSendMyErrMsg ] - ") + error->text);
    }
}

// Runs its steps once; cleanedUp_ turns a further call into a no-op. The timers stop first so that
// they start no new work during the shutdown, and the log ends last because CloseIP still writes
// to it.
void TY2::FinalCleanup() {
    if (cleanedUp_)
        return;
    cleanedUp_ = true;
    iniTimer_->stop();
    timer3_->stop();
    cleanupTimer_->Stop();
    pLogDebugMsg(QStringLiteral("[ FinalCleanup ] - Closing IP..."));
    CloseIP();
    serial_.setMainWindow(nullptr);
    audio::SetAudioReportHandler(nullptr);
    if (log_.Running()) {
        pLogMsg(QStringLiteral("[ FinalCleanup ] - Application closing."));
        log_.Terminate();
    }
}

// An existing file is used whatever the case of its name; otherwise the path for a new one is
// returned. The name is joined without a separator, so the folder must end with one.
QString TY2::positionFile() const {
    const QString folder = platform::programFolder();
    const QString found = platform::findFileNoCase(folder, QStringLiteral("corvane.ini"));
    if (QFileInfo::exists(found))
        return found;
    return folder + QStringLiteral("Corvane.ini");
}

void TY2::restorePosition() {
    settings::TpvIniFile ini(positionFile());
    // Both coordinates must be present; with only one stored, the window isn't moved.
    if (!ini.ValueExists(kPositionSection, QStringLiteral("Left")) ||
        !ini.ValueExists(kPositionSection, QStringLiteral("Top")))
        return;
    move(ini.ReadInteger(kPositionSection, QStringLiteral("Left"), 0),
         ini.ReadInteger(kPositionSection, QStringLiteral("Top"), 0));
}

void TY2::savePosition() {
    settings::TpvIniFile ini(positionFile());
    // pos() and move() both refer to the window's frame, so a saved position can be restored
    // without correction.
    const QPoint at = pos();
    // Each coordinate is written only when it differs from the stored one. The default INT32_MIN
    // stands for a missing key, so a first save writes both; later, a move from 100 to 140
    // sideways rewrites Left alone.
    if (ini.ReadInteger(kPositionSection, QStringLiteral("Left"), INT32_MIN) != at.x())
        ini.WriteInteger(kPositionSection, QStringLiteral("Left"), at.x());
    if (ini.ReadInteger(kPositionSection, QStringLiteral("Top"), INT32_MIN) != at.y())
        ini.WriteInteger(kPositionSection, QStringLiteral("Top"), at.y());
}

} // namespace durnell
