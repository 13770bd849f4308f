#pragma once
// The clocks every unit reads: the local date and time as a day count, and the 32-bit
// millisecond tick of the monotonic clock. Tests install a clock of their own.

#include "platform/datetime.h"

#include <atomic>
#include <cstdint>

namespace platform {

class Clock {
public:
    virtual ~Clock() = default;
    virtual TDateTime now() const = 0;
    // Milliseconds of the monotonic clock modulo 2^32.
    virtual std::uint32_t tickCount() const = 0;
};

class SystemClock : public Clock {
public:
    TDateTime now() const override;
    std::uint32_t tickCount() const override;
};

// The clock in use; the system clock unless a test installed another. Installing null restores
// the system clock. The installed clock must outlive its use.
const Clock& clock();
void setClock(const Clock* clock);

TDateTime Now();
TDateTime Date();
TDateTime Time();
std::uint32_t GetTickCount();
// Ticks from start to end, modulo 2^32 (a wrap between them is handled).
inline std::uint32_t tickDiff(std::uint32_t start, std::uint32_t end) {
    return end - start;
}

// A clock that a test sets and moves by hand.
class ManualClock : public Clock {
public:
    explicit ManualClock(TDateTime start = 0, std::uint32_t tick = 0) : now_(start), tick_(tick) {}
    TDateTime now() const override { return now_.load(); }
    std::uint32_t tickCount() const override { return tick_.load(); }
    void set(TDateTime dt) { now_ = dt; }
    void setTick(std::uint32_t t) { tick_ = t; }
    void advanceMs(std::int64_t ms) {
        now_ = now_.load() + double(ms) / MSecsPerDay;
        tick_ += std::uint32_t(ms);
    }

private:
    std::atomic<TDateTime> now_;
    std::atomic<std::uint32_t> tick_;
};

// Installs a clock for the life of a scope (tests).
class ScopedClock {
public:
    explicit ScopedClock(const Clock& c) { setClock(&c); }
    ~ScopedClock() { setClock(nullptr); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;
};

} // namespace platform
