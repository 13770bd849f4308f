// The serial COM thread against the scripted switcher on a pseudo-terminal: packets gathered
// from pieces, bytes outside packets dropped, sends exact and whole from several threads, a
// port that cannot be opened, stopping twice and making the thread anew.

#include "common/eventlog/pvLogThread.h"
#include "common/programFolder.h"
#include "common/settings/pvIniFile.h"
#include "corvane/automation/cvCOMThread.h"
#include "switcherSim.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

using namespace automation;
using namespace std::chrono_literals;
using testsupport::TSwitcherSim;

namespace {

// Runs the COM thread against a scripted switcher and collects what it posts in an Owner that
// lives on the test's thread. Posted records reach the Owner only while the test processes events,
// which waitFor does as it polls. A usual test starts the thread, waits for the first record,
// which tells how the open went, then sends or receives, and ends with stop. The last tests need
// no thread: they check the device name look-up and the packet matcher alone.
QCoreApplication& app() {
    // QCoreApplication keeps a reference to argc and uses argv for its whole life, so both are
    // static like the application itself.
    static int argc = 1;
    static char name[] = "automation_com_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication a(argc, argv);
    return a;
}

// The owner window's side: every record the thread posts.
class Owner : public QObject {
public:
    // A copy of the posted record's fields, since the event is gone once it has been handled.
    struct Rec {
        std::uint32_t thread;
        int kind;
        QString text;
    };
    std::vector<Rec> recs;

    // Tests the condition before it processes events, so one that already holds returns at once.
    // Past the limit it gives false, and the caller's ASSERT ends the test instead of hanging.
    bool waitFor(const std::function<bool()>& done, int ms = 5000) {
        QElapsedTimer t;
        t.start();
        while (!done()) {
            if (t.elapsed() > ms)
                return false;
            // Without this the posted records would stay in the event queue and the condition
            // could not come true.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            std::this_thread::sleep_for(2ms);
        }
        return true;
    }
    bool waitForText(const QString& text, int ms = 5000) {
        return waitFor([&] { return has(text); }, ms);
    }
    bool has(const QString& text) const {
        for (const Rec& r : recs)
            if (r.text == text)
                return true;
        return false;
    }
    // Keeps packets only, in order of arrival; status, info and error records are left out.
    std::vector<QString> data() const {
        std::vector<QString> out;
        for (const Rec& r : recs)
            if (r.kind == cmkData)
                out.push_back(r.text);
        return out;
    }

protected:
    void customEvent(QEvent* e) override {
        // The type has to be checked before the cast below, because other custom events are not
        // PostedMessage objects.
        if (e->type() != platform::PostedMessage::eventType())
            return;
        auto* m = static_cast<platform::PostedMessage*>(e);
        if (m->msg() != platform::msg::WM_COMTHREADMSG)
            return;
        // The result can be null when the message does not carry this kind of record, so it is
        // tested before use.
        if (auto* r = m->recordAs<TWM_COMThreadMsg>())
            recs.push_back({r->ThreadID, r->MsgKind, r->Text});
    }
};

class ComThread : public ::testing::Test {
protected:
    void SetUp() override {
        // The application has to exist before the Owner can be given posted events.
        app();
        ASSERT_TRUE(sim.isOpen());
        // With no writer thread running, logged lines stay in the queue until logLines takes them.
        writer.BeginWithoutThread();
    }

    // The fields are set before Resume, because the thread works from them as soon as it runs. It
    // keeps plain pointers to owner and writer, so each test stops it before the fixture goes
    // away.
    std::unique_ptr<TcvCOMThread> start(const QString& device, int com = 1, bool debug = true) {
        auto t = std::make_unique<TcvCOMThread>();
        t->OwnerHandle = &owner;
        t->ComNumber = com;
        t->Baud = 9600;
        t->PortDevice = device;
        t->DebugLog = debug;
        t->LogThread = &writer;
        t->Resume();
        return t;
    }
    QString prefix(const TcvCOMThread& t) const {
        return QStringLiteral("[TcvCOMThread: %1] ").arg(t.ThreadID());
    }
    // Asks for the end, waits for it, then processes events once, so that the records posted
    // during shutdown are in recs when this returns.
    void stop(TcvCOMThread& t) {
        t.PostQuit();
        t.WaitFor();
        QCoreApplication::processEvents();
    }
    // Empties the queue, so a second call would give only lines logged since the first.
    QStringList logLines() {
        QStringList out;
        QString line;
        // Each line is led by its "yyyy-mm-dd hh:nn:ss.zzz " stamp.
        while (writer.Queue() && writer.Queue()->PopFromQueue(line))
            out << line.mid(24);
        return out;
    }

    // These members outlive the thread object, which is local to each test.
    TSwitcherSim sim;
    Owner owner;
    eventlog::TpvLogThread writer;
};

} // namespace

TEST_F(ComThread, OpensThePortAndPostsEachPacketOnce) {
    auto t = start(sim.deviceName(), 2);
    ASSERT_TRUE(owner.waitFor([&] { return !owner.recs.empty(); }));
    EXPECT_EQ(owner.recs[0].kind, cmkOK);
    EXPECT_EQ(owner.recs[0].text, prefix(*t) + "COM2 port opened. (9600 baud)");
    EXPECT_EQ(owner.recs[0].thread, t->ThreadID());

    // Noise before the "S" is dropped; three writes make one packet.
    ASSERT_TRUE(sim.sendInPieces({"\x01zz S0L2,1,0", ",0,0\r", "\nS0P,07,1\r\nxx"}, 30ms));
    ASSERT_TRUE(owner.waitFor([&] { return owner.data().size() >= 2; }));
    // Leaves time for a repeated or stray packet to arrive, so that the exact comparison below
    // would catch it.
    std::this_thread::sleep_for(100ms);
    QCoreApplication::processEvents();
    EXPECT_EQ(owner.data(), (std::vector<QString>{"S0L2,1,0,0,0\r\n", "S0P,07,1\r\n"}));

    stop(*t);
    ASSERT_FALSE(owner.recs.empty());
    // The completion message must be the last record, after the one about shutting down.
    EXPECT_EQ(owner.recs.back().kind, cmkInfo);
    EXPECT_EQ(owner.recs.back().text, prefix(*t) + "COM thread execution complete.");
    EXPECT_TRUE(owner.has("COM data module shutting down."));
    const QStringList lines = logLines();
    EXPECT_TRUE(lines.contains(prefix(*t) + "Thread start."));
    EXPECT_TRUE(lines.contains(prefix(*t) + "COM2 port opened. (9600 baud)"));
}

TEST_F(ComThread, APacketPastItsLimitWithoutAnEndIsDropped) {
    auto t = start(sim.deviceName());
    ASSERT_TRUE(owner.waitFor([&] { return !owner.recs.empty(); }));
    // The filler has no S in it, so nothing can start a packet inside the part that is dropped.
    // The matcher has to pick up again at S1.
    ASSERT_TRUE(sim.send("S" + QByteArray(TComPacketMatcher::MaxPacket + 10, 'x') + "\r\nS1,2\r\n"));
    ASSERT_TRUE(owner.waitFor([&] { return !owner.data().empty(); }));
    std::this_thread::sleep_for(100ms);
    QCoreApplication::processEvents();
    EXPECT_EQ(owner.data(), std::vector<QString>{"S1,2\r\n"});
    stop(*t);
}

TEST_F(ComThread, SendsAreExactAndAnswered) {
    // Set before the thread starts, so the switcher is ready when the query arrives at the end of
    // the longer text.
    sim.answer("*0SL", "S0L1,0,1,0,0,0,0,0,0\r\n");
    auto t = start(sim.deviceName());
    ASSERT_TRUE(owner.waitFor([&] { return !owner.recs.empty(); }));

    EXPECT_TRUE(t->SendText("*0034*0057*0SL"));
    ASSERT_TRUE(owner.waitFor([&] { return !owner.data().empty(); }));
    EXPECT_EQ(owner.data()[0], "S0L1,0,1,0,0,0,0,0,0\r\n");

    const QByteArray bytes("\x02PLAY\x03\r", 7);
    // The second argument is the last index, not a count, so 5 sends six bytes and leaves out the
    // closing carriage return.
    EXPECT_TRUE(t->SendBytes(bytes, 5)); // bytes 0 to 5
    EXPECT_TRUE(t->SendBytes("AB", 40)); // never past the array
    EXPECT_TRUE(t->SendBytes("CD", -1)); // nothing
    // AB is the last text expected, and the short pause after it gives a wrongly sent CD time to
    // show up.
    ASSERT_TRUE(sim.waitForReceived("AB", 2000ms));
    std::this_thread::sleep_for(50ms);
    // The literal is split because the hex escape would otherwise take in the A and B that follow
    // it.
    EXPECT_EQ(sim.received(), QByteArray("*0034*0057*0SL\x02PLAY\x03"
                                         "AB"));

    // More than the output space is refused whole.
    EXPECT_FALSE(t->SendText(QString(TcvCOMThread::OutputBufferSize + 1, 'x')));
    ASSERT_TRUE(owner.waitForText("Not enough free buffer space to send data."));
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(sim.received().contains("xxxx"));

    const QStringList lines = logLines();
    EXPECT_TRUE(lines.contains(prefix(*t) + "Data sent: *0034*0057*0SL"));
    EXPECT_TRUE(lines.contains(prefix(*t) + "Binary data sent: 6 bytes."));
    // A send of nothing still succeeds and is logged with its count.
    EXPECT_TRUE(lines.contains(prefix(*t) + "Binary data sent: 0 bytes."));
    stop(*t);
}

TEST_F(ComThread, ThreeSendingThreadsEachArriveWholeAndInOrder) {
    auto t = start(sim.deviceName());
    ASSERT_TRUE(owner.waitFor([&] { return !owner.recs.empty(); }));
    constexpr int perThread = 40;
    std::vector<std::thread> senders;
    std::atomic<int> failures{0};
    // The sender number is captured by value, since the loop changes its own variable while the
    // threads run.
    for (int s = 0; s < 3; ++s)
        senders.emplace_back([&, s] {
            for (int i = 0; i < perThread; ++i)
                if (!t->SendText(QStringLiteral("<%1:%2:abcdefghij>").arg(s).arg(i, 3, 10, QChar('0'))))
                    ++failures;
        });
    for (std::thread& th : senders)
        th.join();
    EXPECT_EQ(failures.load(), 0);
    // Any sender may finish last, so the final message of each one is awaited before the bytes are
    // examined.
    ASSERT_TRUE(sim.waitForReceived("<2:039:abcdefghij>", 3000ms));
    ASSERT_TRUE(sim.waitForReceived("<1:039:abcdefghij>", 3000ms));
    ASSERT_TRUE(sim.waitForReceived("<0:039:abcdefghij>", 3000ms));
    const QByteArray got = sim.received();
    for (int s = 0; s < 3; ++s) {
        // Starting at -1 lets one comparison catch both faults: a missing message gives -1, which
        // is not greater, and one out of order gives a smaller position. Messages of different
        // senders may mix freely.
        qsizetype last = -1;
        for (int i = 0; i < perThread; ++i) {
            const qsizetype at =
                got.indexOf(QStringLiteral("<%1:%2:abcdefghij>").arg(s).arg(i, 3, 10, QChar('0')).toLatin1());
            ASSERT_GT(at, last) << s << ":" << i;
            last = at;
        }
    }
    // Each message has 18 bytes, so 3 * 40 * 18 = 2160 in all; an exact total rules out repeats
    // and stray bytes.
    EXPECT_EQ(got.size(), 3 * perThread * qsizetype(std::strlen("<0:000:abcdefghij>")));
    stop(*t);
}

TEST_F(ComThread, ASendBeforeTheOpenWaitsBehindIt) {
    // Set up by hand because start would resume the thread at once, and here the send has to come
    // first.
    auto t = std::make_unique<TcvCOMThread>();
    t->OwnerHandle = &owner;
    t->PortDevice = sim.deviceName();
    // The value -1 stands for a send that has not returned.
    std::atomic<int> sent{-1};
    std::thread sender([&] { sent = t->SendText("*0SL") ? 1 : 0; });
    // Gives the sender time to be inside SendText before the port is opened.
    std::this_thread::sleep_for(50ms);
    t->Resume();
    sender.join();
    EXPECT_EQ(sent.load(), 1);
    EXPECT_TRUE(sim.waitForReceived("*0SL", 2000ms));
    stop(*t);
}

TEST_F(ComThread, APortThatCannotBeOpenedReportsAndRefusesSends) {
    auto t = start("/nonexistent/tty-for-test", 3);
    ASSERT_TRUE(owner.waitFor([&] { return !owner.recs.empty(); }));
    EXPECT_EQ(owner.recs[0].kind, cmkError);
    EXPECT_EQ(owner.recs[0].text, prefix(*t) + "COM3 port could not be opened.");

    // The refusal comes back as false and is also posted to the owner.
    EXPECT_FALSE(t->SendText("*0SL"));
    ASSERT_TRUE(owner.waitForText("COM Port is not open."));
    EXPECT_FALSE(t->Finished()); // the thread keeps running until stopped
    stop(*t);
    EXPECT_TRUE(logLines().contains(prefix(*t) + "COM3 port could not be opened."));
}

TEST_F(ComThread, StoppingTwiceAndSendingAfterTheEnd) {
    auto t = start(sim.deviceName());
    ASSERT_TRUE(owner.waitFor([&] { return !owner.recs.empty(); }));
    stop(*t);
    EXPECT_TRUE(t->Finished());
    // The count is taken after the first stop, so any record from the second one would change it.
    const std::size_t after = owner.recs.size();
    stop(*t); // nothing more happens
    EXPECT_EQ(owner.recs.size(), after);

    // The thread has ended, yet the refusal still reaches the owner as an error record, without
    // the thread's prefix.
    EXPECT_FALSE(t->SendText("late"));
    ASSERT_TRUE(owner.waitFor([&] { return owner.recs.size() > after; }));
    EXPECT_EQ(owner.recs.back().kind, cmkError);
    EXPECT_EQ(owner.recs.back().text, "COM Port is not open.");
    EXPECT_FALSE(sim.received().contains("late"));
}

TEST_F(ComThread, ANewThreadOnTheSamePortAfterTheOldOneStopped) {
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // Records of the round before would satisfy the waits below at once.
        owner.recs.clear();
        auto t = start(sim.deviceName());
        ASSERT_TRUE(owner.waitFor([&] { return !owner.recs.empty(); }));
        EXPECT_EQ(owner.recs[0].kind, cmkOK);
        // The digit makes each round's text distinct, as the switcher may still hold what the
        // first round sent.
        const QByteArray text = QByteArray("round") + char('0' + round);
        EXPECT_TRUE(t->SendText(QString::fromLatin1(text)));
        EXPECT_TRUE(sim.waitForReceived(text, 2000ms));
        ASSERT_TRUE(sim.send("S" + text + "\r\n"));
        ASSERT_TRUE(owner.waitFor([&] { return !owner.data().empty(); }));
        EXPECT_EQ(owner.data()[0], QString::fromLatin1("S" + text + "\r\n"));
        stop(*t);
    }
}

TEST(ComPortDevice, SettingsNameThePortsDevice) {
    testsupport::ProgramFolder home;
    const QString ini = home.filePath("Corvane.ini");
    // The spaces around the device are there to be trimmed. Ports without an entry fall back to a
    // name numbered one lower, so COM8 gives ttyS7, and 0 gives no device.
    ASSERT_TRUE(settings::TpvIniFile(ini).WriteString("SerialPorts", "COM2", " /dev/pts/9 "));
    EXPECT_EQ(ComPortDevice(2, ini), "/dev/pts/9");
    EXPECT_EQ(ComPortDevice(1, ini), "/dev/ttyS0");
    EXPECT_EQ(ComPortDevice(8, ini), "/dev/ttyS7");
    EXPECT_EQ(ComPortDevice(0, ini), "");
}

TEST(ComPacketMatcher, PacketsFromStartToLineEnd) {
    struct Case {
        const char* name;
        std::vector<QByteArray> pieces;
        std::vector<QByteArray> packets;
    };
    // The limit counts the S and the line end: 1 + (MaxPacket - 3) + 2 is exactly MaxPacket and
    // passes. An S with MaxPacket more bytes is one too many, so it is dropped and the line end
    // after it counts as noise.
    const Case cases[] = {
        {"one piece", {"S1\r\n"}, {"S1\r\n"}},
        {"noise first", {"ab\r\nS1\r\n"}, {"S1\r\n"}},
        {"line end split", {"S1\r", "\n"}, {"S1\r\n"}},
        {"a lone CR is kept", {"S1\rX\r\n"}, {"S1\rX\r\n"}},
        {"an S inside belongs to the packet", {"SaSb\r\n"}, {"SaSb\r\n"}},
        {"two in one", {"S1\r\nS2\r\n"}, {"S1\r\n", "S2\r\n"}},
        {"no end yet", {"S1"}, {}},
        {"too long", {"S" + QByteArray(TComPacketMatcher::MaxPacket, 'x'), "\r\nS2\r\n"}, {"S2\r\n"}},
        {"just fits",
         {"S" + QByteArray(TComPacketMatcher::MaxPacket - 3, 'x') + "\r\n"},
         {"S" + QByteArray(TComPacketMatcher::MaxPacket - 3, 'x') + "\r\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A matcher carries an unfinished packet from one feed to the next, so each case needs a
        // fresh one.
        TComPacketMatcher m;
        std::vector<QByteArray> got;
        for (const QByteArray& p : c.pieces)
            for (QByteArray& packet : m.feed(p))
                got.push_back(packet);
        EXPECT_EQ(got, c.packets);
    }
}
