/*
 * Checks the way from raw joystick bytes to a mask of pressed buttons, and the input class that
 * follows a device on its own thread. decodeJsEvent turns eight bytes into an event, applyJsEvent
 * folds an event into a mask, and JsEventStream gives the same result for bytes that arrive in
 * pieces. LinuxJoystickInput is opened, polled with read for its mask and error, and closed. Its
 * tests use named pipes and wait with a time limit, since the mask changes on another thread.
 */
#include "platform/remoteStartInput.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace platform;

namespace {

// Builds one event in the layout of the Linux joystick device, low byte first: four bytes of time,
// two of value, then type and number.
std::vector<unsigned char> jsBytes(std::uint32_t time, std::int16_t value, std::uint8_t type,
                                   std::uint8_t number) {
    // Made unsigned first so that the shift below moves plain bits: -5 becomes 0xFFFB and is
    // stored as FB, FF.
    const auto v = std::uint16_t(value);
    return {std::uint8_t(time),
            std::uint8_t(time >> 8),
            std::uint8_t(time >> 16),
            std::uint8_t(time >> 24),
            std::uint8_t(v),
            std::uint8_t(v >> 8),
            type,
            number};
}

bool waitFor(const std::function<bool()>& done) {
    // 400 tries 5 ms apart give the other thread at least two seconds, and one last look follows.
    // A condition met early returns at once, so only a failing test waits the full time.
    for (int i = 0; i < 400; ++i) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

} // namespace

TEST(JsEventDecoder, DecodesTheEightBytesLittleEndian) {
    const unsigned char raw[8] = {0x78, 0x56, 0x34, 0x12, 0xff, 0x7f, 0x81, 0x03};
    const JsEvent e = decodeJsEvent(raw);
    EXPECT_EQ(e.time, 0x12345678u);
    EXPECT_EQ(e.value, 0x7fff);
    EXPECT_EQ(e.type, 0x81);
    EXPECT_EQ(e.number, 3);
    // The bytes 01 80 make 0x8001, or 32769, which as a signed 16-bit value is 32769 - 65536 =
    // -32767.
    const unsigned char neg[8] = {0, 0, 0, 0, 0x01, 0x80, 0x02, 0x00};
    EXPECT_EQ(decodeJsEvent(neg).value, -32767);
}

TEST(JsEventDecoder, FoldsButtonEventsIntoTheMask) {
    struct Case {
        const char* what;
        std::uint32_t before;
        std::int16_t value;
        std::uint8_t type;
        std::uint8_t number;
        std::uint32_t after;
    };
    // Button n is bit n: pressing 3 on 0x1 adds 0x8 and gives 0x9, and releasing 1 from 0x7 takes
    // away 0x2 and leaves 0x5. JsEventInit is a flag on top of the type and must not hide it. A
    // number above 31 has to be ignored, because shifting a 32-bit value that far is undefined.
    const Case cases[] = {
        {"press of button 0", 0, 1, JsEventButton, 0, 0x1},
        {"press of button 3 (emergency)", 0x1, 1, JsEventButton, 3, 0x9},
        {"release clears only its bit", 0x7, 0, JsEventButton, 1, 0x5},
        {"initial state counts as a button event", 0, 1, JsEventButton | JsEventInit, 2, 0x4},
        {"initial released state", 0x4, 0, JsEventButton | JsEventInit, 2, 0},
        {"axis movement leaves the buttons", 0x3, 32000, JsEventAxis, 0, 0x3},
        {"initial axis event leaves the buttons", 0x3, -5, JsEventAxis | JsEventInit, 1, 0x3},
        {"button 31 is the last bit", 0, 1, JsEventButton, 31, 0x80000000u},
        {"button 40 is beyond the mask", 0x1, 1, JsEventButton, 40, 0x1},
    };
    for (const auto& c : cases) {
        const auto b = jsBytes(100, c.value, c.type, c.number);
        EXPECT_EQ(applyJsEvent(c.before, decodeJsEvent(b.data())), c.after) << c.what;
    }
}

TEST(JsEventDecoder, AStreamInPiecesWaitsForWholeEvents) {
    // Four events of eight bytes: button 0 down, an axis, button 2 down, button 0 up. The mask
    // should go 0x1, 0x1, 0x5, 0x4.
    std::vector<unsigned char> all;
    for (const auto& e : {jsBytes(1, 1, JsEventButton | JsEventInit, 0), jsBytes(2, 1, JsEventAxis, 0),
                          jsBytes(3, 1, JsEventButton, 2), jsBytes(4, 0, JsEventButton, 0)})
        all.insert(all.end(), e.begin(), e.end());
    JsEventStream s;
    s.feed(all.data(), 5); // part of the first event: nothing yet
    EXPECT_EQ(s.mask(), 0u);
    s.feed(all.data() + 5, 3);
    EXPECT_EQ(s.mask(), 0x1u);
    s.feed(all.data() + 8, 12); // the axis event and half the press of button 2
    EXPECT_EQ(s.mask(), 0x1u);
    s.feed(all.data() + 20, 4);
    EXPECT_EQ(s.mask(), 0x5u);
    // An empty feed must neither change the mask nor upset the count of bytes held back.
    s.feed(all.data() + 24, 0);
    s.feed(all.data() + 24, all.size() - 24);
    EXPECT_EQ(s.mask(), 0x4u);
}

TEST(LinuxJoystickInput, NoDeviceMeansNoDriver) {
    LinuxJoystickInput input("/nonexistent/input/js0");
    EXPECT_EQ(input.open().error, RemoteStartError::NoDriver);
    EXPECT_EQ(input.read().error, RemoteStartError::NoDriver);
    input.close();
}

// A pipe stands in for the device: the reading thread folds what is written into the mask,
// the far end going away reads as an unplugged joystick, and close joins the thread.
TEST(LinuxJoystickInput, ReadsTheDeviceOnItsOwnThread) {
    QTemporaryDir dir;
    const QByteArray path = (dir.path() + "/js0").toLocal8Bit();
    ASSERT_EQ(::mkfifo(path.constData(), 0600), 0);
    LinuxJoystickInput input(QString::fromLocal8Bit(path));
    // The reading end has to be opened first, and without waiting for a writer, because opening a
    // pipe for writing only blocks until a reader has it open.
    const RemoteStartCaps caps = input.open();
    ASSERT_EQ(caps.error, RemoteStartError::None);
    EXPECT_EQ(caps.vendorId, 0); // no identity published for a pipe
    const int w = ::open(path.constData(), O_WRONLY);
    ASSERT_GE(w, 0);
    // ASSERT_EQ needs a function that returns void, and a failure leaves only this lambda, not the
    // test.
    auto send = [&](const std::vector<unsigned char>& b) {
        ASSERT_EQ(::write(w, b.data(), b.size()), ssize_t(b.size()));
    };
    send(jsBytes(1, 1, JsEventButton, 1));
    send(jsBytes(2, 1, JsEventButton, 3));
    // 0xA is button 1 (0x2) plus button 3 (0x8).
    EXPECT_TRUE(waitFor([&] { return input.read().buttons == 0xAu; }));
    send(jsBytes(3, 0, JsEventButton, 1));
    EXPECT_TRUE(waitFor([&] { return input.read().buttons == 0x8u; }));
    EXPECT_EQ(input.read().error, RemoteStartError::None);
    ::close(w);
    EXPECT_TRUE(waitFor([&] { return input.read().error == RemoteStartError::Unplugged; }));
    input.close();
    // Closing also ends the Unplugged state: the input reads as one that was never opened.
    EXPECT_EQ(input.read().error, RemoteStartError::NoDriver);
}

TEST(LinuxJoystickInput, CloseWakesAWaitingReader) {
    QTemporaryDir dir;
    const QByteArray path = (dir.path() + "/js0").toLocal8Bit();
    ASSERT_EQ(::mkfifo(path.constData(), 0600), 0);
    LinuxJoystickInput input(QString::fromLocal8Bit(path));
    ASSERT_EQ(input.open().error, RemoteStartError::None);
    const int w = ::open(path.constData(), O_WRONLY); // kept open: the reader waits for events
    ASSERT_GE(w, 0);
    // If close did not wake the reader, the test would hang here, since nothing is ever written to
    // the pipe.
    input.close();                                         // returns only once the thread has ended
    EXPECT_EQ(input.open().error, RemoteStartError::None); // opens again after a close
    ::close(w);
}
