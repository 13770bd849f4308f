#pragma once
// The remote-start input: studio consoles wire contact closures to the buttons of a joystick,
// and the main window polls that joystick's button bits. IRemoteStartInput is the narrow view
// the window uses (open it, read the bits); the Linux form reads the joystick device on a thread
// of its own into an atomic mask, so a poll never blocks. Tests feed an input of their own.

#include <QString>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>

namespace platform {

enum class RemoteStartError {
    None,
    NoDriver,  // no joystick device (or no joystick support in the kernel)
    Unplugged, // the device went away while it was open
    Other,
};

struct RemoteStartCaps {
    RemoteStartError error = RemoteStartError::None;
    int vendorId = 0; // manufacturer id; 0 when the system does not tell it
    int buttons = 0;
};

struct RemoteStartRead {
    RemoteStartError error = RemoteStartError::None;
    std::uint32_t buttons = 0; // bit n set while button n is held
};

class IRemoteStartInput {
public:
    virtual ~IRemoteStartInput() = default;
    // Opens the input (again after a close) and tells its capabilities or its failure.
    virtual RemoteStartCaps open() = 0;
    // The buttons held now, or the failure that keeps them from being read.
    virtual RemoteStartRead read() = 0;
    // Stops reading and releases the device; reading threads are joined.
    virtual void close() = 0;
};

// One decoded joystick event of the Linux joystick interface (8 bytes, little-endian: time in
// milliseconds, value, type, number).
struct JsEvent {
    std::uint32_t time = 0;
    std::int16_t value = 0;
    std::uint8_t type = 0; // 0x01 button, 0x02 axis, 0x80 added to the initial-state events
    std::uint8_t number = 0;
};
constexpr std::size_t JsEventSize = 8;
constexpr std::uint8_t JsEventButton = 0x01;
constexpr std::uint8_t JsEventAxis = 0x02;
constexpr std::uint8_t JsEventInit = 0x80;

JsEvent decodeJsEvent(const unsigned char* bytes);
// Folds one event into a button mask: button events (initial ones too) of buttons 0-31 set or
// clear their bit; axis events and higher buttons leave the mask as it is.
std::uint32_t applyJsEvent(std::uint32_t mask, const JsEvent& event);

// Decodes a byte stream that may arrive in pieces: whole events are folded into the mask, a
// trailing part waits for the rest.
class JsEventStream {
public:
    void feed(const unsigned char* bytes, std::size_t count);
    std::uint32_t mask() const { return mask_; }

private:
    std::array<unsigned char, JsEventSize> part_{};
    std::size_t partLen_ = 0;
    std::uint32_t mask_ = 0;
};

// The Linux joystick device ("/dev/input/js0" unless another is named).
class LinuxJoystickInput : public IRemoteStartInput {
public:
    explicit LinuxJoystickInput(QString device = QStringLiteral("/dev/input/js0"));
    ~LinuxJoystickInput() override;
    LinuxJoystickInput(const LinuxJoystickInput&) = delete;
    LinuxJoystickInput& operator=(const LinuxJoystickInput&) = delete;

    RemoteStartCaps open() override;
    RemoteStartRead read() override;
    void close() override;

private:
    void run();

    QString device_;
    int fd_ = -1;
    int wakeFd_ = -1; // eventfd that the close writes to end the reading thread
    std::thread thread_;
    std::atomic<std::uint32_t> mask_{0};
    std::atomic<int> error_{int(RemoteStartError::None)};
};

// An input that a test (or a simulated console) sets by hand.
class FedRemoteStartInput : public IRemoteStartInput {
public:
    RemoteStartCaps caps;
    std::atomic<std::uint32_t> buttons{0};
    std::atomic<int> readError{int(RemoteStartError::None)};
    int opens = 0;
    int closes = 0;

    RemoteStartCaps open() override {
        ++opens;
        return caps;
    }
    RemoteStartRead read() override { return {RemoteStartError(readError.load()), buttons.load()}; }
    void close() override { ++closes; }
};

} // namespace platform
