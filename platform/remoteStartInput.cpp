/*
 * Turns the byte stream of a joystick device into a mask of held buttons. open() starts a thread
 * whose run() sleeps in poll(), passes what it reads through JsEventStream and publishes the mask
 * and any error in atomics; read() only loads these. close() wakes the thread through the eventfd,
 * joins it and then closes both descriptors. The atomics cover just the mask and the error, so
 * open(), read() and close() must not run at the same time as one another.
 */
#include "platform/remoteStartInput.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <linux/joystick.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace platform {

JsEvent decodeJsEvent(const unsigned char* b) {
    JsEvent e;
    e.time = std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
             std::uint32_t(b[3]) << 24;
    // Joined as unsigned first, then read as signed: b[4] = 0x01 and b[5] = 0x80 give 0x8001,
    // which is -32767.
    e.value = std::int16_t(std::uint16_t(b[4]) | std::uint16_t(b[5]) << 8);
    e.type = b[6];
    e.number = b[7];
    return e;
}

std::uint32_t applyJsEvent(std::uint32_t mask, const JsEvent& event) {
    // With the initial-state bit masked off, type 0x81 counts as a button just as 0x01 does.
    // Numbers from 32 up are refused because shifting a 32-bit value that far is undefined.
    if ((event.type & ~JsEventInit) != JsEventButton || event.number >= 32)
        return mask;
    const std::uint32_t bit = std::uint32_t(1) << event.number;
    return event.value ? (mask | bit) : (mask & ~bit);
}

void JsEventStream::feed(const unsigned char* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        part_[partLen_++] = bytes[i];
        if (partLen_ == JsEventSize) {
            mask_ = applyJsEvent(mask_, decodeJsEvent(part_.data()));
            partLen_ = 0;
        }
    }
}

LinuxJoystickInput::LinuxJoystickInput(QString device) : device_(std::move(device)) {}

LinuxJoystickInput::~LinuxJoystickInput() {
    close();
}

// The vendor id of the device's USB or game-port identity, as the input class publishes it.
static int vendorFromSysfs(const QString& device) {
    QFile f(QStringLiteral("/sys/class/input/%1/device/id/vendor").arg(QFileInfo(device).fileName()));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    bool ok = false;
    const int v = QString::fromLatin1(f.readAll()).trimmed().toInt(&ok, 16);
    return ok ? v : 0;
}

RemoteStartCaps LinuxJoystickInput::open() {
    close();
    RemoteStartCaps caps;
    const QByteArray path = QFile::encodeName(device_);
    fd_ = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
        caps.error = (errno == ENOENT || errno == ENXIO || errno == ENODEV) ? RemoteStartError::NoDriver
                                                                            : RemoteStartError::Other;
        return caps;
    }
    unsigned char buttons = 0;
    if (::ioctl(fd_, JSIOCGBUTTONS, &buttons) == 0)
        caps.buttons = buttons;
    caps.vendorId = vendorFromSysfs(device_);
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd_ < 0) {
        ::close(fd_);
        fd_ = -1;
        caps.error = RemoteStartError::Other;
        return caps;
    }
    // Cleared before the thread starts, so that a reopened input does not show the buttons or the
    // error of its earlier run.
    mask_ = 0;
    error_ = int(RemoteStartError::None);
    thread_ = std::thread([this] { run(); });
    return caps;
}

void LinuxJoystickInput::run() {
    JsEventStream stream;
    unsigned char buf[64 * JsEventSize];
    for (;;) {
        pollfd fds[2] = {{fd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            error_ = int(RemoteStartError::Other);
            return;
        }
        // Checked before the joystick, so that a close ends the thread even while events keep
        // arriving.
        if (fds[1].revents)
            return;
        const ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n > 0) {
            stream.feed(buf, std::size_t(n));
            mask_ = stream.mask();
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        // End of the stream or a failed read: an unplugged joystick reads ENODEV.
        error_ =
            int((n < 0 && errno == ENODEV) || n == 0 ? RemoteStartError::Unplugged : RemoteStartError::Other);
        // The descriptors stay open and the thread stays joinable after a failure; read() reports
        // the stored error until close().
        return;
    }
}

RemoteStartRead LinuxJoystickInput::read() {
    if (fd_ < 0)
        return {RemoteStartError::NoDriver, 0};
    return {RemoteStartError(error_.load()), mask_.load()};
}

void LinuxJoystickInput::close() {
    if (thread_.joinable()) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t w = ::write(wakeFd_, &one, sizeof one);
        // The join must come before the descriptors are closed, because run() may use both until
        // it returns.
        thread_.join();
    }
    if (wakeFd_ >= 0)
        ::close(wakeFd_);
    if (fd_ >= 0)
        ::close(fd_);
    wakeFd_ = fd_ = -1;
}

} // namespace platform
