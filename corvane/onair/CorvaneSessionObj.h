#pragma once
// The station's run-time state in the main program: the operating mode, Next-To-Play, the state
// of the three play channels, the default station, the two day logs and the directives being
// tracked, the audio engine's host information, the remote-start settings and the switcher.
// One object, created first by the main window and freed last but for the event log. Main
// thread only: worker threads never reach it, so nothing locks it.

#include "corvane/onair/pvSwitcherInfo.h"
#include "platform/datetime.h"

#include <QString>
#include <QStringList>

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>

namespace onair {

// Operating modes; 4 until the start-up sets one.
enum : std::uint8_t { omEmergency = 0, omLive = 1, omAutomation = 2, omSatellite = 3, omNone = 4 };
// "Emergency" ... "Satellite", "None" (also for any other value).
QString ModeShortName(int mode);
// "Emergency Mode" ... "Satellite Mode"; "None" for 4 and any other value.
QString ModeLongName(int mode);

// Play sources of a cart.
enum : std::uint8_t { psLOG = 0, psBTN = 1, psDRP = 2, psINV = 3, psRLY = 4, psQQQ = 5, psNON = 6 };
// "LOG" ... "NON" ("NON" for any other value).
QString PlaySourceName(int source);

// Stop states of a channel.
enum : std::uint8_t { ssNormal = 0, ssStopButton = 1, ssRelayStop = 2, ssStreamErrorStop = 3 };
// "Normal", "Stop Button", "Relay Stop", "Stream Error Stop" (empty for any other value).
QString StopStateName(int state);

// Node numbers 0 to 63 of the inventory distribution.
using TNodeSet = std::bitset<64>;
TNodeSet allNodes();

// Report sections, one bit each.
enum : int {
    rsGeneral = 1,
    rsChannels = 2,
    rsLogs = 4,
    rsDirectives = 8,
    rsRemoteStart = 16,
    rsHost = 32,
    rsSwitcher = 64,
    rsAll = 127,
};

struct TChannelState {
    bool AuxReached = false;
    QStringList StopCarts;
    std::uint8_t LastPlaySource = psNON;
    int StopCount = 0;
    std::uint8_t StopState = ssNormal;
    bool StreamError = false;
};

class TLogTrackObj {
public:
    platform::TDateTime InvFileDate = 0;
    QString InvFileName;
    platform::TDateTime L1FileDate = 0;
    QString L1FileName;
    platform::TDateTime L1LogDate = 0;
    int L1NextRecID = -1;
    platform::TDateTime L2FileDate = 0;
    QString L2FileName;
    platform::TDateTime L2LogDate = 0;
    int L2NextRecID = -1;
};

// The active and the next directive. The setters mark a change only when the value really
// differs: indexes exactly, dates by their whole day, times and lengths after rounding to five
// decimal places of a day.
class TDirectiveTrackObj {
public:
    bool ActiveChanged() const { return activeChanged_; }
    int ActiveIndex() const { return activeIndex_; }
    platform::TDateTime ActiveLength() const { return activeLength_; }
    platform::TDateTime ActiveLogDate() const { return activeLogDate_; }
    platform::TDateTime ActiveTime() const { return activeTime_; }
    bool NextChanged() const { return nextChanged_; }
    int NextIndex() const { return nextIndex_; }
    platform::TDateTime NextLength() const { return nextLength_; }
    platform::TDateTime NextLogDate() const { return nextLogDate_; }
    platform::TDateTime NextTime() const { return nextTime_; }

    void SetActiveIndex(int index);
    void SetActiveLength(platform::TDateTime length);
    void SetActiveLogDate(platform::TDateTime date);
    void SetActiveTime(platform::TDateTime time);
    void SetNextIndex(int index);
    void SetNextLength(platform::TDateTime length);
    void SetNextLogDate(platform::TDateTime date);
    void SetNextTime(platform::TDateTime time);
    void pClearDirectiveFlags();

private:
    bool activeChanged_ = false;
    int activeIndex_ = -1;
    platform::TDateTime activeLength_ = 0;
    platform::TDateTime activeLogDate_ = 0;
    platform::TDateTime activeTime_ = 0;
    bool nextChanged_ = false;
    int nextIndex_ = -1;
    platform::TDateTime nextLength_ = 0;
    platform::TDateTime nextLogDate_ = 0;
    platform::TDateTime nextTime_ = 0;
};

class TCorvaneSessionObj {
public:
    static constexpr int ChannelCount = 3;

    TCorvaneSessionObj();
    ~TCorvaneSessionObj();
    TCorvaneSessionObj(const TCorvaneSessionObj&) = delete;
    TCorvaneSessionObj& operator=(const TCorvaneSessionObj&) = delete;

    std::uint8_t OpMode = omNone;
    bool AutoSegueAutoEnable = false;
    platform::TDateTime RemoteStartDebounce = 0;
    std::array<TChannelState, ChannelCount> Channels;
    bool CopyLogDescToTitle = false;
    QString CurrentVoice = QStringLiteral("00");
    QString HostName = QStringLiteral("Unknown");
    int HostNodeNumber = 0;
    int LogStationNumber = 1;
    QString HostWorkDir;
    TDirectiveTrackObj& DirectiveTrack() { return *directiveTrack_; }
    const TDirectiveTrackObj& DirectiveTrack() const { return *directiveTrack_; }
    TNodeSet CopiedInvNodes = allNodes();
    TNodeSet DisplayedInvNodes = allNodes();
    bool DirectivePassed = false;
    QString LastPlayedCart;
    bool L1Modified = false;
    bool L1Valid = false;
    bool L2Modified = false;
    bool L2Valid = false;
    TLogTrackObj& LogTrack() { return *logTrack_; }
    const TLogTrackObj& LogTrack() const { return *logTrack_; }
    bool ShowCartStatus = false;
    int LogTimesDisplayType = 0;
    int NextToPlay = -1;
    QString ConnectString;
    QString StationCallLetters;
    QString StationFilePath;
    QString StationGUID;
    QString StationName;
    QString StationNumber;
    int StationNode = 0;
    bool StartingUp = true;
    bool SuppressRemoteStart = false;
    TpvSwitcherInfo& SwitcherInfo() { return *switcherInfo_; }
    const TpvSwitcherInfo& SwitcherInfo() const { return *switcherInfo_; }
    bool UseExternalInventory = false;
    bool InventoryAvailable = false;

    // Channel operations: channels 0, 1, 2; any other value changes nothing.
    void pAddStopCart(int channel, const QString& cart);
    void pStopCartDone(int channel, const QString& cart);
    // The first entry equal to the cart's first four characters (upper case both sides).
    bool fIsStopCart(int channel, const QString& cart, bool remove);
    void pIncStopCount(int channel);
    // Normal resets the channel; any other state is taken and raises the stop count.
    void pSetStopState(int channel, std::uint8_t state);
    void pSetAuxReached(int channel, bool reached);
    void pSetLastPlaySource(int channel, std::uint8_t source);

    // "00" for an empty text; one character: that character upper-cased + "0"; else the first
    // two characters upper-cased.
    void pSetVoice(const QString& voice);
    // Kind 0 replaces the displayed nodes, kind 1 the copied nodes, with the whole numbers 0 to 63
    // of the comma list (other numbers skipped). An item that is not a whole number leaves both
    // sets as they were: false, with the reason in error.
    bool pSetInvNodes(const QString& commaText, int kind, QString* error = nullptr);
    static QString fInvNodesText(const TNodeSet& nodes);

    void pResetSwitcherInfo();
    // Clears the list and fills it with the sections whose bit is set.
    void pGetSessionReport(QStringList& list, int sections) const;

private:
    TChannelState* channel(int index);
    std::unique_ptr<TDirectiveTrackObj> directiveTrack_;
    std::unique_ptr<TLogTrackObj> logTrack_;
    std::unique_ptr<TpvSwitcherInfo> switcherInfo_;
};

} // namespace onair
