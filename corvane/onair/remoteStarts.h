#pragma once
// TRemoteStarts: the remote-start poller of the main window. It owns the joystick input, checks
// it at set-up, polls its button bits on a timer, and turns each accepted press into a call of
// the window (channel 1 to 3 or the emergency). Per input it keeps a latch (the press was taken
// and the closure is still held) and the monotonic tick of the last accepted press, so setting
// the wall clock back never blocks a start.

#include "platform/remoteStartInput.h"

#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class QTimer;

namespace onair {

enum TRemoteInput { riChannel1 = 0, riChannel2 = 1, riChannel3 = 2, riEmergency = 3, riCount = 4 };

struct TRemoteStartSettings {
    bool Enabled = false;
    bool SuppressRemoteStart = false;
    int RSDebounce = 500; // milliseconds
    int RSInterval = 100; // milliseconds
};

class TRemoteStarts : public QObject {
    Q_OBJECT
public:
    explicit TRemoteStarts(QObject* parent = nullptr);
    ~TRemoteStarts() override;

    // The event-log writer ("Corvane 2", level 0) and the handler of an accepted press.
    std::function<void(const QString&)> logLine;
    std::function<void(TRemoteInput)> onPress;
    // The emergency action of the automation (set by the window that runs it).
    std::function<void()> emergencyAction;

    // Gives the poller its input (the joystick unless a test feeds one); an earlier one is closed.
    void setInput(std::unique_ptr<platform::IRemoteStartInput> input);
    platform::IRemoteStartInput* input() const { return input_.get(); }

    bool fChkJoystick();
    // Set-up from the [RemoteStart] keys; the session's suppression flag and debounce interval
    // come back through the two out-parameters.
    void pSetUpRemoteStarts(const TRemoteStartSettings& settings, bool& suppress, int& debounceMs);
    void pPollRemoteStarts();
    // Stops the polling and joins the input's thread (the window's destruction).
    void shutDown();

    bool polling() const { return trigger_ != nullptr; }
    int handle() const { return handle_; }
    int intervalMs() const;
    int debounceMs() const { return debounceMs_; }

private:
    void log(const QString& text) const;

    std::unique_ptr<platform::IRemoteStartInput> input_;
    std::unique_ptr<QTimer> trigger_;
    int handle_ = -1;
    int nextHandle_ = 1;
    int debounceMs_ = 500;
    std::array<bool, riCount> latch_{};
    std::array<bool, riCount> accepted_{};
    std::array<std::uint32_t, riCount> lastAccepted_{};
};

} // namespace onair
