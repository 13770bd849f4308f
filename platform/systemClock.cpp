/*
 * Sets the real-time clock through a setter that can be swapped for the whole process by way of an
 * atomic pointer.
 */
#include "platform/systemClock.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>

namespace platform {

bool SystemClockSetter::setLocalTime(TDateTime localTime, QString& error) const {
    timespec ts{};
    ts.tv_sec = std::time_t(toUnixSeconds(localTime));
    ts.tv_nsec = 0;
    if (clock_settime(CLOCK_REALTIME, &ts) != 0) {
        // Saved at once, because the calls that build the text may themselves change errno.
        const int e = errno;
        error = QString::fromLocal8Bit(std::strerror(e));
        return false;
    }
    error.clear();
    return true;
}

namespace {
const SystemClockSetter systemSetter;
std::atomic<const ClockSetter*> installed{nullptr};
} // namespace

const ClockSetter& clockSetter() {
    const ClockSetter* s = installed.load();
    return s ? *s : systemSetter;
}

void setClockSetter(const ClockSetter* setter) {
    installed.store(setter);
}

} // namespace platform
