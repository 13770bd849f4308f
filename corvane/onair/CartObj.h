#pragma once
// One entry of the main window's active cart list: a cart the window started and whose end the
// engine has not reported yet.

#include "corvane/onair/CorvaneSessionObj.h"
#include "platform/clock.h"

#include <QString>

#include <cstdint>

namespace onair {

class TCartObj {
public:
    std::uint8_t FromLogFlag = 0;
    QString CartNo;
    int Channel = -1;
    std::uint32_t LengthMs = 0;
    int LogIndex = -1;
    std::uint8_t Source = psNON;
    std::uint32_t StartTicks = platform::GetTickCount();
    platform::TDateTime StartTime = platform::Now();
    int RecordID = 0;
};

} // namespace onair
