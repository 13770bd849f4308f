#pragma once
// The records that the audio-folder threads post to their owner window, and what the threads
// share: their identity text and their priority.

#include "common/formats/pvRibo_Kub_Hdr_Class.h"
#include "platform/messages.h"

#include <QString>

#include <cstdint>

namespace scan {

// WM_KUBTHREADMSG and WM_DIRWATCHTHREADMSG: a kind byte and a text of at most 255 characters.
struct TThreadTextMsg : platform::MessageRecord {
    static constexpr int MaxText = 255;
    TThreadTextMsg(std::uint8_t kind, const QString& text) : Kind(kind), Text(text.left(MaxText)) {}
    std::uint8_t Kind;
    QString Text;
};

// Kinds of WM_KUBTHREADMSG.
enum KubThreadMsgKind : std::uint8_t {
    kmInfo = 0,
    kmScanComplete = 1,
    kmScanCompleteEmpty = 2,
    kmScanResultsSaved = 3,
    kmStdInventorySaved = 4,
    kmStdInventoryNotSaved = 5,
};

// Kinds of WM_DIRWATCHTHREADMSG.
enum DirWatchMsgKind : std::uint8_t { dwInfo = 0, dwChanged = 1, dwFailure = 2 };

// WM_KUBTHREADSAVEMSG, a thread message to the scanner.
struct TWM_KubTHREADSAVEMSG : platform::MessageRecord {
    QString FileName;               // empty: the scanner's default name
    std::uint8_t Kind = 1;          // 1 standard inventory, 0 scan results
    formats::TNodeSet NodeFilter{}; // empty: all nodes
};

// WM_FCTHREADMSG.
struct TWM_fcThreadMsg : platform::MessageRecord {
    TWM_fcThreadMsg(std::uint8_t kind, const QString& text) : Kind(kind), Text(text) {}
    std::uint8_t Kind; // 0 success, 1 error
    QString Text;
};

enum class TThreadPriority { Idle, Lowest, Lower, Normal, Higher, Highest, TimeCritical };

// The calling thread's system identity, in decimal.
QString currentThreadIdText();
// Lowers the calling thread's scheduling priority for the lower levels; the higher levels keep
// the normal priority (raising it needs privileges a station's user does not have).
void applyThreadPriority(TThreadPriority priority);

} // namespace scan
