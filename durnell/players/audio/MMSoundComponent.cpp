/*
 * Carries a sound device's state changes and initialize requests through the chain of components
 * linked to it. findHead follows the inputs to the place where a walk begins, and the walks then
 * run along the outputs, leaving the device itself until last. The accessors and device operations
 * of the two base classes throw EAbstractError until a derived device overrides them.
 */
#include "durnell/players/audio/MMSoundComponent.h"

namespace audio {

namespace {

// A chain never holds a cycle (linking refuses one); this bound only keeps a walk finite.
constexpr int maxChainLength = 4096;

// A value outside the enumeration passes through without a call, since the switch has no default.
void apply(TMMDSPComponent* c, TMMNotification n) {
    switch (n) {
    case TMMNotification::Opened:
        c->Opened();
        break;
    case TMMNotification::Closed:
        c->Closed();
        break;
    case TMMNotification::Started:
        c->Started();
        break;
    case TMMNotification::Paused:
        c->Paused();
        break;
    case TMMNotification::Restarted:
        c->Restarted();
        break;
    case TMMNotification::Stopped:
        c->Stopped();
        break;
    case TMMNotification::Reseting:
        c->Reseting();
        break;
    case TMMNotification::Looped:
        c->Looped();
        break;
    }
}

} // namespace

void TMMCustomSoundComponent::SetNumBuffers(int) {
    throw EAbstractError();
}
int TMMCustomSoundComponent::GetNumBuffers() const {
    throw EAbstractError();
}
void TMMCustomSoundComponent::SetDeviceID(int) {
    throw EAbstractError();
}
int TMMCustomSoundComponent::GetDeviceID() const {
    throw EAbstractError();
}
void TMMCustomSoundComponent::SetProductName(const std::string&) {
    throw EAbstractError();
}
std::string TMMCustomSoundComponent::GetProductName() const {
    throw EAbstractError();
}
void TMMCustomSoundComponent::SetCallBackMode(TMMCBMode) {
    throw EAbstractError();
}
TMMCBMode TMMCustomSoundComponent::GetCallBackMode() const {
    throw EAbstractError();
}

std::int64_t TMMCustomOutputComponent::GetPosition() const {
    throw EAbstractError();
}
std::uint32_t TMMCustomOutputComponent::GetBufferCounter() const {
    throw EAbstractError();
}
bool TMMCustomOutputComponent::Open() {
    throw EAbstractError();
}
void TMMCustomOutputComponent::Close() {
    throw EAbstractError();
}
void TMMCustomOutputComponent::Reset() {
    throw EAbstractError();
}
bool TMMCustomOutputComponent::Start() {
    throw EAbstractError();
}
void TMMCustomOutputComponent::Pause() {
    throw EAbstractError();
}
void TMMCustomOutputComponent::Restart() {
    throw EAbstractError();
}
void TMMCustomOutputComponent::Stop() {
    throw EAbstractError();
}

// In a chain A, B, this, where A has no input, the answer is A. If B were a sound device, the
// answer would be this device with the flag set, whatever stands before B.
TMMDSPComponent* TMMCustomSoundComponent::findHead(bool& upstreamDevice) {
    upstreamDevice = false;
    TMMDSPComponent* head = this;
    int steps = 0;
    for (TMMDSPComponent* c = GetInput(); c && steps < maxChainLength; c = c->GetInput(), ++steps) {
        if (isSoundDevice(c)) {
            upstreamDevice = true;
            return this;
        }
        head = c;
        // A chain start is recorded as the head and ends the search even if it has an input of its
        // own.
        if (c->ChainStart)
            break;
    }
    return head;
}

void TMMCustomSoundComponent::NotifyChain(TMMNotification n) {
    bool upstream = false;
    TMMDSPComponent* head = findHead(upstream);
    const bool opening = n == TMMNotification::Opened;
    // Other notifications run the same search but leave the flag as the last open set it.
    if (opening)
        upstreamDevice_ = upstream;
    const std::uint32_t size = GetBufferSize();
    int steps = 0;

    if (n == TMMNotification::Closed || n == TMMNotification::Stopped) {
        for (TMMDSPComponent* c = GetOutput(); c && steps < maxChainLength; c = c->GetOutput(), ++steps)
            if (isSoundDevice(c)) {
                apply(c, n);
                break;
            }
        steps = 0;
        for (TMMDSPComponent* c = head; c && steps < maxChainLength; c = c->GetOutput(), ++steps) {
            if (c == this)
                continue;
            // The device downstream was told by the first loop, so the walk ends before it and
            // does not tell it twice.
            if (isSoundDevice(c))
                break;
            apply(c, n);
        }
        apply(this, n);
        return;
    }

    for (TMMDSPComponent* c = head; c && steps < maxChainLength; c = c->GetOutput(), ++steps) {
        if (c == this)
            continue;
        // The size goes in before Opened runs, so a component can rely on it there.
        if (opening)
            c->SetBufferSize(size);
        apply(c, n);
        // Tested after the call, so the next device is still told.
        if (isSoundDevice(c))
            break;
    }
    apply(this, n);
}

bool TMMCustomSoundComponent::InitializeChain() {
    bool upstream = false;
    TMMDSPComponent* head = findHead(upstream);
    bool ok = true;
    int steps = 0;
    for (TMMDSPComponent* c = head; c && steps < maxChainLength; c = c->GetOutput(), ++steps) {
        if (c == this)
            continue;
        // A failure is remembered but the walk goes on, so the components behind still get their
        // Initialize.
        if (!c->Initialize())
            ok = false;
        if (isSoundDevice(c))
            break;
    }
    // Initialize stands before ok because the short circuit would otherwise skip this device after
    // an earlier failure.
    return Initialize() && ok;
}

} // namespace audio
