#pragma once
// Setting the computer's clock. The program sets the real-time clock of the operating system;
// tests install a setter of their own so that no test ever moves the machine's clock.
//
// The operating system lets only a process with the right to set the time do it (on Linux the
// capability CAP_SYS_TIME, given to the program once with `setcap cap_sys_time+ep`); without it
// the setter fails and says why.

#include "platform/datetime.h"

#include <QString>

namespace platform {

class ClockSetter {
public:
    virtual ~ClockSetter() = default;
    // Sets the clock to the local date and time given (whole seconds). False with the
    // operating system's reason when it refuses.
    virtual bool setLocalTime(TDateTime localTime, QString& error) const = 0;
};

// clock_settime(CLOCK_REALTIME) with the local time turned into seconds since 1970.
class SystemClockSetter : public ClockSetter {
public:
    bool setLocalTime(TDateTime localTime, QString& error) const override;
};

// The setter in use; the system's unless a test installed another. Installing null restores
// the system's. The installed setter must outlive its use.
const ClockSetter& clockSetter();
void setClockSetter(const ClockSetter* setter);

} // namespace platform
