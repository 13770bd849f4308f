/*
 * Routes the free time functions through one replaceable clock, held as an atomic pointer where
 * null means the built-in system clock. Each call looks the pointer up anew, so a change by
 * setClock takes effect at the next reading.
 */
#include "platform/clock.h"

#include <atomic>
#include <chrono>

namespace platform {

TDateTime SystemClock::now() const {
    using namespace std::chrono;
    auto tp = system_clock::now();
    auto ms = duration_cast<milliseconds>(tp.time_since_epoch()).count();
    TDateTime base = fromUnixSeconds(ms / 1000);
    // fromUnixSeconds takes whole seconds, so the milliseconds are added as a fraction of a day.
    return base + double(ms % 1000) / MSecsPerDay;
}

std::uint32_t SystemClock::tickCount() const {
    using namespace std::chrono;
    auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    // Keeps the low 32 bits; tickDiff relies on this wrap.
    return std::uint32_t(std::uint64_t(ms));
}

namespace {
const SystemClock systemClock;
std::atomic<const Clock*> installed{nullptr};
} // namespace

const Clock& clock() {
    const Clock* c = installed.load(std::memory_order_acquire);
    return c ? *c : systemClock;
}

void setClock(const Clock* c) {
    installed.store(c, std::memory_order_release);
}

TDateTime Now() {
    return clock().now();
}
TDateTime Date() {
    return DatePart(clock().now());
}
TDateTime Time() {
    return TimePart(clock().now());
}
std::uint32_t GetTickCount() {
    return clock().tickCount();
}

} // namespace platform
