/*
 * Defines the virtual destructor out of line for the derived threads.
 */
#include "corvane/automation/cvAppThread.h"

namespace automation {

TcvAppThread::~TcvAppThread() = default;

} // namespace automation
