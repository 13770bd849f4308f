// A header committed by the audio-file header dialog, played by the real durnell: the engine
// sends the cart's end-of-message line at the aux mark the dialog wrote.

#include "corvane/admin/frmKubRecord.h"

#include "corvane/admin/adminTestDialogs.h"
#include "playsFixture.h"

#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <chrono>

using namespace playstest;

namespace {

class KubCommitPlays : public Plays {};

struct Timed {
    std::string line;
    std::chrono::steady_clock::time_point at;
};

} // namespace

TEST_F(KubCommitPlays, TheEngineEndsTheMessageAtTheCommittedAuxMark) {
    admintest::AppFirst app;
    admintest::Dialogs dialogs;
    const double speed = 4;
    start("", speed);
    for (const char* version : {"Kub File Version 1.3", "Digital Audio Data File Version 1.2"}) {
        SCOPED_TRACE(version);
        kubtest::Cart cart;
        cart.version = version;
        cart.samples = kubtest::signal(kubtest::framesFor(4.0, 44100, 1), 1, 7);
        cart.auxBlocks = kubtest::blocksAt(3.8, 44100, 1);
        cart.description = "AUX TEST";
        const std::string name = version[0] == 'K' ? "4100" : "4101";
        writeCart(audio(), name, cart);

        admin::TfrmKubRecord dlg;
        ASSERT_TRUE(dlg.fLoadKubRecord(QString::fromStdString(audio() + name + ".kub"), true));
        dlg.AuxMarkEdit->setText(QStringLiteral("00:00:01.500"));
        dlg.CommitButton->click();
        ASSERT_EQ(dlg.tag(), 1);
        const std::string bytes = kubtest::readFile(audio() + name + ".kub");
        const std::uint32_t aux = std::uint8_t(bytes[132]) | std::uint8_t(bytes[133]) << 8 |
                                  std::uint8_t(bytes[134]) << 16 |
                                  std::uint32_t(std::uint8_t(bytes[135])) << 24;
        const std::int64_t auxMs = std::int64_t(aux) * 256 / 2 * 1000 / 44100;
        ASSERT_NEAR(double(auxMs), 1500, 5);

        const auto sent = std::chrono::steady_clock::now();
        send("5P" + name + "0");
        // Each line with the time it came in (status lines left out).
        std::vector<Timed> lines;
        while (lines.size() < 3) {
            const std::string l = client->readLine(20000);
            if (l.empty())
                break;
            if (l.rfind("6ST", 0) != 0)
                lines.push_back({l, std::chrono::steady_clock::now()});
        }
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_NE(lines[0].line.find(" [" + minSec(auxMs) + "] "), std::string::npos) << lines[0].line;
        EXPECT_EQ(lines[1].line, "6EB" + name + " 0\r\n");
        // The end-of-message line comes at the new mark, 2.5 s of audio before the end.
        const double ebToEe = std::chrono::duration<double>(lines[2].at - lines[1].at).count() * speed;
        EXPECT_GT(ebToEe, 1.5) << "seconds of audio between EB and EE";
        const double toEb = std::chrono::duration<double>(lines[1].at - sent).count() * speed;
        EXPECT_LT(toEb, 3.5); // the old mark stood at 3.8 s
    }
}
