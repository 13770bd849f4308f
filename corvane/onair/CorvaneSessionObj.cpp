/*
 * Implements the parts of the session state that have rules of their own; much of the rest is
 * public fields that callers set directly. For each channel a stop count, a stop state and a list
 * of carts work together: pSetStopState and pIncStopCount raise the count, pAddStopCart names the
 * carts, and pStopCartDone works all three back down. The directive setters compare before they
 * store and raise change flags that stay up until pClearDirectiveFlags. Node lists are turned from
 * text into bit sets and back, and pGetSessionReport writes the whole state out as text lines
 * without changing it.
 */
#include "corvane/onair/CorvaneSessionObj.h"

#include "common/settings/cartCategories.h"
#include "corvane/automation/pvTaskObject.h"

#include <QRegularExpression>

#include <cmath>

namespace onair {

namespace {

QString yesNo(bool b) {
    return b ? QStringLiteral("Yes") : QStringLiteral("No");
}

QString dateText(platform::TDateTime dt) {
    return platform::FormatDateTime(QStringLiteral("mm/dd/yyyy"), dt);
}
QString dateTimeText(platform::TDateTime dt) {
    return platform::FormatDateTime(QStringLiteral("mm/dd/yyyy hh:nn:ss"), dt);
}
QString timeText(platform::TDateTime dt) {
    return platform::FormatDateTime(QStringLiteral("hh:nn:ss"), dt);
}

// Nodes 3 and 7 give "[ 3 7 ]", an empty set "[ ]"; the full set gets a short form instead of 64
// numbers.
QString nodeSetText(const TNodeSet& nodes) {
    if (nodes.all())
        return QStringLiteral("[ 0..63 ] (all nodes)");
    QString s = QStringLiteral("[ ");
    for (int i = 0; i < 64; ++i)
        if (nodes.test(i))
            s += QString::number(i) + ' ';
    return s + ']';
}

// A date-time counts days, with the time of day as the fraction, so cutting the fraction off
// leaves the date: 45000.25 and 45000.75 are the same day.
bool sameDay(platform::TDateTime a, platform::TDateTime b) {
    return std::trunc(a) == std::trunc(b);
}
bool sameTime(platform::TDateTime a, platform::TDateTime b) {
    // One step is 0.00001 day, or 0.864 seconds, so times a full second apart always differ.
    // Values closer than a step may still differ when a rounding edge lies between them: 0.500004
    // gives 50000 and 0.500006 gives 50001. A present-day date gives about 4.5 billion, more than
    // 32 bits hold, hence llround.
    return std::llround(a * 1e5) == std::llround(b * 1e5);
}

} // namespace

QString ModeShortName(int mode) {
    return automation::OpModeShortName(mode);
}

QString ModeLongName(int mode) {
    return automation::OpModeLongName(mode);
}

QString PlaySourceName(int source) {
    // The order must match the ps values, which index this table; the limit of 6 below has to grow
    // with it.
    static const char* const names[] = {"LOG", "BTN", "DRP", "INV", "RLY", "QQQ", "NON"};
    if (source < 0 || source > 6)
        source = psNON;
    return QString::fromLatin1(names[source]);
}

QString StopStateName(int state) {
    static const char* const names[] = {"Normal", "Stop Button", "Relay Stop", "Stream Error Stop"};
    // Here an unknown value gives an empty text, where PlaySourceName falls back to a name.
    if (state < 0 || state > 3)
        return QString();
    return QString::fromLatin1(names[state]);
}

TNodeSet allNodes() {
    return TNodeSet().set();
}

// ---- directive track

void TDirectiveTrackObj::SetActiveIndex(int index) {
    // The flag records that a change happened, not that the value differs now: going from -1 to 5
    // and back to -1 leaves it set.
    if (index != activeIndex_) {
        activeIndex_ = index;
        activeChanged_ = true;
    }
}
void TDirectiveTrackObj::SetActiveLength(platform::TDateTime length) {
    // A difference too small to count is not stored either, so the old value stays and later calls
    // compare with it. Small shifts therefore add up until the rounded value changes.
    if (!sameTime(length, activeLength_)) {
        activeLength_ = length;
        activeChanged_ = true;
    }
}
void TDirectiveTrackObj::SetActiveLogDate(platform::TDateTime date) {
    // A new time of day on the same date is dropped: the stored value keeps the fraction it had.
    if (!sameDay(date, activeLogDate_)) {
        activeLogDate_ = date;
        activeChanged_ = true;
    }
}
void TDirectiveTrackObj::SetActiveTime(platform::TDateTime time) {
    if (!sameTime(time, activeTime_)) {
        activeTime_ = time;
        activeChanged_ = true;
    }
}
void TDirectiveTrackObj::SetNextIndex(int index) {
    if (index != nextIndex_) {
        nextIndex_ = index;
        nextChanged_ = true;
    }
}
void TDirectiveTrackObj::SetNextLength(platform::TDateTime length) {
    if (!sameTime(length, nextLength_)) {
        nextLength_ = length;
        nextChanged_ = true;
    }
}
void TDirectiveTrackObj::SetNextLogDate(platform::TDateTime date) {
    if (!sameDay(date, nextLogDate_)) {
        nextLogDate_ = date;
        nextChanged_ = true;
    }
}
void TDirectiveTrackObj::SetNextTime(platform::TDateTime time) {
    if (!sameTime(time, nextTime_)) {
        nextTime_ = time;
        nextChanged_ = true;
    }
}
// Lowers both flags at once and keeps the values, so setting the same values again afterwards
// raises nothing. A reader interested in one directive has to look at both before calling this.
void TDirectiveTrackObj::pClearDirectiveFlags() {
    activeChanged_ = false;
    nextChanged_ = false;
}

// ---- session

TCorvaneSessionObj::TCorvaneSessionObj()
    : directiveTrack_(std::make_unique<TDirectiveTrackObj>()), logTrack_(std::make_unique<TLogTrackObj>()),
      switcherInfo_(std::make_unique<TpvSwitcherInfo>()) {}

TCorvaneSessionObj::~TCorvaneSessionObj() = default;

// The one range check for the channel methods, which treat null as nothing to do. Channels count
// from 0 here but from 1 in the report.
TChannelState* TCorvaneSessionObj::channel(int index) {
    if (index < 0 || index >= ChannelCount)
        return nullptr;
    return &Channels[std::size_t(index)];
}

// The same cart may be listed more than once; each finished stop takes out one entry.
void TCorvaneSessionObj::pAddStopCart(int ch, const QString& cart) {
    if (TChannelState* c = channel(ch))
        c->StopCarts << cart;
}

// Takes back one stop. With a count of 2 the first call leaves 1 and the stop state stands; the
// second reaches 0 and returns the channel to normal. The count drops even when the cart is not in
// the list, and it never goes below 0.
void TCorvaneSessionObj::pStopCartDone(int ch, const QString& cart) {
    TChannelState* c = channel(ch);
    if (!c)
        return;
    if (c->StopCount > 0)
        --c->StopCount;
    if (c->StopCount == 0 && c->StopState != ssNormal)
        c->StopState = ssNormal;
    // Called for the removal alone, so the result is not needed. Other carts stay listed even when
    // the channel has just gone back to normal.
    fIsStopCart(ch, cart, true);
}

bool TCorvaneSessionObj::fIsStopCart(int ch, const QString& cart, bool remove) {
    TChannelState* c = channel(ch);
    if (!c)
        return false;
    // Only the cart is cut to four characters; the list entry is compared whole. Cart "ab12xyz"
    // becomes "AB12" and matches an entry "ab12".
    const QString key = cart.left(4).toUpper();
    for (int i = 0; i < c->StopCarts.size(); ++i) {
        if (c->StopCarts[i].toUpper() == key) {
            // Removing inside the loop is fine because the method returns at once. Duplicates
            // further on stay for later stops.
            if (remove)
                c->StopCarts.removeAt(i);
            return true;
        }
    }
    return false;
}

// Adds a stop without touching the state, for one more cart to wait for. Each step up needs its
// own pStopCartDone to come down again.
void TCorvaneSessionObj::pIncStopCount(int ch) {
    if (TChannelState* c = channel(ch))
        ++c->StopCount;
}

void TCorvaneSessionObj::pSetStopState(int ch, std::uint8_t state) {
    TChannelState* c = channel(ch);
    if (!c)
        return;
    if (state == ssNormal) {
        c->StopState = ssNormal;
        c->StopCount = 0;
        c->StopCarts.clear();
    } else {
        // Setting the same state again still counts: three calls need three pStopCartDone calls
        // before the channel is normal. The cart list is left to pAddStopCart.
        c->StopState = state;
        ++c->StopCount;
    }
}

void TCorvaneSessionObj::pSetAuxReached(int ch, bool reached) {
    if (TChannelState* c = channel(ch))
        c->AuxReached = reached;
}

void TCorvaneSessionObj::pSetLastPlaySource(int ch, std::uint8_t source) {
    if (TChannelState* c = channel(ch))
        c->LastPlaySource = source;
}

// Examples: "b" gives "B0" and "abc" gives "AB".
void TCorvaneSessionObj::pSetVoice(const QString& voice) {
    QString v;
    if (voice.isEmpty())
        v = QStringLiteral("00");
    else if (voice.size() == 1)
        v = voice.toUpper() + '0';
    else
        v = voice.left(2).toUpper();
    if (v != CurrentVoice)
        CurrentVoice = v;
}

bool TCorvaneSessionObj::pSetInvNodes(const QString& text, int kind, QString* error) {
    // The list splits at commas and at blanks, as a comma text does.
    const QStringList items = text.split(QRegularExpression(QStringLiteral("[,\\s]+")), Qt::SkipEmptyParts);
    // Collected aside and stored only after the last item has parsed, so a bad item halfway cannot
    // leave a set partly filled. "3, 7 70" gives nodes 3 and 7. An empty text is valid and gives
    // an empty set, not all nodes.
    TNodeSet nodes;
    for (const QString& item : items) {
        bool ok = false;
        const int n = item.toInt(&ok);
        if (!ok) {
            // Parsing stops at the first bad item, so the message names that one alone: "3,x,5"
            // reports 'x'.
            if (error)
                *error = "'" + item + "' is not a valid integer value";
            return false;
        }
        if (n >= 0 && n <= 63)
            nodes.set(std::size_t(n));
    }
    // Any other kind only checks the text: nothing is stored and the result is still true.
    if (kind == 0)
        DisplayedInvNodes = nodes;
    else if (kind == 1)
        CopiedInvNodes = nodes;
    return true;
}

// Writes the form pSetInvNodes reads, lowest node first: nodes 3 and 7 give "3,7". An empty set
// gives an empty text, which reads back as an empty set.
QString TCorvaneSessionObj::fInvNodesText(const TNodeSet& nodes) {
    QStringList members;
    for (int i = 0; i < 64; ++i)
        if (nodes.test(std::size_t(i)))
            members << QString::number(i);
    return members.join(',');
}

// Resets the object in place instead of making a new one, so references handed out by
// SwitcherInfo() stay valid.
void TCorvaneSessionObj::pResetSwitcherInfo() {
    switcherInfo_->Reset();
}

// Sections come out in the fixed order below, whatever the bits: a value of 5 gives the general
// and the log section. With 0 the list ends up empty.
void TCorvaneSessionObj::pGetSessionReport(QStringList& list, int sections) const {
    list.clear();
    if (sections & rsGeneral) {
        list << QStringLiteral("*----- General Properties -----*");
        list << "Station Name: " + StationName;
        list << "Station Call Letters: " + StationCallLetters;
        list << "Station Number: " + StationNumber;
        list << "Station File Path: " + StationFilePath;
        list << "Station Node: " + QString::number(StationNode);
        list << "Station GUID: " + StationGUID;
        list << "Operating Mode: " + ModeLongName(OpMode);
        list << "Current Voice: " + CurrentVoice;
        list << "Next-To-Play Index: " + QString::number(NextToPlay);
        list << "Last Played Cart: " + LastPlayedCart;
        list << "Found Directive on last Next-To-Play update: " + yesNo(DirectivePassed);
        list << "Copy Log Desc to Title: " + yesNo(CopyLogDescToTitle);
        list << "[Auto-Seque] Auto-Enabled in Automation Mode: " + yesNo(AutoSegueAutoEnable);
        list << "Use External Inventory: " + yesNo(UseExternalInventory);
        // The file name is kept in the log track, while the flag for using it is a field of the
        // session.
        list << "External Inventory File: " + logTrack_->InvFileName;
        list << "Displayed Inventory Nodes: " + nodeSetText(DisplayedInvNodes);
        list << "Copied Inventory Nodes: " + nodeSetText(CopiedInvNodes);
    }
    if (sections & rsChannels) {
        list << QStringLiteral("*----- Channel Properties -----*");
        for (int i = 0; i < ChannelCount; ++i) {
            // Indexed directly because channel() is not const; the loop bound keeps the index in
            // range.
            const TChannelState& c = Channels[std::size_t(i)];
            const QString ch = "Ch " + QString::number(i + 1);
            list << ch + " Last Play Source: " + PlaySourceName(c.LastPlaySource);
            list << ch + " Aux On: " + yesNo(c.AuxReached);
            list << ch + " Stream Error: " + yesNo(c.StreamError);
            list << ch + " Stop State: " + StopStateName(c.StopState);
            list << ch + " Stop Count: " + QString::number(c.StopCount);
            list << ch + " Stop Cart List: " + settings::toCommaText(c.StopCarts);
        }
    }
    if (sections & rsLogs) {
        // File names, dates and next record IDs come from the log track; the valid and modified
        // flags are the session's own.
        const TLogTrackObj& t = *logTrack_;
        list << QStringLiteral("*----- Log Properties -----*");
        list << "Log Times Display Type: " + QString::number(LogTimesDisplayType);
        list << "Show Cart Status: " + yesNo(ShowCartStatus);
        list << "L1 File Name: " + t.L1FileName;
        list << "L1 Log Date: " + dateText(t.L1LogDate);
        list << "L1 Log File Date: " + dateTimeText(t.L1FileDate);
        list << "L1 Next RecID: " + QString::number(t.L1NextRecID);
        list << "L1 Valid: " + yesNo(L1Valid);
        list << "L1 Log Modified: " + yesNo(L1Modified);
        list << "L2 File Name: " + t.L2FileName;
        list << "L2 Log Date: " + dateText(t.L2LogDate);
        list << "L2 Log File Date: " + dateTimeText(t.L2FileDate);
        list << "L2 Next RecID: " + QString::number(t.L2NextRecID);
        list << "L2 Valid: " + yesNo(L2Valid);
        list << "L2 Log Modified: " + yesNo(L2Modified);
    }
    if (sections & rsDirectives) {
        const TDirectiveTrackObj& d = *directiveTrack_;
        list << QStringLiteral("*----- Directive Properties -----*");
        // Reading the flags does not lower them, so a report never hides a change from the code
        // that waits for it.
        list << "Active Directive Changed Flag: " + yesNo(d.ActiveChanged());
        list << "Active Directive Index: " + QString::number(d.ActiveIndex());
        list << "Active Directive Time: " + dateTimeText(d.ActiveTime());
        list << "Active Directive Length: " + timeText(d.ActiveLength());
        list << "Active Directive Log Date: " + dateText(d.ActiveLogDate());
        list << "Next Properties Changed Flag: " + yesNo(d.NextChanged());
        list << "Next Directive Index: " + QString::number(d.NextIndex());
        list << "Next Directive Time: " + dateTimeText(d.NextTime());
        list << "Next Directive Length: " + timeText(d.NextLength());
        list << "Next Directive Log Date: " + dateText(d.NextLogDate());
    }
    if (sections & rsRemoteStart) {
        list << QStringLiteral("*----- Remote Start Properties -----*");
        list << "Suppress Remote Start if Channel Active: " + yesNo(SuppressRemoteStart);
        // The interval is stored as a fraction of a day, so it is scaled to milliseconds and
        // rounded. The format pads with zeros to three digits: 50 prints as "050" and 1500 as
        // "1500".
        const long long ms = std::llround(RemoteStartDebounce * platform::MSecsPerDay);
        list << "Remote Start Debounce Interval: " + QString::asprintf("%3.3lld", ms) + " milliseconds";
    }
    if (sections & rsHost) {
        list << QStringLiteral("*----- Host Audio Engine Properties -----*");
        list << "Connect String: " + ConnectString;
        list << "Name: " + HostName;
        list << "Working Directory: " + HostWorkDir;
        list << "Node Number: " + QString::number(HostNodeNumber);
        list << "Log Stn Number: " + QString::number(LogStationNumber);
    }
    if (sections & rsSwitcher) {
        list << QStringLiteral("*----- Switcher Properties -----*");
        // An ID below 1 means that no switcher is assigned, and one fixed line stands in for its
        // report.
        if (switcherInfo_->SwitcherID < 1)
            list << QStringLiteral("No audio switcher assigned - swID = 0");
        else
            switcherInfo_->GetSwitcherReport(list, true);
    }
}

} // namespace onair
