// The engine's file-transfer server: files are sent whole from the transfer folder only.

#include "engineHarness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

using namespace enginetest;

namespace {

// A fixed seed gives the same bytes on each run, as the sequence of std::mt19937 is set by the C++
// standard. The values span the full byte range, so line ends and zero bytes can occur in the
// contents, and a transfer that treated them as text would show up.
std::string bytesOf(std::size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (char& c : s)
        c = char(gen() & 0xFF);
    return s;
}

// Each test sets the server's options through startWith(), asks for files and then reads the
// engine's log. The log matters most for refusals: the client sees just an empty answer and a
// close, while the log gives the reason.
class Transfer : public ::testing::Test {
protected:
    void SetUp() override {
        inventory = bytesOf(10000, 1);
        logFile = bytesOf(3000, 2);
        big = bytesOf(1500000, 3);
        engine.writeFile("xfr/RBINVCV.DAT", inventory);
        engine.writeFile("xfr/logs/Station1.log", logFile);
        engine.writeFile("xfr/big.bin", big);
        engine.writeFile("xfr/dir.txt", "a\r\nb\r\n");
        engine.writeFile("secret.txt", "not for clients");
        engine.writeFile("cwd/current.txt", "the engine's current folder");
        // The link lies inside the transfer folder but leads to a file outside it, so a check of
        // the path's text alone would let it through.
        std::filesystem::create_symlink(engine.home() + "/secret.txt", engine.home() + "/xfr/link.txt");
    }

    void startWith(const std::string& tcpip) {
        engine.writeIni("", tcpip);
        ASSERT_TRUE(engine.start()) << engine.stderrText();
    }

    // One request on a new connection: everything the server sends before it closes.
    std::string request(const std::string& line, const std::string& user = "") {
        // Each request needs a fresh connection, because the server closes it after the answer.
        // That close also marks the end of the file, as no length is sent ahead of the bytes.
        LineClient c;
        EXPECT_TRUE(c.connect(engine.xfrPort));
        if (!user.empty())
            c.send("25" + user + "\r\n");
        c.send(line + "\r\n");
        std::string got = c.readAll(20000);
        // A refused request must end with a close too, so this holds for empty answers as well.
        EXPECT_TRUE(c.closedByPeer()) << line;
        return got;
    }

    // The two blanks come from padding the word to nine places: "STATUS:" has seven characters.
    std::string status(const std::string& text) {
        return "[ DurnellMessagePumpMessage ]- Client Data Rx'd STATUS:  " + text;
    }

    Engine engine;
    std::string inventory, logFile, big;
};

TEST_F(Transfer, FilesOfTheTransferFolderAreSentWhole) {
    startWith("XfrFileDir=" + engine.home() +
              "/xfr\r\nInvSrcFile=RBINVCV.DAT\r\nDirContentsFile=" + engine.home() + "/xfr/dir.txt\r\n");
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing thousands of binary bytes.
    EXPECT_TRUE(request("20", "Studio 2") == inventory);
    EXPECT_TRUE(request("21logs/Station1.log") == logFile);
    EXPECT_TRUE(request("22 logs\\Station1.log ") == logFile); // trimmed, "\" read as "/"
    EXPECT_TRUE(request("23logs/station1.LOG") == logFile);    // the file found without regard to case
    EXPECT_EQ(request("24"), "a\r\nb\r\n");
    EXPECT_TRUE(request("23big.bin") == big);

    const std::string folder = engine.home() + "/xfr/";
    // Six requests were made above, so six end lines must come. The log may lag behind what the
    // client has seen, so its lines are read after this wait.
    ASSERT_TRUE(engine.waitForLogCount("End data send from Xfr Server to 127.0.0.1 Socket:", 6));
    const std::string start = engine.logLineStartingWith(status("File Xfr Server - Inventory send start. ["));
    EXPECT_NE(start.find("RBINVCV.DAT] [Studio 2] Socket: "), std::string::npos) << start;
    EXPECT_NE(start.find(". Size: 10,000 bytes."), std::string::npos) << start;
    // The empty brackets are the user: this connection sent no "25" line, unlike the inventory
    // request, which named Studio 2.
    const std::string logStart = engine.logLineStartingWith(
        status("File Xfr Server - Log send start.[" + folder + "logs/Station1.log] [] Socket: "));
    EXPECT_NE(logStart.find(". Size: 3,000 bytes."), std::string::npos) << logStart;
    EXPECT_NE(engine.logLineStartingWith(status("File Xfr Server - Audit send start.[" + folder)), "");
    EXPECT_NE(engine.logLineStartingWith(status("File Xfr Server - General file send start.[" + folder)), "");
    EXPECT_NE(engine.logLineStartingWith(status("File Xfr Server - Directory file send start.[")), "");
    bool sentBig = false;
    for (const auto& l : engine.logLines())
        if (l.find("End data send from Xfr Server to 127.0.0.1 Socket:") != std::string::npos &&
            l.find(" Sent: 1,500,000 bytes.") != std::string::npos)
            sentBig = true;
    EXPECT_TRUE(sentBig);
    EXPECT_NE(
        engine.logLineStartingWith("[ DurnellMessagePumpMessage ]- Client Data Rx'd Connection to Xfr Server "
                                   "from 127.0.0.1 Socket:"),
        "");
}

TEST_F(Transfer, RequestsOutsideTheFolderFindNoFile) {
    // The inventory file is a full path outside the folder, so "20" is refused here as well; with
    // no DirContentsFile set, "24" has no file to name.
    startWith("XfrFileDir=" + engine.home() + "/xfr\r\nInvSrcFile=" + engine.home() + "/secret.txt\r\n");
    for (const char* line :
         {"21../secret.txt", "21logs/../../secret.txt", "22/etc/passwd", "23\\secret.txt", "23C:\\secret.txt",
          "23link.txt", "23current.txt", "21logs", "21nothing.log", "21", "20", "24"})
        EXPECT_EQ(request(line), "") << line;
    const std::string folder = engine.home() + "/xfr/";
    ASSERT_TRUE(engine.waitForLogCount("End data send from Xfr Server to 127.0.0.1 Socket:", 12));
    const auto log = engine.logLines();
    // The socket number is not known in advance, so a line is matched by its fixed words and its
    // end. The size test must come first: l.size() - tail.size() is unsigned and would wrap for a
    // shorter line, making compare() throw.
    auto has = [&](const std::string& tail) {
        for (const auto& l : log)
            if (l.find("File Xfr Server Socket: ") != std::string::npos && l.size() >= tail.size() &&
                l.compare(l.size() - tail.size(), tail.size(), tail) == 0)
                return true;
        return false;
    };
    // The log shows the folder joined to the name as asked, with ".." left in place, not a
    // resolved path.
    EXPECT_TRUE(has(" Requested Log file does not exist. Send canceled. [" + folder + "../secret.txt]"));
    EXPECT_TRUE(has(" Requested Audit file does not exist. Send canceled. [" + folder + "/etc/passwd]"));
    EXPECT_TRUE(has(" Requested file does not exist. Send canceled. [" + folder + "link.txt]"));
    EXPECT_TRUE(
        has(" Requested inventory file does not exist. Send canceled. [" + engine.home() + "/secret.txt]"));
    EXPECT_TRUE(has(" Requested file does not exist. Send canceled. []"));
    for (const auto& l : log)
        EXPECT_EQ(l.find("send start"), std::string::npos) << l;
}

TEST_F(Transfer, WithoutATransferFolderNothingIsSent) {
    // Not even from the engine's current folder.
    startWith("InvSrcFile=RBINVCV.DAT\r\n");
    for (const char* line : {"20", "21current.txt", "23current.txt", "24"})
        EXPECT_EQ(request(line), "") << line;
    ASSERT_TRUE(engine.waitForLogCount("End data send from Xfr Server to 127.0.0.1 Socket:", 4));
    // Each of the four requests leaves one refusal, "20" included, although its file name is set.
    // The counts are taken after the four end lines have arrived.
    EXPECT_EQ(engine.countLog(" does not exist. Send canceled. ["), 4);
    EXPECT_EQ(engine.countLog("send start"), 0);
}

TEST_F(Transfer, OtherLinesSendNothingAndKeepTheConnection) {
    startWith("XfrFileDir=" + engine.home() + "/xfr\r\nInvSrcFile=RBINVCV.DAT\r\n");
    LineClient c;
    ASSERT_TRUE(c.connect(engine.xfrPort));
    // Five lines in one packet: unused codes, a name command without a name, a code that is no
    // number, and an empty line. The "20" below proves that the connection outlived them.
    c.send("19\r\n99\r\n25\r\n2x\r\n\r\n");
    EXPECT_TRUE(c.silentFor(300));
    c.send("20\r\n");
    EXPECT_TRUE(c.readAll() == inventory);
    ASSERT_TRUE(engine.waitForLogCount("End data send from Xfr Server to 127.0.0.1 Socket:", 1));
    EXPECT_TRUE(
        engine.waitForLog("[ DurnellMessagePumpMessage ]- Client Data Rx'd ERROR:   Error in IP Xfr Server "
                          "ReadLine routine: '2x' is not a valid integer value"));
    // "25" without a name: the sender is an unknown user.
    EXPECT_NE(engine.logLineStartingWith(
                  status("File Xfr Server - Inventory send start. [RBINVCV.DAT] [Unknown User]")),
              "");
}

TEST_F(Transfer, FullTransferSlotsAreClosed) {
    // MaxConnections limits the transfer slots too, so one client fills the server.
    startWith("XfrFileDir=" + engine.home() + "/xfr\r\nMaxConnections=1\r\nInvSrcFile=RBINVCV.DAT\r\n");
    LineClient first, second;
    ASSERT_TRUE(first.connect(engine.xfrPort));
    // The pause lets the server put the first client in the slot before the second one arrives.
    ASSERT_TRUE(first.silentFor(200));
    ASSERT_TRUE(second.connect(engine.xfrPort));
    EXPECT_TRUE(second.closedByPeer());
    first.send("20\r\n");
    EXPECT_TRUE(first.readAll() == inventory);
}

} // namespace
