// The engine's window in this process, with its real players on the null output and a client
// of its command server: the stop items of the stream menus, and an apt-X cart whose file gets
// descriptor 0.

#include "aptxCarts.h"
#include "engineWindowFixture.h"
#include "kubCarts.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using namespace durnell;

namespace {

class StopsInWindow : public enginewindowtest::EngineWindowTest {
protected:
    void SetUp() override {
        EngineWindowTest::SetUp();
        writeIni("OutPutDevice=0\r\nOutPutDevice2=0\r\nOutPutDevice3=0\r\n");
        open();
    }
    void writeCart(const QString& cart, const std::string& bytes) {
        ASSERT_TRUE(kubtest::writeFile((audio() + cart + ".kub").toStdString(), bytes));
    }
    void trigger(const char* item) {
        QAction* a = window->findChild<QAction*>(item);
        ASSERT_NE(a, nullptr) << item;
        a->trigger();
    }
};

kubtest::Cart pcm(double seconds, int seed) {
    kubtest::Cart c;
    c.samples = kubtest::signal(kubtest::framesFor(seconds, 44100, 1), 1, seed);
    return c;
}

} // namespace

TEST_F(StopsInWindow, EachStopItemStopsItsPlayerWithTheClosingLinesOfAStop) {
    kubtest::Cart master;
    master.marker = kubtest::kMaster;
    master.cuts = {1, 2};
    writeCart("6100", kubtest::build(master));
    writeCart("6100-01", kubtest::build(pcm(5.0, 1)));
    writeCart("6100-02", kubtest::build(pcm(5.0, 2)));
    writeCart("6101", kubtest::build(pcm(5.0, 3)));

    play("P61002"); // player 21: the first cut
    ASSERT_EQ(nextLine(), "6SP6100-01000000:05 2 [000:05] [] [] []\r\n");
    play("P61012"); // player 22
    ASSERT_EQ(nextLine(), "6SP6101000000:05 2 [000:05] [] [] []\r\n");
    // The item of a player that is idle does nothing; the items stop their own player whatever
    // the age of the others, and a stop is no halt: no halt line, and the cut's rotation moves on.
    trigger("StopStream33");
    trigger("StopStream32");
    EXPECT_EQ(nextLine(), "6EB6101 2\r\n");
    EXPECT_EQ(nextLine(), "6EE6101 2\r\n");
    EXPECT_TRUE(plays.IsActive(2, 1));
    EXPECT_TRUE(plays.IsFree(2, 2));
    trigger("StopStream31");
    EXPECT_EQ(nextLine(), "6EB6100-01 2\r\n");
    EXPECT_EQ(nextLine(), "6EE6100-01 2\r\n");
    EXPECT_EQ(nextLine(600), "");
    play("P61002");
    EXPECT_EQ(nextLine(), "6SP6100-02000000:05 2 [000:05] [] [] []\r\n");
    trigger("StopStream31");
    EXPECT_EQ(nextLine(), "6EB6100-02 2\r\n");
    EXPECT_EQ(nextLine(), "6EE6100-02 2\r\n");

    const QStringList log = logTexts();
    QStringList stops;
    for (const QString& l : log)
        if (l.startsWith("[ StopStream2 ] - Cart: "))
            stops << l.mid(24);
    EXPECT_EQ(stops, (QStringList{"", "6101", "6100-01", "6100-02"}));
    EXPECT_EQ(log.filter("Halt Requested").size(), 0);
}

TEST_F(StopsInWindow, AnAptXCartPlaysFromFileDescriptorZero) {
    ASSERT_TRUE(window->APTXDecoder());
    kubtest::Cart header;
    header.rateCode = 0;
    header.stereo = true;
    const std::string stream = kubtest::encodeAptx(kubtest::signal(60000, 2, 4, 9000));
    ASSERT_FALSE(stream.empty());
    writeCart("6201", kubtest::buildAptx(header, stream));
    // The lowest free descriptor is 0: the player's open of the cart takes it. (The event log,
    // which opens its file for each write, stops first.)
    log.Stop();
    const int saved = ::fcntl(0, F_DUPFD_CLOEXEC, 100);
    ::close(0);
    play("P62011");
    const std::string reply = nextLine();
    char target[4096] = {};
    const ssize_t n = ::readlink("/proc/self/fd/0", target, sizeof target - 1);
    const QString open = n > 0 ? QString::fromLocal8Bit(target, int(n)) : QString();
    const std::string eb = nextLine(), ee = nextLine();
    if (saved >= 0) {
        ::dup2(saved, 0);
        ::close(saved);
    }
    EXPECT_EQ(open.toStdString(), QFileInfo(audio() + "6201.kub").canonicalFilePath().toStdString());
    EXPECT_EQ(reply, "6SP6201000000:01 1 [000:01] [] [] []\r\n");
    EXPECT_EQ(eb, "6EB6201 1\r\n");
    EXPECT_EQ(ee, "6EE6201 1\r\n");
}

TEST_F(StopsInWindow, TheNineStopItemsEachStopTheirOwnPlayer) {
    // Every player plays a cart of its own; the items are taken in an order unlike that of the
    // starts, and each stops exactly the player it names.
    for (int s = 0; s < 3; ++s)
        for (int p = 1; p <= 3; ++p) {
            const QString cart = QStringLiteral("63%1%2").arg(s).arg(p);
            writeCart(cart, kubtest::build(pcm(5.0, s * 3 + p)));
            play(QStringLiteral("P") + cart + QString::number(s));
            ASSERT_EQ(nextLine(), "6SP" + cart.toStdString() + "000000:05 " + std::to_string(s) +
                                      " [000:05] [] [] []\r\n");
        }
    const struct {
        const char* item;
        int stream, place;
    } items[] = {{"StopStream22", 1, 2}, {"StopStream13", 0, 3}, {"StopStream31", 2, 1},
                 {"StopStream11", 0, 1}, {"StopStream33", 2, 3}, {"StopStream21", 1, 1},
                 {"StopStream32", 2, 2}, {"StopStream12", 0, 2}, {"StopStream23", 1, 3}};
    int stopped = 0;
    for (const auto& i : items) {
        SCOPED_TRACE(i.item);
        const std::string cart = "63" + std::to_string(i.stream) + std::to_string(i.place);
        ASSERT_TRUE(plays.IsActive(i.stream, i.place));
        trigger(i.item);
        EXPECT_EQ(nextLine(), "6EB" + cart + " " + std::to_string(i.stream) + "\r\n");
        EXPECT_EQ(nextLine(), "6EE" + cart + " " + std::to_string(i.stream) + "\r\n");
        EXPECT_TRUE(plays.IsFree(i.stream, i.place));
        // The others play on.
        ++stopped;
        int active = 0;
        for (int s = 0; s < 3; ++s)
            for (int p = 1; p <= 3; ++p)
                active += plays.IsActive(s, p) ? 1 : 0;
        EXPECT_EQ(active, 9 - stopped);
    }
    EXPECT_EQ(nextLine(600), "");

    QStringList stops;
    for (const QString& l : logTexts())
        if (l.startsWith("[ StopStream"))
            stops << l;
    EXPECT_EQ(stops, (QStringList{"[ StopStream1 ] - Cart: 6312", "[ StopStream ] - Cart: 6303",
                                  "[ StopStream2 ] - Cart: 6321", "[ StopStream ] - Cart: 6301",
                                  "[ StopStream2 ] - Cart: 6323", "[ StopStream1 ] - Cart: 6311",
                                  "[ StopStream2 ] - Cart: 6322", "[ StopStream ] - Cart: 6302",
                                  "[ StopStream1 ] - Cart: 6313"}));
}
