#include "common/scan/scanThreadMsgs.h"

#include <sys/resource.h>
#include <unistd.h>

namespace scan {

QString currentThreadIdText() {
    return QString::number(long(::gettid()));
}

void applyThreadPriority(TThreadPriority priority) {
    int nice = 0;
    switch (priority) {
    case TThreadPriority::Idle:
        nice = 19;
        break;
    case TThreadPriority::Lowest:
        nice = 15;
        break;
    case TThreadPriority::Lower:
        nice = 5;
        break;
    default:
        return;
    }
    // On Linux a thread's niceness is its own; failure leaves the normal priority.
    ::setpriority(PRIO_PROCESS, id_t(::gettid()), nice);
}

} // namespace scan
