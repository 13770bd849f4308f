#pragma once
// A serial COM thread: the audio switcher's and the external-control port's. The thread owns its
// port, runs its own event loop, gathers what the device sends into packets (a packet runs from
// a received "S" through the next carriage return and line feed) and posts each to its owner
// window, with its opening, failures and end. Any thread may send text or bytes: a send is
// carried out on the COM thread in the order of the calls, and its result returned.

#include "corvane/automation/cvAppThread.h"
#include "platform/messages.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class QSerialPort;
class QThread;

namespace eventlog {
class TpvLogThread;
}

namespace automation {

// The record of WM_COMTHREADMSG; kind 0 data received, 1 port opened, 2 error, 3 information.
struct TWM_COMThreadMsg : platform::MessageRecord {
    std::uint32_t ThreadID = 0;
    std::uint8_t MsgKind = 0;
    QString Text;
};
enum : std::uint8_t { cmkData = 0, cmkOK = 1, cmkError = 2, cmkInfo = 3 };

// The device that port n opens: [SerialPorts] COMn of the settings file when it names one, else
// /dev/ttyS(n-1).
QString ComPortDevice(int comNumber, const QString& iniFileName);

// The packet matcher of a port: bytes before an "S" are dropped; a packet that grows past 1 KiB
// without its end is dropped too.
class TComPacketMatcher {
public:
    static constexpr int MaxPacket = 1024;
    // The whole packets the bytes complete, in order, each with its "S" and line end.
    std::vector<QByteArray> feed(const QByteArray& bytes);

private:
    QByteArray packet_;
    bool collecting_ = false;
};

class TDMcvCOM;

class TcvCOMThread : public TcvAppThread {
public:
    // The output space of a port: sends larger than this cap less what waits to be written are
    // refused whole.
    static constexpr int OutputBufferSize = 4096;
    // How long a send from another thread waits for the COM thread to carry it out.
    static constexpr int SendWaitMs = 2000;

    TcvCOMThread();
    ~TcvCOMThread() override;

    // Set by the creator before Resume.
    std::atomic<bool> DebugLog{false};
    int DeviceID = -1;
    QObject* OwnerHandle = nullptr; // outlives the thread
    int Baud = 9600;
    int ComNumber = 1;
    QString PortDevice; // the device file the port number opens
    eventlog::TpvLogThread* LogThread = nullptr;

    // Starts the thread (created suspended).
    void Resume();

    std::uint32_t ThreadID() const override { return threadId_.load(); }
    bool IsComThread() const override { return true; }
    void RemoveTerminationCallback() override {}
    // The loop ends at the next message; the stop routines post the quit message.
    void Terminate() override;
    void PostQuit() override;
    void WaitFor() override;
    bool Finished() const { return ended_.load(); }

    bool SendText(const QString& text);
    // Sends the bytes 0 to high of the array (at most the array).
    bool SendBytes(const QByteArray& bytes, int high);

private:
    friend class TDMcvCOM;
    void Execute();
    // Runs on the COM thread.
    bool send(const QByteArray& bytes, const QString& debugLine);
    bool runOnThread(const QByteArray& bytes, const QString& debugLine);
    void post(std::uint8_t kind, const QString& text);
    void log(const QString& text) const;

    QThread* thread_ = nullptr;
    QObject* dispatcher_ = nullptr;    // lives on the COM thread; queued calls run there in order
    TDMcvCOM* dataModule_ = nullptr;   // COM thread only
    class QEventLoop* loop_ = nullptr; // COM thread only
    std::atomic<std::uint32_t> threadId_{0};
    std::mutex endMutex_;
    std::atomic<bool> ended_{false};
    std::atomic<bool> quitRequested_{false};
    std::atomic<bool> started_{false};
};

} // namespace automation
