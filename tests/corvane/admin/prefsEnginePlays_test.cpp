// "Enforce Cart Dates" saved through the preferences window, taken by the real durnell's settings
// watch: an expired cart it played before is refused afterwards.

#include "common/settings/cartCategories.h"
#include "common/settings/settingsFiles.h"
#include "common/settings/stations.h"
#include "corvane/admin/cvPrefs_v2.h"

#include "corvane/admin/adminTestDialogs.h"
#include "playsFixture.h"
#include "tests/testPorts.h"

#include <QCheckBox>
#include <QFile>

#include <gtest/gtest.h>

using namespace playstest;

namespace {

class PrefsEnginePlays : public Plays {
protected:
    // The reply to a play of the cart on stream 0; its end of message waited for when it plays.
    std::string play(const std::string& cart) {
        send("5P" + cart + "0");
        std::string reply;
        for (;;) {
            const std::string l = client->readLine(20000);
            if (l.empty())
                return reply;
            if (l.rfind("6ST", 0) == 0)
                continue;
            if (reply.empty())
                reply = l;
            if (reply.find("E99") != std::string::npos || l == "6EE" + cart + " 0\r\n")
                return reply;
        }
    }
};

} // namespace

TEST_F(PrefsEnginePlays, EnforcedCartDatesSavedInThePreferencesRefuseAnExpiredCart) {
    admintest::AppFirst app;
    admintest::Dialogs dialogs;
    // Ports the preferences' rows can hold (5000 to 6999).
    engine.port = testports::reservePort(5000, 6999);
    engine.xfrPort = testports::reservePort(5000, 6999);
    ASSERT_TRUE(engine.port && engine.xfrPort);
    start("EnforceCartDates=0\r\n");
    kubtest::Cart expired;
    expired.samples = kubtest::signal(kubtest::framesFor(0.2, 44100, 1), 1, 1);
    expired.endDay = std::uint16_t(kubtest::todayWord() - 1);
    writeCart(audio(), "3001", expired);
    const std::string before = play("3001");
    EXPECT_EQ(before.rfind("6SP3001", 0), 0u) << before;
    EXPECT_EQ(before.find("E99"), std::string::npos) << before;

    // The station's main settings beside the engine's, pointing at the same folder and ports.
    qputenv("CORVANE_HOME", QByteArray::fromStdString(engine.home()));
    settings::setWaveDeviceEnumerator([](bool) { return QList<settings::WaveDevice>{}; });
    const std::string corvane = "[General]\r\nDefaultStation=KAAA\r\nDefaultStationGUID={1}\r\n\r\n"
                                "[Params]\r\nGenLocalInv=False\r\nTarnAudioDir=" +
                                audio() +
                                "\r\nOutPutDevName=null\r\nOutPutDevName2=null\r\nOutPutDevName3=null\r\n\r\n"
                                "[TCPIP]\r\nIPAddress=127.0.0.1\r\nListenPort=" +
                                std::to_string(engine.port) +
                                "\r\nXfrPort=" + std::to_string(engine.xfrPort) +
                                "\r\n\r\n[Stations]\r\nCount=1\r\nStnGUID_00={1}\r\nStnName_00=KAAA\r\n";
    engine.writeFile("Corvane.ini", corvane);
    {
        admin::TfrmPrefs_v2 w(nullptr);
        w.show();
        w.EnforceCartDates->click();
        w.apply();
        ASSERT_EQ(w.Tag, 1) << dialogs.messages.join("\n").toStdString();
    }
    settings::freeStationsDataSet();
    settings::freeCategoriesDataSet();
    settings::setWaveDeviceEnumerator(nullptr);
    qunsetenv("CORVANE_HOME");
    EXPECT_NE(engine.readFile("Durnell.ini").find("EnforceCartDates=1\r\n"), std::string::npos);

    ASSERT_TRUE(engine.waitForLogCount("[ GetSettings ] - Ini_EnforceDates_is_true", 1, 15000))
        << engine.readFile("Durnell.ini");
    EXPECT_EQ(play("3001"), "6SP3001E99 0\r\n");
}
