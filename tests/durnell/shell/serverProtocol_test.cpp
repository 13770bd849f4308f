// The engine's text server seen from its clients: every line byte for byte.

#include "engineHarness.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>

using namespace enginetest;

namespace {

const std::string kSync = "6SI03007DURNELL\r\n";

class TextServer : public ::testing::Test {
protected:
    void startEngine(const std::string& params = "", const std::string& tcpip = "",
                     const std::vector<std::string>& args = {}) {
        engine.writeIni(params, tcpip);
        ASSERT_TRUE(engine.start(args)) << engine.stderrText();
    }

    std::unique_ptr<LineClient> connectClient() {
        auto c = std::make_unique<LineClient>();
        EXPECT_TRUE(c->connect(engine.port));
        return c;
    }

    // A client logged in under that name, its login notice and user list read.
    std::unique_ptr<LineClient> loggedIn(const std::string& name) {
        auto c = connectClient();
        c->send("1" + name + "\r\n");
        c->readLine();
        c->readLine();
        return c;
    }

    // Clients A and B logged in, every notice of both logins read.
    std::pair<std::unique_ptr<LineClient>, std::unique_ptr<LineClient>> clientsAAndB() {
        auto a = loggedIn("A");
        auto b = loggedIn("B");
        a->readLine();
        a->readLine();
        return {std::move(a), std::move(b)};
    }

    // Every client asks for item 3. Whatever a client's earlier lines caused is sent before the
    // answer to its own request, so each client's next lines must be those answers alone.
    void expectNothingMore(const std::vector<LineClient*>& clients) {
        for (LineClient* c : clients)
            c->send("5I03\r\n");
        for (LineClient* c : clients)
            for (std::size_t i = 0; i < clients.size(); ++i)
                EXPECT_EQ(c->readLine(), kSync);
    }

    Engine engine;
};

TEST_F(TextServer, LoginsRenameClashesAndSendUserLists) {
    startEngine();
    auto a = connectClient();
    a->send("1N\r\n");
    EXPECT_EQ(a->readLine(), "2N is now among us.\r\n");
    EXPECT_EQ(a->readLine(), "3N\t\r\n");

    // The same name, in any case, is numbered; the numbers accumulate.
    auto b = connectClient();
    b->send("1n\r\n");
    for (LineClient* c : {a.get(), b.get()}) {
        EXPECT_EQ(c->readLine(), "2n(1) is now among us.\r\n");
        EXPECT_EQ(c->readLine(), "3N\tn(1)\t\r\n");
    }
    auto c3 = connectClient();
    c3->send("1N\r\n");
    for (LineClient* c : {a.get(), b.get(), c3.get()}) {
        EXPECT_EQ(c->readLine(), "2N(1)(2) is now among us.\r\n");
        EXPECT_EQ(c->readLine(), "3N\tn(1)\tN(1)(2)\t\r\n");
    }

    // No name while slots are free (their names are empty): "(1)". Control characters go.
    auto d = connectClient();
    d->send("1\r\n");
    for (LineClient* c : {a.get(), b.get(), c3.get(), d.get()}) {
        EXPECT_EQ(c->readLine(), "2(1) is now among us.\r\n");
        EXPECT_EQ(c->readLine(), "3N\tn(1)\tN(1)(2)\t(1)\t\r\n");
    }
    d->send("1E\x01v\x1b"
            "e\x7f\r\n");
    for (LineClient* c : {a.get(), b.get(), c3.get(), d.get()}) {
        EXPECT_EQ(c->readLine(), "2Eve is now among us.\r\n");
        EXPECT_EQ(c->readLine(), "3N\tn(1)\tN(1)(2)\tEve\t\r\n");
    }

    // A client that has not logged in stands in the list with an empty name.
    auto e = connectClient();
    a->send("1Bob\r\n");
    for (LineClient* c : {a.get(), b.get(), c3.get(), d.get(), e.get()}) {
        EXPECT_EQ(c->readLine(), "2Bob is now among us.\r\n");
        EXPECT_EQ(c->readLine(), "3Bob\tn(1)\tN(1)(2)\tEve\t\t\r\n");
    }
    expectNothingMore({a.get(), b.get(), c3.get(), d.get(), e.get()});

    ASSERT_TRUE(engine.waitForLog("[ DurnellMessagePumpMessage ]- Client Data Rx'd Bob"));
    EXPECT_TRUE(engine.waitForLog("[ DurnellMessagePumpMessage ]- Client Data Rx'd n(1) is now among us."));
    EXPECT_NE(engine.logLineStartingWith(
                  "[ DurnellMessagePumpMessage ]- Client Data Rx'd Connection from 127.0.0.1 "
                  "Socket:"),
              "");
}

TEST_F(TextServer, ChatAndPrivateMessages) {
    startEngine();
    auto [a, b] = clientsAAndB();

    a->send("2hello there\r\n");
    EXPECT_EQ(a->readLine(), "2A : hello there\r\n");
    EXPECT_EQ(b->readLine(), "2A : hello there\r\n");
    // Control characters are taken out of relayed text.
    b->send("2a\x01"
            "b\x1b[2Jc\r\n");
    EXPECT_EQ(a->readLine(), "2B : ab[2Jc\r\n");
    EXPECT_EQ(b->readLine(), "2B : ab[2Jc\r\n");

    a->send("4B\tsecret\r\n");
    EXPECT_EQ(b->readLine(), "4A : secret\r\n");
    EXPECT_EQ(a->readLine(), "2Private message to B : secret\r\n");
    // The name is trimmed and found without regard to case; the sender's echo keeps it as typed.
    a->send("4 b \tsecond\r\n");
    EXPECT_EQ(b->readLine(), "4A : second\r\n");
    EXPECT_EQ(a->readLine(), "2Private message to b : second\r\n");

    // Nobody of that name, no name, no tab: nothing at all.
    a->send("4Nobody\tx\r\n");
    a->send("4\tx\r\n");
    a->send("4B without a tab\r\n");
    expectNothingMore({a.get(), b.get()});

    ASSERT_TRUE(
        engine.waitForLog("[ DurnellMessagePumpMessage ]- Client Data Rx'd Private message to b : second"));
    EXPECT_TRUE(engine.waitForLog("[ DurnellMessagePumpMessage ]- Client Data Rx'd A : hello there"));
}

TEST_F(TextServer, RecordingLock) {
    startEngine();
    std::vector<std::unique_ptr<LineClient>> cs;
    for (const char* name : {"A", "B", "C"}) {
        cs.push_back(connectClient());
        cs.back()->send(std::string("1") + name + "\r\n");
        for (auto& c : cs) {
            c->readLine();
            c->readLine();
        }
    }
    LineClient& a = *cs[0];
    LineClient& b = *cs[1];
    LineClient& c = *cs[2];

    a.send("8\r\n");
    EXPECT_EQ(a.readLine(), "5USTATUS : recording resource is AVAILABLE.\r\n");
    a.send("7L\r\n");
    EXPECT_EQ(b.readLine(), "5LA : has locked recording resource.\r\n");
    EXPECT_EQ(c.readLine(), "5LA : has locked recording resource.\r\n");
    expectNothingMore({&a, &b, &c});

    // A second lock is refused to everybody's knowledge.
    b.send("7L\r\n");
    for (LineClient* x : {&a, &b, &c})
        EXPECT_EQ(x->readLine(), "5LA : has a lock on recording resource. [Attempted Lock]\r\n");
    b.send("8\r\n");
    EXPECT_EQ(b.readLine(), "5LA : has LOCKED recording resource.\r\n");

    // A release by a client that does not hold the lock tells the others, but A keeps it.
    b.send("7U\r\n");
    EXPECT_EQ(a.readLine(), "5UB : has released recording resource.\r\n");
    EXPECT_EQ(c.readLine(), "5UB : has released recording resource.\r\n");
    c.send("8\r\n");
    EXPECT_EQ(c.readLine(), "5LA : has LOCKED recording resource.\r\n");

    // The letter goes out as it was sent; other letters do nothing.
    a.send("7u\r\n");
    EXPECT_EQ(b.readLine(), "5uA : has released recording resource.\r\n");
    EXPECT_EQ(c.readLine(), "5uA : has released recording resource.\r\n");
    a.send("7X\r\n");
    c.send("8\r\n");
    EXPECT_EQ(c.readLine(), "5USTATUS : recording resource is AVAILABLE.\r\n");
    expectNothingMore({&a, &b, &c});

    // The holder's departure releases the lock.
    a.send("7l\r\n");
    EXPECT_EQ(b.readLine(), "5lA : has locked recording resource.\r\n");
    EXPECT_EQ(c.readLine(), "5lA : has locked recording resource.\r\n");
    a.close();
    for (LineClient* x : {&b, &c}) {
        EXPECT_EQ(x->readLine(), "5UA : has released recording resource.\r\n");
        EXPECT_EQ(x->readLine(), "2A has disconnected.\r\n");
        EXPECT_EQ(x->readLine(), "3B\tC\t\r\n");
    }
    b.send("8\r\n");
    EXPECT_EQ(b.readLine(), "5USTATUS : recording resource is AVAILABLE.\r\n");
    expectNothingMore({&b, &c});

    ASSERT_TRUE(engine.waitForLog(
        "[ DurnellMessagePumpMessage ]- Client Data Rx'd Disconnection from A at 127.0.0.1"));
    EXPECT_TRUE(engine.waitForLog(
        "[ DurnellMessagePumpMessage ]- Client Data Rx'd A : has a lock on recording resource. "
        "[Attempted Lock]"));
    EXPECT_TRUE(engine.waitForLog(
        "[ DurnellMessagePumpMessage ]- Client Data Rx'd Record resource status request from B "
        "- sent LOCKED by A"));
    EXPECT_TRUE(engine.waitForLog(
        "[ DurnellMessagePumpMessage ]- Client Data Rx'd Record resource status request from C "
        "- sent AVAILABLE"));
    EXPECT_TRUE(engine.waitForLog(
        "[ DurnellMessagePumpMessage ]- Client Data Rx'd A : has released recording resource."));
}

TEST_F(TextServer, DisconnectsOfClientsWithAndWithoutNames) {
    startEngine();
    auto a = loggedIn("A");
    auto silent = connectClient();
    expectNothingMore({a.get(), silent.get()});
    silent->close();
    EXPECT_EQ(a->readLine(), "2 has disconnected.\r\n");
    EXPECT_EQ(a->readLine(), "3A\t\r\n");
    expectNothingMore({a.get()});
    ASSERT_TRUE(engine.waitForLog(
        "[ DurnellMessagePumpMessage ]- Client Data Rx'd Disconnection from  at 127.0.0.1"));
    // The departure notice: an empty login notice.
    EXPECT_TRUE(engine.waitForLog("[ DurnellMessagePumpMessage ]- Client Data Rx'd "));
}

TEST_F(TextServer, FullSlotsAreRefused) {
    startEngine("", "MaxConnections=2\r\n");
    auto a = connectClient();
    auto b = connectClient();
    expectNothingMore({a.get(), b.get()});
    LineClient third;
    ASSERT_TRUE(third.connect(engine.port));
    EXPECT_EQ(third.readLine(), "5ZERROR : All available connections are in use.\r\n");
    EXPECT_TRUE(third.closedByPeer());
    // The refused client was never in a slot: nobody hears of it.
    expectNothingMore({a.get(), b.get()});
    ASSERT_TRUE(engine.waitForLog(
        "[ DurnellMessagePumpMessage ]- Client Data Rx'd ERROR:   All available connections "
        "are in use."));
    // A freed slot takes the next client.
    b->close();
    EXPECT_EQ(a->readLine(), "2 has disconnected.\r\n");
    EXPECT_EQ(a->readLine(), "3\t\r\n");
    LineClient next;
    ASSERT_TRUE(next.connect(engine.port));
    expectNothingMore({a.get(), &next});
}

TEST_F(TextServer, PeersOutsideTheAllowedHostsAreRefused) {
    startEngine("", "AllowedHosts=127.0.0.9, 127.0.0.10\r\n");
    LineClient c;
    ASSERT_TRUE(c.connect(engine.port));
    EXPECT_EQ(c.readLine(), "5ZERROR : You do not have security clearance to use this connection.\r\n");
    EXPECT_TRUE(c.closedByPeer());
    ASSERT_TRUE(
        engine.waitForLog("[ DurnellMessagePumpMessage ]- Client Data Rx'd ERROR:   You do not have security "
                          "clearance to use this connection."));
    // The file-transfer server is guarded the same way.
    LineClient x;
    ASSERT_TRUE(x.connect(engine.xfrPort));
    x.send("25Me\r\n");
    EXPECT_EQ(x.readAll(), "");
    EXPECT_TRUE(x.closedByPeer());
}

TEST_F(TextServer, TheListenAddressAloneMayConnectByDefault) {
    // Listening on 127.0.0.2: a peer from that address is let in, as the default list holds only
    // the listen address.
    startEngine("", "IPAddress=127.000.000.002\r\n");
    LineClient c;
    ASSERT_TRUE(c.connect(engine.port, "127.0.0.2", "127.0.0.2"));
    c.send("1Z\r\n");
    EXPECT_EQ(c.readLine(), "2Z is now among us.\r\n");
    // Another address of this machine is refused, and nothing listens on 127.0.0.1.
    LineClient other;
    ASSERT_TRUE(other.connect(engine.port, "127.0.0.2", "127.0.0.3"));
    EXPECT_EQ(other.readLine(), "5ZERROR : You do not have security clearance to use this connection.\r\n");
    LineClient local;
    EXPECT_FALSE(local.connect(engine.port, "127.0.0.1"));
}

TEST_F(TextServer, InformationRepliesGoToEveryClient) {
    startEngine();
    auto a = connectClient();
    auto b = connectClient();
    const std::pair<const char*, const char*> cases[] = {
        {"5I01", "6SI0100299\r\n"},      {"5I1", "6SI0100299\r\n"},   {"5I02", "6SI02007Private\r\n"},
        {"5I03", "6SI03007DURNELL\r\n"}, {"5I06", "6SI060036MX\r\n"}, {"5I6", "6SI060036MX\r\n"},
    };
    for (const auto& [command, reply] : cases) {
        b->send(std::string(command) + "\r\n");
        EXPECT_EQ(a->readLine(), reply) << command;
        EXPECT_EQ(b->readLine(), reply) << command;
    }
    ASSERT_TRUE(engine.waitForLog("[ DurnellMessagePumpMessage ] - System Information requested param:6"));
}

TEST_F(TextServer, LinesThatGetNoReply) {
    startEngine();
    auto a = connectClient();
    auto b = connectClient();
    for (const char* line : {
             "5I04",
             "5I05",
             "5I99",
             "5I",
             "5Ix",
             "5I 7", // items without a value, and no number
             "5i01",
             "5p12340",
             "5h0", // commands are upper case only
             "5H0",
             "5H1",
             "5H2",
             "5H5",
             "5Hx",
             "5H",  // halts of idle streams, bad digits
             "5Px", // a play command without a stream digit
             "5X---FunctionName",
             "5Q",
             "5R",
             "5", // notices, other letters, no command
             "x",
             "",
             "7",
             "0",
             "3x",
             "6SP",
             "9", // not a digit, too short, unused codes
         })
        b->send(std::string(line) + "\r\n");
    expectNothingMore({a.get(), b.get()});

    ASSERT_TRUE(
        engine.waitForLogCount("[ DurnellMessagePumpMessage ] - System Information requested param:3", 2));
    const auto log = engine.logLines();
    auto has = [&](const std::string& l) { return std::find(log.begin(), log.end(), l) != log.end(); };

    EXPECT_TRUE(has("[ DurnellMessagePumpMessage ] - System Information requested param:4"));
    EXPECT_TRUE(has("[ DurnellMessagePumpMessage ] - System Information requested param:7"));
    EXPECT_TRUE(has("[ DurnellMessagePumpMessage ] - Halt requested for Channel Index(0-based):5"));
    EXPECT_TRUE(has("[ DurnellMessagePumpMessage ] - Halt requested for Channel Index(0-based):2"));
    EXPECT_TRUE(has("[ DurnellMessagePumpMessage ]- Client Data Rx'd ---FunctionName"));
    EXPECT_TRUE(
        has("[ DurnellMessagePumpMessage ] - Command dropped: 'x' is not a valid integer value [Px]"));
    EXPECT_TRUE(
        has("[ DurnellMessagePumpMessage ] - Command dropped: 'x' is not a valid integer value [Hx]"));
    EXPECT_TRUE(
        has("[ DurnellMessagePumpMessage ] - Command dropped: 'x' is not a valid integer value [Ix]"));
    // Lower-case commands leave no trace; lines that are no protocol are logged as errors.
    for (const auto& l : log)
        EXPECT_EQ(l.find("i01"), std::string::npos) << l;
    EXPECT_TRUE(has(
        "[ pSendMyErrMsg ] - Error in IP Text Server ReadLine routine: 'x' is not a valid integer value"));
    EXPECT_TRUE(
        has("[ pSendMyErrMsg ] - Error in IP Text Server ReadLine routine: '' is not a valid integer value"));
}

TEST_F(TextServer, OverlongLinesCloseTheClient) {
    startEngine();
    auto [a, b] = clientsAAndB();
    // A line of exactly 4096 bytes is taken.
    const std::string longest = "2" + std::string(4095, 'x');
    a->send(longest + "\r\n");
    EXPECT_EQ(b->readLine(), "2A : " + std::string(4095, 'x') + "\r\n");
    EXPECT_EQ(a->readLine(), "2A : " + std::string(4095, 'x') + "\r\n");
    // One byte more closes the sender, even before its line end comes.
    b->send("2" + std::string(4096, 'y'));
    EXPECT_EQ(b->readLine(), "5ZERROR : Line longer than 4096 bytes; connection closed.\r\n");
    EXPECT_TRUE(b->closedByPeer());
    EXPECT_EQ(a->readLine(), "2B has disconnected.\r\n");
    EXPECT_EQ(a->readLine(), "3A\t\r\n");
    expectNothingMore({a.get()});
}

TEST_F(TextServer, LinesMayBeSplitAndJoinedAnyhow) {
    startEngine();
    auto a = connectClient();
    // Two lines in one packet, one line over three packets, a bare LF as the line end.
    a->send("1A\r\n5I01\r\n");
    EXPECT_EQ(a->readLine(), "2A is now among us.\r\n");
    EXPECT_EQ(a->readLine(), "3A\t\r\n");
    EXPECT_EQ(a->readLine(), "6SI0100299\r\n");
    a->send("5I");
    a->send("0");
    a->send("2\r\n5I06\n");
    EXPECT_EQ(a->readLine(), "6SI02007Private\r\n");
    EXPECT_EQ(a->readLine(), "6SI060036MX\r\n");
}

} // namespace
