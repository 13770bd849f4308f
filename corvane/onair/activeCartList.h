#pragma once
// TActiveCartList: the carts the main window started and whose end the engine has not reported,
// one TCartObj each, in the order they were started. It answers whether a cart the engine names
// on a channel is one of ours (fIsCartOurs), which log record is on air, how many carts a channel
// plays; it raises an entry's length when the engine reports it, removes entries far past their
// length (the orphan check of the heartbeat) and writes itself to the event log. Its event-log
// lines are those of the on-air control. Main thread only.

#include "corvane/onair/CartObj.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace onair {

class TActiveCartList {
public:
    using Entries = std::vector<std::unique_ptr<TCartObj>>;

    void Add(std::unique_ptr<TCartObj> cart) { entries_.push_back(std::move(cart)); }
    const Entries& entries() const { return entries_; }
    int Count() const { return int(entries_.size()); }
    bool empty() const { return entries_.empty(); }
    void Clear() { entries_.clear(); }
    // Removes every entry the test holds for; the number removed.
    int RemoveIf(const std::function<bool(const TCartObj&)>& test);

    // Finds the first entry of the cart (its first four characters, case ignored) on the channel.
    // True when found, unless onlyLog is set and the entry was not started from the log; with
    // remove set the entry found is removed whatever the result. Logs the search.
    bool fIsCartOurs(const QString& cart, bool onlyLog, int channel, bool remove);
    // True when an entry carries the log record ID.
    bool fIsLogRecActive(int recordId) const;
    // The entries of the channel.
    int fActiveCartCount(int channel) const;
    // From the last entry to the first: the first record ID (above 0) that findIndex finds in
    // today's log, as its index there; -1.
    int fGetLastActiveCartIdx(const std::function<int(int recordId)>& findIndex) const;
    // Raises the length of the last entry of the cart on the channel when the new one is longer.
    void pUpdateActiveCartLength(const QString& cart, int channel, std::uint32_t lengthMs);
    // Removes the entries whose time since their start (ticks modulo 2^32) exceeds twice their
    // known length; the number removed.
    int pCheckForOrphanedCarts(std::uint32_t nowTicks);
    // One event-log line per entry.
    void pDumpActiveCarts() const;

    // "Idx: %d Cart: %s Src: %s Ch: %d Len: %s TimeStamp: %s" of one entry.
    static QString entryText(int index, const TCartObj& cart);

private:
    Entries entries_;
};

} // namespace onair
