/*
 * Runs a serial port on its own thread and lets other threads write to it and wait for the answer.
 * Execute opens the port and then sits in an event loop, where received bytes go through the
 * packet matcher to the owner window and queued sends run in turn through the dispatcher object.
 * SendText and SendBytes share runOnThread, which queues the write and blocks for its result. At
 * the end, endMutex_ and ended_ decide whether a send is still queued and answered or refused at
 * once.
 */
#include "corvane/automation/cvCOMThread.h"

#include "common/eventlog/pvLogThread.h"
#include "common/settings/pvIniFile.h"
#include "platform/textcodec.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSerialPort>
#include <QThread>

#include <condition_variable>

#include <unistd.h>

namespace automation {

QString ComPortDevice(int comNumber, const QString& iniFileName) {
    if (comNumber < 1)
        return QString();
    const QString named = settings::TpvIniFile(iniFileName)
                              .ReadString("SerialPorts", QStringLiteral("COM%1").arg(comNumber), QString());
    // An entry of blanks counts as none; COM3 then gives /dev/ttyS2.
    return named.trimmed().isEmpty() ? QStringLiteral("/dev/ttyS%1").arg(comNumber - 1) : named.trimmed();
}

// ---- packets

std::vector<QByteArray> TComPacketMatcher::feed(const QByteArray& bytes) {
    // A started packet stays in packet_ between calls, so one split over several reads still comes
    // out whole.
    std::vector<QByteArray> packets;
    for (const char c : bytes) {
        if (!collecting_) {
            if (c != 'S')
                continue;
            collecting_ = true;
            packet_.clear();
        }
        packet_ += c;
        if (packet_.endsWith("\r\n")) {
            packets.push_back(packet_);
            packet_.clear();
            collecting_ = false;
        } else if (packet_.size() > MaxPacket) {
            // Reached at byte 1025 without a line end. The bytes that follow are skipped until
            // another "S" turns up.
            packet_.clear();
            collecting_ = false;
        }
    }
    return packets;
}

// ---- the data module: the port and its packets, on the COM thread

class TDMcvCOM : public QObject {
public:
    explicit TDMcvCOM(TcvCOMThread& owner) : owner_(owner), Port(new QSerialPort(this)) {
        // The module is built in Execute, so this slot and the matcher run on the COM thread and
        // need no lock.
        connect(Port, &QSerialPort::readyRead, this, [this] {
            for (const QByteArray& p : matcher_.feed(Port->readAll()))
                owner_.post(cmkData, platform::fromStationText(p));
        });
    }
    ~TDMcvCOM() override {
        owner_.post(cmkInfo, QStringLiteral("COM data module shutting down."));
        Port->close();
    }

private:
    TcvCOMThread& owner_;
    TComPacketMatcher matcher_;

public:
    QSerialPort* Port;
};

// ---- the thread

TcvCOMThread::TcvCOMThread() {
    thread_ = QThread::create([this] { Execute(); });
    dispatcher_ = new QObject;
    // Calls queued before Resume wait with the dispatcher until the thread's loop runs them.
    dispatcher_->moveToThread(thread_);
}

TcvCOMThread::~TcvCOMThread() {
    if (started_.load() && !thread_->isFinished()) {
        PostQuit();
        WaitFor();
    }
    // The dispatcher belongs to the COM thread and may be deleted from here only because that
    // thread has ended or was never started.
    delete dispatcher_;
    delete thread_;
}

void TcvCOMThread::Resume() {
    if (started_.exchange(true))
        return;
    thread_->start();
}

void TcvCOMThread::Terminate() {
    PostQuit();
}

void TcvCOMThread::PostQuit() {
    // The flag is set before the call is queued: Execute tests it just before entering the loop,
    // so a quit asked for earlier is not lost.
    quitRequested_.store(true);
    QMetaObject::invokeMethod(
        dispatcher_,
        [this] {
            // Null when the quit is delivered by the final drain in Execute, after the loop has
            // ended.
            if (loop_)
                loop_->quit();
        },
        Qt::QueuedConnection);
}

void TcvCOMThread::WaitFor() {
    if (started_.load())
        thread_->wait();
}

void TcvCOMThread::log(const QString& text) const {
    if (LogThread)
        LogThread->PushLine(QStringLiteral("[TcvCOMThread: %1] ").arg(threadId_.load()) + text);
}

void TcvCOMThread::post(std::uint8_t kind, const QString& text) {
    if (!OwnerHandle)
        return;
    auto rec = std::make_unique<TWM_COMThreadMsg>();
    rec->ThreadID = threadId_.load();
    rec->MsgKind = kind;
    rec->Text = text;
    platform::postMessage(OwnerHandle, platform::msg::WM_COMTHREADMSG, std::move(rec));
}

void TcvCOMThread::Execute() {
    threadId_.store(std::uint32_t(::gettid()));
    const QString prefix = QStringLiteral("[TcvCOMThread: %1] ").arg(threadId_.load());
    if (DebugLog)
        log(QStringLiteral("Thread start."));
    {
        // Built and destroyed inside this block so that the port lives and dies on the thread that
        // uses it.
        auto dm = std::make_unique<TDMcvCOM>(*this);
        dataModule_ = dm.get();
        QSerialPort& port = *dm->Port;
        port.setPortName(PortDevice);
        port.setBaudRate(Baud);
        port.setDataBits(QSerialPort::Data8);
        port.setParity(QSerialPort::NoParity);
        port.setStopBits(QSerialPort::OneStop);
        port.setFlowControl(QSerialPort::NoFlowControl);
        if (!PortDevice.isEmpty() && port.open(QIODevice::ReadWrite)) {
            const QString opened = QStringLiteral("COM%1 port opened. (%2 baud)").arg(ComNumber).arg(Baud);
            post(cmkOK, prefix + opened);
            if (DebugLog)
                log(opened);
        } else {
            // The loop runs even without a port, so that senders get a prompt refusal instead of a
            // timeout.
            const QString failed = QStringLiteral("COM%1 port could not be opened.").arg(ComNumber);
            post(cmkError, prefix + failed);
            log(failed);
        }

        QEventLoop loop;
        loop_ = &loop;
        if (!quitRequested_.load())
            loop.exec();
        loop_ = nullptr;

        // Sends already queued are answered with the port closed; later ones are answered at once.
        port.close();
        {
            // Taken together with the check in runOnThread: once ended_ is set nothing more can be
            // queued, so the drain below misses no waiting sender.
            std::lock_guard lock(endMutex_);
            ended_.store(true);
        }
        // Must come before dataModule_ is cleared and the module destroyed, as the drained sends
        // still look at the port.
        QCoreApplication::sendPostedEvents(dispatcher_);
        dataModule_ = nullptr;
    }
    post(cmkInfo, prefix + QStringLiteral("COM thread execution complete."));
    if (DebugLog)
        log(QStringLiteral("COM thread execution complete."));
}

bool TcvCOMThread::send(const QByteArray& bytes, const QString& debugLine) {
    auto refuse = [this](const QString& text) {
        post(cmkError, text);
        log(text);
        return false;
    };
    if (!dataModule_ || !dataModule_->Port->isOpen())
        return refuse(QStringLiteral("COM Port is not open."));
    // A send goes whole or not at all: with 4000 bytes still waiting, 96 more are taken and 97 are
    // refused.
    if (OutputBufferSize - dataModule_->Port->bytesToWrite() < bytes.size())
        return refuse(QStringLiteral("Not enough free buffer space to send data."));
    dataModule_->Port->write(bytes);
    if (DebugLog)
        log(debugLine);
    return true;
}

// On the COM thread itself the send runs directly, since waiting there would block the loop that
// has to carry it out.
bool TcvCOMThread::runOnThread(const QByteArray& bytes, const QString& debugLine) {
    if (QThread::currentThread() == thread_)
        return send(bytes, debugLine);

    struct Result {
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
        bool ok = false;
    };
    // Shared with the queued call, which may still write its result after the caller has timed out
    // and left.
    auto result = std::make_shared<Result>();
    {
        std::lock_guard lock(endMutex_);
        if (ended_.load()) {
            post(cmkError, QStringLiteral("COM Port is not open."));
            log(QStringLiteral("COM Port is not open."));
            return false;
        }
        QMetaObject::invokeMethod(
            dispatcher_,
            [this, bytes, debugLine, result] {
                const bool ok = send(bytes, debugLine);
                std::lock_guard l(result->m);
                result->ok = ok;
                result->done = true;
                result->cv.notify_all();
            },
            Qt::QueuedConnection);
    }
    std::unique_lock l(result->m);
    // A timeout does not withdraw the queued send; it can still go out after false was returned.
    if (!result->cv.wait_for(l, std::chrono::milliseconds(SendWaitMs), [&] { return result->done; })) {
        log(QStringLiteral("Send not carried out in time."));
        return false;
    }
    return result->ok;
}

bool TcvCOMThread::SendText(const QString& text) {
    return runOnThread(platform::toStationText(text), QStringLiteral("Data sent: ") + text);
}

bool TcvCOMThread::SendBytes(const QByteArray& bytes, int high) {
    // high is the index of the last byte: 4 sends five bytes, -1 sends none, and a value past the
    // end sends the whole array.
    const int n = std::clamp(high + 1, 0, int(bytes.size()));
    return runOnThread(bytes.left(n), QStringLiteral("Binary data sent: %1 bytes.").arg(n));
}

} // namespace automation
