// The engine link against a TCP peer of the test: the lines it sends, byte for byte, the records
// it posts for lines and link events, its refusals, and reconnection.

#include "corvane/onair/dmIp.h"
#include "linkTestPeer.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace onair;
using onairtest::LinkPeer;
using onairtest::waitUntil;

namespace {

// QCoreApplication keeps references to argc and argv, so all three are static and outlive the
// call. The object is made on the first call, shared by the tests of the process and not deleted.
QCoreApplication& app() {
    static int argc = 1;
    static char name[] = "onair_link_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* a = new QCoreApplication(argc, argv);
    return *a;
}

// The main window's part: every posted record, in order.
struct Posted {
    unsigned msg;
    QString text;
    int code;
    // Filled from packet records; customEvent stores 0 here, and in kind, for an error record.
    int count;
    char kind;
};

// Stands in for the window that the link posts to. Records arrive as posted events, so they show
// up in records only once the event loop has delivered them; look at them after a wait or
// processEvents.
class Receiver : public QObject {
public:
    std::vector<Posted> records;

    // Message and code must both match, so an error code that happens to equal a packet code is
    // not counted as that packet.
    int countOf(unsigned msg, int code) const {
        int n = 0;
        for (const Posted& p : records)
            n += (p.msg == msg && p.code == code) ? 1 : 0;
        return n;
    }
    // Connection events travel under the same message as text lines, so the code check keeps their
    // text, such as the "9" of a connect, out of the list.
    QStringList lines() const {
        QStringList l;
        for (const Posted& p : records)
            if (p.msg == platform::msg::WM_SERIALDATAPKT && p.code == pktLine)
                l << p.text;
        return l;
    }

protected:
    void customEvent(QEvent* e) override {
        // The type test has to come first: the static_cast below does not check what it is given.
        if (e->type() != platform::PostedMessage::eventType())
            return;
        auto* m = static_cast<platform::PostedMessage*>(e);
        if (auto* r = m->recordAs<TWM_SERIALDATAPKT>())
            records.push_back({m->msg(), r->Text, r->Code, r->Count, r->Kind});
        else if (auto* r = m->recordAs<TWM_SERIALDATAERR>())
            records.push_back({m->msg(), r->Text, r->Code, 0, 0});
    }
};

// connectLink brings the link and the peer to a known state: connected, with exactly the login in
// the peer's buffer for connection 0. Later byte comparisons therefore start with "1Studio\r\n".
class LinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        app();
        ASSERT_TRUE(peer.listen());
        // Set before Connect because the login carries it: "1", the name, then CR LF.
        link.SetUserName(QStringLiteral("Studio"));
    }
    void connectLink() {
        link.Connect(peer.hostText());
        ASSERT_TRUE(waitUntil([&] { return link.Connected() && peer.connections() == 1; }, 5000));
        ASSERT_TRUE(waitUntil([&] { return peer.received(0) == "1Studio\r\n"; }, 5000))
            << peer.received(0).constData();
    }

    // The order of these members matters: link is given the receiver's address and is declared
    // last, so it is destroyed first, while the receiver and the peer still exist.
    Receiver receiver;
    LinkPeer peer;
    TdmIp link{&receiver};
};

} // namespace

TEST_F(LinkTest, ConnectSendsTheLoginAndPostsTheConnection) {
    connectLink();
    ASSERT_TRUE(waitUntil([&] { return !receiver.records.empty(); }, 2000));
    // The connect record has to be the first one; nothing may be posted ahead of it.
    const Posted& p = receiver.records.front();
    EXPECT_EQ(p.msg, platform::msg::WM_SERIALDATAPKT);
    EXPECT_EQ(p.text, "9");
    EXPECT_EQ(p.code, pktConnected);
    EXPECT_EQ(p.count, 0);
    EXPECT_EQ(p.kind, 'Z');
}

TEST_F(LinkTest, CommandsAndLinesGoOutByteExact) {
    connectLink();
    QString result;
    // fSendLine adds just the line end, while fSendEngineCmd also puts a "5" in front: "8" goes
    // out as "8\r\n", "P12340" as "5P12340\r\n".
    EXPECT_TRUE(link.fSendLine(QStringLiteral("8"), &result));
    EXPECT_TRUE(link.fSendEngineCmd(1, QStringLiteral("P12340"), result));
    EXPECT_EQ(result, "Command executed OK.");
    EXPECT_TRUE(link.fSendEngineCmd(1, QStringLiteral("H1"), result));
    // Station text is Windows-1252 on the wire.
    EXPECT_TRUE(link.fSendEngineCmd(1, QString::fromUtf8("D\xc3\xa9"), result));
    // The whole stream is compared, login included, so an extra, missing or reordered byte fails.
    // The two UTF-8 bytes c3 a9 of the last command must have become the single byte e9.
    const QByteArray expected = QByteArrayLiteral("1Studio\r\n8\r\n5P12340\r\n5H1\r\n5D\xe9\r\n");
    EXPECT_TRUE(waitUntil([&] { return peer.received(0) == expected; }, 3000))
        << peer.received(0).toHex().constData();
}

TEST_F(LinkTest, RefusedCommandsSayWhy) {
    QString result;
    // The first argument picks the way out: 1 is the IP link, 0 the COM port, and each has its own
    // refusal text.
    EXPECT_FALSE(link.fSendEngineCmd(1, QStringLiteral("I01"), result));
    EXPECT_EQ(result, "Failed with error: IP Client not connected.");
    EXPECT_FALSE(link.fSendEngineCmd(0, QStringLiteral("I01"), result));
    EXPECT_EQ(result, "Failed with error: COM port not open.");

    connectLink();
    // A line end inside a command would split it on the wire: "P1234\r\n5H0" would reach the
    // engine as two commands, 5P1234 and 5H0.
    for (const char* bad : {"P1234\r\n5H0", "P1234\n", "\rX"}) {
        EXPECT_FALSE(link.fSendEngineCmd(1, QString::fromLatin1(bad), result)) << bad;
        EXPECT_NE(result, "Command executed OK.");
    }
    EXPECT_FALSE(link.fSendLine(QStringLiteral("8\r\n8")));
    // This accepted command is a marker. TCP keeps the order, so once 5I02 has arrived, bytes
    // leaked by the refused calls would stand before it and break the equality below.
    EXPECT_TRUE(link.fSendEngineCmd(1, QStringLiteral("I02"), result));
    EXPECT_TRUE(waitUntil([&] { return peer.received(0).endsWith("5I02\r\n"); }, 3000));
    EXPECT_EQ(peer.received(0), "1Studio\r\n5I02\r\n");
}

TEST_F(LinkTest, ReceivedLinesArePostedWithoutTheirEnds) {
    connectLink();
    // The first line is sent in two pieces, without an end here, and must be posted once as
    // "6SI010012" after the "2\r\n" of the next send.
    peer.send(QByteArrayLiteral("6SI01001"));
    QCoreApplication::processEvents();
    peer.send(QByteArrayLiteral("2\r\n\r\n6EB1234 0\n6ST-------000:00\r\r\n5L\r\n6SI02004Caf\xe9\r\n"));
    // Five lines, not six: the empty line between "2\r\n" and "6EB" is not posted. A bare LF ends
    // a line too, and both CRs of "\r\r\n" are removed.
    ASSERT_TRUE(waitUntil([&] { return receiver.lines().size() == 5; }, 3000))
        << receiver.lines().join('|').toStdString();
    EXPECT_EQ(receiver.lines(), (QStringList{"6SI010012", "6EB1234 0", "6ST-------000:00", "5L",
                                             QString::fromUtf8("6SI02004Caf\xc3\xa9")}));
    // Receiver stores kind 0 for errors, so this loop also shows that no error record was posted.
    for (const Posted& p : receiver.records)
        EXPECT_EQ(p.kind, 'Z');
}

TEST_F(LinkTest, AnOverlongLineClosesTheLink) {
    connectLink();
    // There is no line end in these bytes, so the limit has to act on an unfinished line while it
    // is still being collected.
    peer.send(QByteArray(TdmIp::MaxLineLength + 10, 'x'));
    ASSERT_TRUE(waitUntil([&] { return !link.Connected(); }, 5000));
    ASSERT_TRUE(
        waitUntil([&] { return receiver.countOf(platform::msg::WM_SERIALDATAERR, errTextLink) == 1; }, 2000));
    bool found = false;
    for (const Posted& p : receiver.records)
        if (p.msg == platform::msg::WM_SERIALDATAERR)
            found = p.text.startsWith("Text IP Socket Error: Received line longer than 65536");
    EXPECT_TRUE(found);
    EXPECT_TRUE(receiver.lines().isEmpty());
}

TEST_F(LinkTest, ReconnectsAfterTheEngineWentAwayAndSendsOnlyTheLogin) {
    connectLink();
    QString result;
    // Both commands go out before the break, so a link that repeated old commands after
    // reconnecting would show them on the second connection.
    link.fSendLine(QStringLiteral("8"), &result);
    link.fSendEngineCmd(1, QStringLiteral("I01"), result);
    link.SetReconnectInterval(300);
    link.pSetAutoReconnect(true);
    EXPECT_TRUE(link.ReconnectTimerActive());

    // The engine goes: one disconnect record, however many attempts fail.
    peer.stopListening();
    // Listening stops before the drop; the other way round, the link could reconnect at once and
    // no attempt would fail.
    peer.drop();
    ASSERT_TRUE(waitUntil([&] { return !link.Connected(); }, 5000));
    ASSERT_TRUE(waitUntil([&] { return link.ReconnectCounter() >= 4; }, 5000));
    QCoreApplication::processEvents();
    EXPECT_EQ(receiver.countOf(platform::msg::WM_SERIALDATAPKT, pktDisconnected), 1);
    // A socket error is reported at counter 0 only, not for every failed attempt.
    EXPECT_LE(receiver.countOf(platform::msg::WM_SERIALDATAERR, errTextLink), 1);

    // The engine is back on its port: the link connects by itself and sends the login only.
    ASSERT_TRUE(peer.listen(peer.port()));
    // The count includes the first connection, so the second one has index 1 in received().
    ASSERT_TRUE(waitUntil([&] { return peer.connections() == 2 && link.Connected(); }, 5000));
    QCoreApplication::processEvents();
    EXPECT_TRUE(waitUntil([&] { return peer.received(1) == "1Studio\r\n"; }, 2000));
    // The condition is never true, so the full 700 ms pass; at an interval of 300 ms that covers
    // ticks at 300 and 600.
    onairtest::waitUntil([] { return false; }, 700); // two more timer ticks
    EXPECT_EQ(peer.received(1), "1Studio\r\n");
    EXPECT_EQ(receiver.countOf(platform::msg::WM_SERIALDATAPKT, pktConnected), 2);
    EXPECT_EQ(link.ReconnectCounter(), 0);
}

TEST_F(LinkTest, ManualDisconnectStopsReconnecting) {
    connectLink();
    link.SetReconnectInterval(100);
    link.pSetAutoReconnect(true);
    // Reconnecting is switched off before Disconnect, so the closed link is left closed.
    link.pSetAutoReconnect(false);
    EXPECT_FALSE(link.ReconnectTimerActive());
    link.Disconnect();
    ASSERT_TRUE(waitUntil(
        [&] { return receiver.countOf(platform::msg::WM_SERIALDATAPKT, pktDisconnected) == 1; }, 3000));
    // Four intervals of 100 ms: a timer still running would have raised the peer's connection
    // count to 2.
    onairtest::waitUntil([] { return false; }, 400);
    EXPECT_EQ(peer.connections(), 1);
    EXPECT_FALSE(link.Connected());
}

TEST_F(LinkTest, FailedAttemptsAreCountedAndLoggedEveryTwenty) {
    QTemporaryDir dir;
    link.SetSocketLogFile(dir.filePath(QStringLiteral("Corvane 2TxtEvt.Log")));
    link.SetSocketLogEnabled(true);
    peer.stopListening();
    // Sets the target without connecting, so the attempts come from the reconnect timer.
    link.SetHostText(peer.hostText());
    link.SetReconnectInterval(10);
    link.pSetAutoReconnect(true);
    // Reads the whole file again at each poll; a log that cannot be opened yet counts as empty.
    auto log = [&] {
        QFile f(dir.filePath(QStringLiteral("Corvane 2TxtEvt.Log")));
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    };
    // Two such lines stand for 40 failed attempts, one line for each 20.
    ASSERT_TRUE(waitUntil([&] { return log().count("20 auto-reconnect attempts failed.") == 2; }, 10000))
        << log().toStdString();
    link.pSetAutoReconnect(false);
    EXPECT_EQ(link.ReconnectCounter(), 0);
    const QString text = log();
    EXPECT_TRUE(text.contains("Auto-Reconnect ENABLED."));
    EXPECT_TRUE(text.contains("Auto-Reconnect DISABLED."));
    // No link was ever established: no disconnect record.
    EXPECT_EQ(receiver.countOf(platform::msg::WM_SERIALDATAPKT, pktDisconnected), 0);
}

TEST(LinkHost, HostTextSplitsAtItsLastColon) {
    const struct {
        const char* host;
        const char* address;
        int port;
    } cases[] = {
        {"127.0.0.1:5391", "127.0.0.1", 5391}, {"10.0.0.2:6000", "10.0.0.2", 6000}, {"host:0", "host", 5391},
        {"host:70000", "host", 5391},          {"host:abc", "host", 5391},          {"host", "host", 5391}};
    for (const auto& c : cases) {
        QString address;
        // Starts at 0 so that 5391 has to be written by splitHostText. A port of 0, one above
        // 65535, text that is no number and a missing colon all end there.
        quint16 port = 0;
        TdmIp::splitHostText(QString::fromLatin1(c.host), address, port);
        EXPECT_EQ(address, QString::fromLatin1(c.address)) << c.host;
        EXPECT_EQ(port, c.port) << c.host;
    }
}

TEST(LinkLife, DestroyingTheLinkPostsNothing) {
    app();
    Receiver receiver;
    LinkPeer peer;
    ASSERT_TRUE(peer.listen());
    {
        TdmIp link(&receiver);
        link.Connect(peer.hostText());
        ASSERT_TRUE(waitUntil([&] { return link.Connected(); }, 5000));
        // Delivers what is already queued while the link still exists.
        QCoreApplication::processEvents();
    }
    // Taken right after the destructor has run; the wait that follows lets late events arrive and
    // raise the count.
    const size_t before = receiver.records.size();
    onairtest::waitUntil([] { return false; }, 200);
    EXPECT_EQ(receiver.records.size(), before);
    EXPECT_EQ(receiver.countOf(platform::msg::WM_SERIALDATAPKT, pktDisconnected), 0);
}

// A play command leaves at once, before the main window returns to its event loop (the segue
// waits for it): the engine's side, a bare socket read without any event loop, has it at once.
TEST(LinkSend, ACommandIsOnTheWireWhenTheCallReturns) {
    app();
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    // The zeroed port lets the system choose a free one; getsockname reads it back for Connect.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    socklen_t len = sizeof a;
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len), 0);
    Receiver receiver;
    TdmIp link{&receiver};
    link.SetUserName(QStringLiteral("Studio"));
    link.Connect(QStringLiteral("127.0.0.1:%1").arg(ntohs(a.sin_port)));
    ASSERT_TRUE(waitUntil([&] { return link.Connected(); }, 5000));
    const int engine = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(engine, 0);
    // Reads what has arrived within the time, without running any event loop.
    auto readFor = [&](int ms) {
        QByteArray got;
        pollfd p{engine, POLLIN, 0};
        while (::poll(&p, 1, ms) == 1) {
            char buf[256];
            const ssize_t n = ::recv(engine, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            got.append(buf, n);
            ms = 20;
        }
        return got;
    };
    // Takes the login out of the socket, so the next read holds the command alone.
    EXPECT_EQ(readFor(1000), "1Studio\r\n");
    QString result;
    ASSERT_TRUE(link.fSendEngineCmd(1, QStringLiteral("P12340"), result));
    // No event loop runs between the send and this read, so a command left in the link's buffer
    // would give an empty result.
    EXPECT_EQ(readFor(500), "5P12340\r\n");
    ASSERT_TRUE(link.fSendLine(QStringLiteral("8"), &result));
    EXPECT_EQ(readFor(500), "8\r\n");
    ::close(engine);
    ::close(listener);
}
