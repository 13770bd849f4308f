#pragma once
// Audit records of the Ribo audit format: the 136-byte record of one audited event (a played
// cart, an automation switch, an action start, a change of the log), the pending form with its
// two flag bytes, the name tables of kinds and statuses, and the writer that appends one record
// to an audit file (".ADT": the first 17 bytes of the record, then six texts, each ended by one
// byte 0xFF).

#include "platform/datetime.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>

namespace formats {

constexpr int AuditRecordSize = 136;
constexpr int PendingAuditRecordSize = 138;

// Kinds (index into the kind table).
enum AuditKind : std::uint16_t {
    akPlayCart = 0,
    akLdRelayQ = 1,
    akLdRqdBrk = 2,
    akLdBreak = 3,
    akDelFromQ = 4,
    akRcrdCart = 5,
    akFillCart = 6,
    akSilence = 7,
    akAutoOn = 8,
    akAutoOff = 9,
    akRelayOn = 10,
    akRmtPlay = 11,
    akRmtQ = 12,
    akRmtHalt = 13,
    akEOMBegin = 14,
    akEOMEnd = 15,
    akPcToSw = 16,
    akSwToPc = 17,
    akTarnBegin = 18,
    akTarnEnd = 19,
    akDateErr = 20,
    akCfgChngd = 21,
    akLogChngd = 22,
    akUnknown = 23,
};
constexpr int AuditKindCount = 24;

// Statuses (index into the status table).
enum AuditStatus : std::uint16_t {
    asTxnStarted = 0,
    asOk = 1,
    asNotCompleted = 2,
    asCanceled = 3,
    asIgnored = 4,
    asTimedOut = 5,
    asDateConflict = 6,
    asRecAptxNA = 17,
    asCartMissing = 29,
    asAddLogItem = 30,
    asDelLogItem = 31,
    asEditLogItem = 32,
    asLogSplice = 33,
    asUnknown = 34,
};
constexpr int AuditStatusCount = 35;

// Play results (offset 134).
enum PlayResult : std::uint8_t {
    prNone = 0,
    prFinished = 1,
    prCartMissing = 2,
    prDateConflict = 3,
    prNotCompleted4 = 4,
    prNotCompleted5 = 5,
    prNotCompleted6 = 6,
    prLengthNotice = 7,
    prAptxNA = 8,
    prPending = 9,
};

// "PlayCart" ... "Unknown"; "Unknown" for a number out of range.
QString auditKindName(int kind);
// "TXN_STARTED" ... "Unknown"; "Unknown" for a number out of range.
QString auditStatusName(int status);

// One audit record, field by field; texts are the station's single-byte text, zero-terminated
// when shorter than their field.
struct TRiboAuditRec {
    std::int32_t EventTime = 0;          //   0: seconds since 1970, universal time
    std::uint16_t Kind = akUnknown;      //   4
    std::int32_t SchedTime = 0;          //   6: the log element's time today, seconds since 1970 UTC
    std::int32_t Length = 0;             //  10: required length, centiseconds
    std::uint16_t Status = asUnknown;    // 14
    std::uint8_t Code = 0;               //  16: creator's code; a multi-cut play's cut number
    std::array<char, 8> Cart{};          //  17
    std::array<char, 7> Relay{};         //  25: relay or customer number, or the creator's identity
    std::array<char, 25> Desc{};         //  32
    std::array<char, 16> ElemType{};     // 57: "Cart", "Directive", "LogNote", ...
    std::array<char, 11> Channel{};      //  73: channel code (1-4, 0 none) in the first byte, then text
    std::array<char, 30> RecNo{};        //  84: log record number as decimal text
    std::uint32_t RecordID = 0;          // 114
    double QueuedTime = 0;               // 118: date-time the record was queued
    std::uint32_t QueuedTick = 0;        // 126
    std::uint32_t EndTick = 0;           // 130: tick count when the play ended
    std::uint8_t PlayResult = prPending; // 134
    std::uint8_t Active = 1;             // 135

    QByteArray toBytes() const; // 136 bytes
    // False when fewer than 136 bytes are given.
    static bool fromBytes(const char* bytes, int size, TRiboAuditRec& rec);

    // Text fields as text (cut at the first zero byte) and from text (cut to the field).
    QString cartText() const;
    void setCart(const QString& text);
    QString relayText() const;
    void setRelay(const QString& text);
    QString descText() const;
    void setDesc(const QString& text);
    QString elemTypeText() const;
    void setElemType(const QString& text);
    std::uint8_t channelCode() const { return std::uint8_t(Channel[0]); }
    QString channelText() const; // the text after the code byte
    void setChannel(std::uint8_t code, const QString& text = QString());
    QString recNoText() const;
    void setRecNo(const QString& text);
};

// The audit record with its two flag bytes.
struct TPendingAuditRec {
    TRiboAuditRec Rec;
    std::uint8_t Ready = 0;   // 136: complete, may be written
    std::uint8_t Written = 0; // 137: written to the audit file

    QByteArray toBytes() const; // 138 bytes
    static bool fromBytes(const char* bytes, int size, TPendingAuditRec& rec);
};

// (date-time − 25,569) × 86,400 rounded to whole seconds.
std::int64_t fDateTimeToUnix(platform::TDateTime dt);

// The bytes of one record in an audit file.
QByteArray auditFileBytes(const TRiboAuditRec& rec);

// Appends one record to the audit file (created when missing); false with the reason in message.
bool fWriteAuditRecord(const QString& fileName, const TRiboAuditRec& rec, QString& message);

// The daily audit file name: "mmddyy" of the date + the station text + ".ADT". A station text
// never names another folder: "/", "\" and ".." in it become "_".
QString dailyAuditFileName(platform::TDateTime date, const QString& stationText);
// A name or station text made safe to be part of a file name in the audit folder.
QString safeFileNamePart(const QString& text);

} // namespace formats
