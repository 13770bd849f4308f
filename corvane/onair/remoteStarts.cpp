/*
 * Polls a joystick's button bits on a timer and turns new presses into onPress calls.
 * pSetUpRemoteStarts opens the input and creates the timer; from then on each timeout runs
 * pPollRemoteStarts, which filters the bits through the latch and debounce state kept per input.
 * The timer's existence is the running flag: set-up creates one only when there is none, and
 * disabling or shutting down destroys it.
 */
#include "corvane/onair/remoteStarts.h"

#include "platform/clock.h"

#include <QTimer>

namespace onair {

using platform::RemoteStartError;

TRemoteStarts::TRemoteStarts(QObject* parent)
    : QObject(parent), input_(std::make_unique<platform::LinuxJoystickInput>()) {}

TRemoteStarts::~TRemoteStarts() {
    shutDown();
}

// The new input is not opened here; fChkJoystick does that, so set it before pSetUpRemoteStarts.
// Null is accepted: the check then fails and polls do nothing.
void TRemoteStarts::setInput(std::unique_ptr<platform::IRemoteStartInput> input) {
    if (input_)
        input_->close();
    input_ = std::move(input);
}

void TRemoteStarts::log(const QString& text) const {
    if (logLine)
        logLine(text);
}

int TRemoteStarts::intervalMs() const {
    return trigger_ ? trigger_->interval() : -1;
}

bool TRemoteStarts::fChkJoystick() {
    if (!input_)
        return false;
    const platform::RemoteStartCaps caps = input_->open();
    switch (caps.error) {
    case RemoteStartError::None:
        log(QStringLiteral("Remote Start: Joystick available. Mid: %1 Buttons: %2 [fChkJoystick]")
                .arg(caps.vendorId)
                .arg(caps.buttons));
        // Too few buttons gives only a log line; the check still succeeds.
        if (caps.buttons < 3)
            log(QStringLiteral("Remote Start: Not enough buttons available for 3 channels. Available "
                               "Buttons: %1 [fChkJoystick]")
                    .arg(caps.buttons));
        return true;
    case RemoteStartError::NoDriver:
        log(QStringLiteral("Remote Start Error: No port driver installed. [fChkJoystick]"));
        return false;
    default:
        return false;
    }
}

// Called again while polling, it opens the input again and takes the new debounce, but keeps the
// timer with its interval and handle. When disabled, it leaves both out-parameters untouched.
void TRemoteStarts::pSetUpRemoteStarts(const TRemoteStartSettings& s, bool& suppress, int& debounceMs) {
    if (s.Enabled) {
        suppress = s.SuppressRemoteStart;
        if (fChkJoystick()) {
            // The interval is a time of day's milliseconds: a value beyond 0-999 is clamped.
            int debounce = s.RSDebounce;
            if (debounce < 0 || debounce > 999) {
                // 1500 becomes 999 and -20 becomes 0.
                debounce = std::clamp(debounce, 0, 999);
                log(QStringLiteral("Remote start: RSDebounce %1 is outside 0-999, %2 ms used. "
                                   "[pSetUpRemoteStarts]")
                        .arg(s.RSDebounce)
                        .arg(debounce));
            }
            debounceMs_ = debounce;
            debounceMs = debounce;
            if (!trigger_) {
                trigger_ = std::make_unique<QTimer>();
                // An interval of 0 would make the timer fire on every pass of the event loop,
                // hence at least 1 ms.
                trigger_->setInterval(std::max(1, s.RSInterval));
                connect(trigger_.get(), &QTimer::timeout, this, &TRemoteStarts::pPollRemoteStarts);
                trigger_->start();
                handle_ = nextHandle_++;
                log(QStringLiteral("Remote Starts enabled. Interval: %1 Handle: %2 [pSetUpRemoteStarts]")
                        .arg(trigger_->interval())
                        .arg(handle_));
            }
        } else {
            log(QStringLiteral("Remote start: Availability check failed. Check to be sure a joystick "
                               "driver is installed. [pSetUpRemoteStarts]"));
        }
        log(s.SuppressRemoteStart
                ? QStringLiteral("Remote start: Active deck remote start suppression enabled. "
                                 "[pSetUpRemoteStarts]")
                : QStringLiteral("Remote start: Active deck remote start suppression disabled. "
                                 "[pSetUpRemoteStarts]"));
    } else if (trigger_) {
        trigger_.reset();
        log(QStringLiteral("Remote starts disabled. Handle: %1 [pSetUpRemoteStarts]").arg(handle_));
        handle_ = -1;
        if (input_)
            input_->close();
    }
}

void TRemoteStarts::pPollRemoteStarts() {
    if (!input_)
        return;
    const platform::RemoteStartRead r = input_->read();
    // The timer and the latches stay as they are, so presses are taken again once a read succeeds.
    if (r.error == RemoteStartError::Unplugged) {
        log(QStringLiteral("Remote Start Error: Joystick is unplugged."));
        return;
    }
    if (r.error != RemoteStartError::None)
        return;
    const std::uint32_t now = platform::GetTickCount();
    for (int i = 0; i < riCount; ++i) {
        if (!(r.buttons & (1u << i))) {
            // Release re-arms the input, but lastAccepted_ stays, so contact bounce is still held
            // off.
            latch_[i] = false;
            continue;
        }
        if (latch_[i])
            continue;
        // A press within the interval is neither taken nor latched: held on, it is taken once
        // the interval has passed.
        if (accepted_[i] && platform::tickDiff(lastAccepted_[i], now) <= std::uint32_t(debounceMs_))
            continue;
        // accepted_ lets the very first press skip the debounce check. At 500 ms, after a press
        // taken at tick 10000, a new one at 10300 is refused; still held, it is taken at the first
        // poll after 10500.
        accepted_[i] = true;
        lastAccepted_[i] = now;
        latch_[i] = true;
        if (onPress)
            onPress(TRemoteInput(i));
    }
}

// May run twice: the destructor calls it again after an explicit call.
void TRemoteStarts::shutDown() {
    trigger_.reset();
    handle_ = -1;
    if (input_)
        input_->close();
}

} // namespace onair
