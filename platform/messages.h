#pragma once
// Posted messages between threads and windows. A worker thread posts a message number with an
// owned record to a window (any QObject); the window's customEvent() dispatches on the number.
// The event owns the record, so whatever the receiver does, the record is freed exactly once.

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <cstdint>
#include <memory>

namespace platform {

// Base of every record carried by a posted message.
struct MessageRecord {
    virtual ~MessageRecord() = default;
};

// The classic window-message base numbers; message numbers keep their described values.
constexpr unsigned WM_USER = 0x0400;
constexpr unsigned WM_APP = 0x8000;

// The event that carries one posted message.
class PostedMessage : public QEvent {
public:
    static QEvent::Type eventType();

    PostedMessage(unsigned msg, std::unique_ptr<MessageRecord> record, std::uintptr_t wParam = 0,
                  std::intptr_t lParam = 0);

    unsigned msg() const { return msg_; }
    std::uintptr_t wParam() const { return wParam_; }
    std::intptr_t lParam() const { return lParam_; }
    MessageRecord* record() const { return record_.get(); }
    // Takes the record out of the event, for a receiver that keeps it.
    std::unique_ptr<MessageRecord> takeRecord() { return std::move(record_); }

    // The record as the type the message number promises; null when it is another type.
    template <typename T> T* recordAs() const { return dynamic_cast<T*>(record_.get()); }

private:
    unsigned msg_;
    std::uintptr_t wParam_;
    std::intptr_t lParam_;
    std::unique_ptr<MessageRecord> record_;
};

// Posts a message to the target's thread; safe from any thread. Returns false (and frees the
// record) when there is no target.
bool postMessage(QObject* target, unsigned msg, std::unique_ptr<MessageRecord> record = nullptr,
                 std::uintptr_t wParam = 0, std::intptr_t lParam = 0);

// Messages of the station foundation. Later units add theirs here with their described values.
namespace msg {
// The engine's command server to the engine's window: a client's command or a server notice
// (durnell::TWM_SERIALDATAPKT), and a server error (durnell::TWM_SERIALDATAERR).
constexpr unsigned WM_DURNELL_SERIALDATAPKT = 0x8190;
constexpr unsigned WM_DURNELL_SERIALDATAERR = 0x8191;
// Audio-folder scan: results to the owner window; save requests and the stop to the scanner.
constexpr unsigned WM_KUBTHREADMSG = WM_USER + 1201;     // 0x8B1
constexpr unsigned WM_KUBTHREADSAVEMSG = WM_USER + 1202; // 0x8B2
constexpr unsigned WM_KUBTHREADQUIT = WM_USER + 1203;    // 0x8B3
// Folder watchers (change notification and polling) to the owner window.
constexpr unsigned WM_DIRWATCHTHREADMSG = WM_USER + 1301; // 0x915
// Inventory file copy thread to the owner window.
constexpr unsigned WM_FCTHREADMSG = WM_USER + 1470; // 0x9BE
// The audit report thread to its owner window: a played cart finished "ok" (TWM_AuditMsgRec).
constexpr unsigned WM_AUDITMSG = WM_USER + 1461; // 0x9B5
// The main program's window messages. The engine link to the main window: a received line or a
// link event, and a link error.
constexpr unsigned WM_SERIALDATAPKT = WM_USER + 1350; // 0x946
constexpr unsigned WM_SERIALDATAERR = WM_USER + 1351; // 0x947
// Switcher and external-control COM threads to the main window; the main window's stop request
// to a COM thread.
constexpr unsigned WM_COMTHREADMSG = WM_USER + 1401;  // 0x979
constexpr unsigned WM_COMTHREADQUIT = WM_USER + 1402; // 0x97A
// Action threads, the event thread and the log splice thread to the main window.
constexpr unsigned WM_CV_ACTIONDATA = WM_USER + 1420; // 0x98C
constexpr unsigned WM_CV_EVENTDATA = WM_USER + 1430;  // 0x996
constexpr unsigned WM_CV_LSDATA = WM_USER + 1440;     // 0x9A0
// The switcher and automation settings changed: read them again (no record).
constexpr unsigned WM_CV_AUTOSETUP = WM_USER + 1450; // 0x9AA
// A parameter text from another process (the copy-data block).
constexpr unsigned WM_COPYDATA = 0x004A;
// A second start asks the running main program to come to the front (no record).
constexpr unsigned WM_CV_ACTIVATE = WM_USER + 101; // 0x465
// A window's start-up step, posted to itself at its first showing (no record).
constexpr unsigned WM_CV_STARTUP = WM_APP + 10; // 0x800A
} // namespace msg

} // namespace platform
