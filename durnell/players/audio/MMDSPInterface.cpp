/*
 * Relays the state changes of a processing stage to its owner: the base component handles the
 * change first, then the matching event is called if one is set, so a handler finds the base
 * class's own work already done.
 */
#include "durnell/players/audio/MMDSPInterface.h"

namespace audio {

void TMMDSPInterface::Opened() {
    TMMDSPComponent::Opened();
    if (OnOpen)
        OnOpen(this);
}

void TMMDSPInterface::Started() {
    TMMDSPComponent::Started();
    if (OnStart)
        OnStart(this);
}

void TMMDSPInterface::Paused() {
    TMMDSPComponent::Paused();
    if (OnPause)
        OnPause(this);
}

void TMMDSPInterface::Restarted() {
    TMMDSPComponent::Restarted();
    if (OnRestart)
        OnRestart(this);
}

void TMMDSPInterface::Looped() {
    TMMDSPComponent::Looped();
    if (OnLooped)
        OnLooped(this);
}

void TMMDSPInterface::Stopped() {
    TMMDSPComponent::Stopped();
    if (OnStop)
        OnStop(this);
}

void TMMDSPInterface::Closed() {
    TMMDSPComponent::Closed();
    if (OnClose)
        OnClose(this);
}

} // namespace audio
