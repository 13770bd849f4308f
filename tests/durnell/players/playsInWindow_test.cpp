// The players in the engine's window, in this process: what the window shows of a play, its
// caption after each play decision, the description in the play reply, and a device setting
// that changes while a player plays.

#include "common/settings/settingsFiles.h"
#include "durnell/players/audio/nullSoundCard.h"
#include "durnell/shell/playerDisplay.h"
#include "engineWindowFixture.h"
#include "kubCarts.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <utime.h>

using namespace durnell;

namespace {

// Adds to the window fixture a list of wave devices with one made-up card, so a test can set an
// output device number and know which product name belongs to it on whatever machine it runs.
class PlaysInWindow : public enginewindowtest::EngineWindowTest {
protected:
    void SetUp() override {
        EngineWindowTest::SetUp();
        settings::setWaveDeviceEnumerator([](bool) {
            return QList<settings::WaveDevice>{{"plug:fake", "A card of the test"}};
        });
    }
    void TearDown() override {
        EngineWindowTest::TearDown();
        // The enumerator is set through a free function, so it would outlive the fixture. It goes
        // after the base teardown, which still runs with the made-up card in place.
        settings::setWaveDeviceEnumerator(nullptr);
    }
    void writeCart(const QString& cart, const kubtest::Cart& c) {
        ASSERT_TRUE(kubtest::writeFile((audio() + cart + ".kub").toStdString(), kubtest::build(c)));
    }
};

} // namespace

TEST_F(PlaysInWindow, TheWindowShowsEachPlayAndItsCaptionTheLastPlayDecision) {
    writeIni("OutPutDevice=0\r\nOutPutDevice2=0\r\nOutPutDevice3=0\r\n");
    open();
    kubtest::Cart stereo;
    stereo.stereo = true;
    stereo.samples = kubtest::signal(kubtest::framesFor(1.5, 44100, 2), 2, 1);
    // The hex escape ends at the T, which is no hex digit, so the text holds a single control byte
    // between the words. The reply must show a space there.
    stereo.description = std::string("Line\x01Two");
    writeCart("7777", stereo);
    kubtest::Cart mono;
    mono.samples = kubtest::signal(kubtest::framesFor(1.5, 44100, 1), 1, 2);
    writeCart("7778", mono);

    play("P77771");
    EXPECT_EQ(nextLine(), "6SP7777000000:01 1 [000:01] [] [Line Two] []\r\n");
    EXPECT_EQ(window->windowTitle(), "Play " + audio() + "P77771");
    // The last character is the stream and the L does not belong to the cart's name. This is
    // therefore a second play on stream 1 beside the first, and the caption says Play2.
    play("P7778L1");
    EXPECT_EQ(nextLine(), "6SP7778000000:01 1 [000:01] [] [] []\r\n");
    EXPECT_EQ(window->windowTitle(), "Play2 " + audio() + "P7778L1");
    // With three players to a stream, those of stream 1 start at index 3, so 3 and 4 are its first
    // and second player.
    TPlayerDisplay* first = window->PlayerDisplay(3);
    TPlayerDisplay* second = window->PlayerDisplay(4);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->Cart(), "7777");
    EXPECT_EQ(first->Type(), "PCM");
    EXPECT_TRUE(first->Stereo());
    EXPECT_EQ(second->Cart(), "7778");
    EXPECT_FALSE(second->Stereo());
    // The parts carry the names of the players' components.
    EXPECT_NE(window->findChild<QWidget*>("AudioType11"), nullptr);
    EXPECT_NE(window->findChild<QWidget*>("ModeLed12"), nullptr);
    EXPECT_NE(window->findChild<QWidget*>("MMLevel8"), nullptr);
    // The meters follow what the outputs play.
    int peak = 0;
    waitFor([&] {
        peak = std::max(peak, first->Level(0));
        return peak > 0;
    });
    EXPECT_GT(peak, 0);
    // This takes the third player of stream 1, so the play of 7778 after it finds none free and is
    // refused with E02.
    play("P77771");
    EXPECT_EQ(nextLine(), "6SP7777000000:01 1 [000:01] [] [Line Two] []\r\n");
    play("P77781");
    EXPECT_EQ(nextLine(), "6SP7778E02 1\r\n");
    EXPECT_EQ(window->windowTitle(), "Busy " + audio() + "P77781");
    // Each play ends with its own lines; then the displays are empty again.
    QStringList ends;
    // Three accepted plays give two lines each, and the refused one gives none. The plays overlap,
    // so the lines are counted and not compared in order.
    while (ends.size() < 6)
        ends << QString::fromStdString(nextLine());
    EXPECT_EQ(ends.count("6EE7777 1\r\n"), 2);
    EXPECT_EQ(ends.count("6EB7777 1\r\n"), 2);
    EXPECT_EQ(ends.count("6EE7778 1\r\n"), 1);
    EXPECT_EQ(first->Cart(), "");
    EXPECT_EQ(first->Type(), "");
    EXPECT_FALSE(first->Stereo());
}

TEST_F(PlaysInWindow, ADeviceSettingChangedWhileAPlayerPlaysTakesEffectAtItsStop) {
    writeIni("OutPutDevice=0\r\nOutPutDevice2=0\r\nOutPutDevice3=0\r\n");
    open();
    kubtest::Cart cart;
    cart.samples = kubtest::signal(kubtest::framesFor(1.0, 44100, 1), 1, 3);
    writeCart("7779", cart);
    play("P77791");
    ASSERT_EQ(nextLine(), "6SP7779000000:01 1 [000:01] [] [] []\r\n");

    writeIni("OutPutDevice=0\r\nOutPutDevice2=1\r\nOutPutDevice3=0\r\n");
    const QByteArray ini = home.filePath("Durnell.ini").toLocal8Bit();
    utimbuf t{};
    // A time five seconds ahead sets the rewritten file apart from the first one even when both
    // are written within the same second.
    t.actime = t.modtime = time(nullptr) + 5;
    ::utime(ini.constData(), &t);
    window->GetSettings();
    EXPECT_EQ(plays.OutputDevice(1, 1), 0); // still playing on its device
    EXPECT_EQ(plays.OutputDevice(1, 2), 1);
    EXPECT_EQ(nextLine(), "6EB7779 1\r\n");
    EXPECT_EQ(nextLine(), "6EE7779 1\r\n");
    // The EE line alone does not show that the player is free, so the test waits for that before
    // it reads the new device.
    ASSERT_TRUE(waitFor([&] { return plays.IsFree(1, 1); }));
    EXPECT_EQ(plays.OutputDevice(1, 1), 1);
    EXPECT_EQ(plays.OutputProductName(1, 1), "plug:fake");
    const QStringList log = logTexts();
    // The player that was busy reports its change from its stop, the idle one from GetSettings
    // itself.
    EXPECT_TRUE(log.contains("[ WaveOut11Stop ] - Stream1_Ini_DevChanged to plug:fake"));
    EXPECT_TRUE(log.contains("GetSettings::Stream12_Ini_DevChanged to plug:fake"));
}
