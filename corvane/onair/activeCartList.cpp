/*
 * Keeps the started carts in one vector in start order and answers by linear search. What the
 * engine reports is matched by cart number and channel, what the log asks by record ID. The
 * direction of a search matters when a cart is listed twice: fIsCartOurs takes the oldest match,
 * pUpdateActiveCartLength the newest. The lengths raised there decide when pCheckForOrphanedCarts
 * gives an entry up.
 */
#include "corvane/onair/activeCartList.h"

#include "common/eventlog/pvAppEventLog.h"
#include "platform/clock.h"

namespace onair {

namespace {

const QString kSource = QStringLiteral("Corvane 2");

// Callers may pass more than the number: "ab12 News" gives "AB12". An entry's own CartNo is
// upper-cased for the comparison but not cut, so it matches only when it has at most four
// characters.
QString keyOf(const QString& cart) {
    return cart.left(4).toUpper();
}

// Milliseconds as "hh:mm:ss.zzz".
QString msText(std::uint32_t ms) {
    // 3725042 ms give h = 1, m = 62 % 60 = 2, s = 3725 % 60 = 5 and z = 42, so "01:02:05.042".
    const std::uint32_t h = ms / 3600000, m = ms / 60000 % 60, s = ms / 1000 % 60, z = ms % 1000;
    return QString::asprintf("%02u:%02u:%02u.%03u", h, m, s, z);
}

} // namespace

QString TActiveCartList::entryText(int index, const TCartObj& c) {
    // The temporaries behind qPrintable live until the whole call is done, so the pointers stay
    // valid while the text is formatted.
    return QString::asprintf(
        "Idx: %d Cart: %s Src: %s Ch: %d Len: %s TimeStamp: %s", index, qPrintable(c.CartNo),
        qPrintable(PlaySourceName(c.Source)), c.Channel, qPrintable(msText(c.LengthMs)),
        qPrintable(platform::FormatDateTime(QStringLiteral("hh:nn:ss.zzz"), c.StartTime)));
}

int TActiveCartList::RemoveIf(const std::function<bool(const TCartObj&)>& test) {
    const auto before = entries_.size();
    // Null entries are dropped along with the matches and count in the result; the test itself is
    // never called with one.
    std::erase_if(entries_, [&](const std::unique_ptr<TCartObj>& c) { return !c || test(*c); });
    return int(before - entries_.size());
}

bool TActiveCartList::fIsCartOurs(const QString& cart, bool onlyLog, int channel, bool remove) {
    if (entries_.empty()) {
        eventlog::pLogEvent(kSource, QStringLiteral("There are no carts in the list, exiting. [fIsCartOurs]"),
                            eventlog::llNormal);
        return false;
    }
    const QString key = keyOf(cart);
    const QString source = QStringLiteral("fIsCartOurs");
    bool result = false;
    bool removed = false;
    // With the same cart twice on a channel the entry started first is taken, so a call with
    // remove set drops one entry and leaves the later one.
    auto it = entries_.begin();
    for (; it != entries_.end(); ++it)
        if (*it && (*it)->CartNo.toUpper() == key && (*it)->Channel == channel)
            break;
    if (it != entries_.end()) {
        // The answer is worked out before the erase, which makes the iterator invalid.
        result = !(onlyLog && (*it)->Source != psLOG);
        if (remove) {
            entries_.erase(it);
            removed = true;
        }
    } else {
        eventlog::pLogEvent(source, "Cart " + cart + " not found in active list.", eventlog::llNormal);
    }
    if (removed)
        eventlog::pLogEvent(source,
                            "Active List Count = " + QString::number(entries_.size()) + " (Cart: " + cart +
                                " Ch: " + QString::number(channel) + " Deleted)",
                            eventlog::llNormal);
    else
        eventlog::pLogEvent(source,
                            "Active List Count = " + QString::number(entries_.size()) + " (No Deletes)",
                            eventlog::llNormal);
    if (eventlog::LogDetailLevel() > 2 && !entries_.empty())
        pDumpActiveCarts();
    return result;
}

// There is no lower limit for the ID here: 0 matches an entry whose RecordID is 0, while
// fGetLastActiveCartIdx skips such entries.
bool TActiveCartList::fIsLogRecActive(int recordId) const {
    for (const auto& c : entries_)
        if (c && c->RecordID == recordId)
            return true;
    return false;
}

int TActiveCartList::fActiveCartCount(int channel) const {
    int n = 0;
    for (const auto& c : entries_)
        n += c && c->Channel == channel ? 1 : 0;
    return n;
}

// A record that findIndex does not know is passed over, not taken as the end. With the IDs 7, 0, 9
// and only 7 in the log, 9 gives a negative index, 0 is skipped and the index of 7 is returned.
int TActiveCartList::fGetLastActiveCartIdx(const std::function<int(int)>& findIndex) const {
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
        if (!*it || (*it)->RecordID <= 0)
            continue;
        const int index = findIndex((*it)->RecordID);
        if (index >= 0)
            return index;
    }
    return -1;
}

void TActiveCartList::pUpdateActiveCartLength(const QString& cart, int channel, std::uint32_t lengthMs) {
    const QString key = keyOf(cart);
    for (int i = int(entries_.size()) - 1; i >= 0; --i) {
        TCartObj* c = entries_[size_t(i)].get();
        if (!c || c->CartNo.toUpper() != key || c->Channel != channel)
            continue;
        // A length is only ever raised; a shorter report would let the orphan check remove the
        // entry too early.
        if (lengthMs > c->LengthMs) {
            c->LengthMs = lengthMs;
            eventlog::pLogEvent(
                kSource,
                QString::asprintf("Active Cart Length Updated. Idx: %d Cart: %s Ch: %d Len: %s "
                                  "[pUpdateActiveCartLength]",
                                  i, qPrintable(c->CartNo), channel, qPrintable(msText(lengthMs))),
                eventlog::llDebug);
        }
        // Ends at the newest match even when its length stayed as it was, so an older entry of the
        // same cart is not touched.
        return;
    }
}

int TActiveCartList::pCheckForOrphanedCarts(std::uint32_t nowTicks) {
    auto line = [](const QString& text, int level) {
        eventlog::pLogEvent(
            kSource, QStringLiteral("%1 [%2]").arg(text, QStringLiteral("pCheckForOrphanedCarts")), level);
    };
    if (entries_.empty()) {
        line(QStringLiteral("No Active Carts."), eventlog::llDebug);
        return 0;
    }
    int removed = 0;
    // Goes backwards because an erase shifts only the entries behind it, which have been checked
    // already.
    for (int i = int(entries_.size()) - 1; i >= 0; --i) {
        const TCartObj& c = *entries_[size_t(i)];
        // Length 0 means not known yet. Twice 0 would make the entry an orphan almost at once, so
        // it stays until another call removes it.
        if (c.LengthMs == 0)
            continue;
        const std::uint64_t elapsed = platform::tickDiff(c.StartTicks, nowTicks);
        // Doubled in 64 bits, since a length from 2^31 ms on would overflow in 32. A cart of 30000
        // ms is still kept at 60000 ms elapsed and removed at 60001.
        if (elapsed > 2 * std::uint64_t(c.LengthMs)) {
            // Logged before the erase, because c refers to the object the erase destroys.
            line("Orphaned Cart Removed - " + entryText(i, c), eventlog::llNormal);
            entries_.erase(entries_.begin() + i);
            ++removed;
        }
    }
    if (removed == 0)
        line(QStringLiteral("Active Cart List OK."), eventlog::llDebug);
    else
        line(QString::number(removed) + " Orphaned active carts removed from list.", eventlog::llNormal);
    return removed;
}

void TActiveCartList::pDumpActiveCarts() const {
    for (int i = 0; i < int(entries_.size()); ++i)
        if (entries_[size_t(i)])
            eventlog::pLogEvent(QStringLiteral("ActiveList"), entryText(i, *entries_[size_t(i)]),
                                eventlog::llNormal);
}

} // namespace onair
