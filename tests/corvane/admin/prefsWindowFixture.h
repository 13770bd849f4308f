/*
 * Gives preference window tests a complete and repeatable surrounding, so that they can operate
 * the real window and then look at what reached the disk. A test normally writes both settings
 * files, adds database rows if it needs them, calls open() and works on the returned window.
 * Results are read back through the value helpers, the file times and the recorded questions. The
 * station and category sets and the wave device enumerator are shared by the whole process, so
 * they are reset around each test.
 */
#pragma once
// The preferences window on a station folder of its own: both settings files, an embedded
// database with actions and external devices, injected wave devices, and a headless dialog
// service with presets that records every question with its answer.

#include "common/database/DMNexus.h"
#include "common/formats/logFixtures.h"
#include "common/settings/cartCategories.h"
#include "common/settings/pvIniFile.h"
#include "common/settings/settingsFiles.h"
#include "common/settings/stations.h"
#include "common/ui/uiTestApp.h"
#include "corvane/admin/cvPrefs_v2.h"
#include "corvane/automation/embeddedNexus.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Lets googletest print a QString as quoted text in failure messages. It stands in the global
// namespace because the lookup by argument type searches the namespace of QString.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace prefstest {

// Used both for the single station in the settings file and as the running station given to the
// window, so the two agree.
constexpr const char* kStationGUID = "{11111111-2222-3333-4444-555555555555}";

// A settings file that passes every check: one station, the default station set to it, the
// inventory off (so no audio path is needed). general and params are added to their sections,
// more after them (sections of its own).
inline QByteArray validCorvaneIni(const QByteArray& more = {}, const QByteArray& general = {},
                                  const QByteArray& params = {}) {
    // Left out when general brings its own, so that the key does not occur twice in the section.
    const QByteArray guid = general.contains("DefaultStationGUID=")
                                ? QByteArray()
                                : QByteArray("DefaultStationGUID=") + kStationGUID + "\r\n";
    // GenLocalInv follows the same rule through params. Since more is appended straight after the
    // station's keys, lines in it before its first section header would still belong to
    // [Stations].
    return "[General]\r\nDefaultStation=KAAA\r\n" + guid + general + "\r\n[Params]\r\n" +
           (params.contains("GenLocalInv=") ? QByteArray() : "GenLocalInv=False\r\n") + params +
           "\r\n[Stations]\r\nCount=1\r\nStnGUID_00=" + kStationGUID +
           "\r\nStnName_00=KAAA\r\nStnID_00=KAAA\r\nStnNo_00=01\r\nLogPath_00=\r\nUseInv_00=False\r\n"
           "InvFile_00=\r\n" +
           more;
}

class PrefsWindowTest : public ::testing::Test {
protected:
    // Widgets need an application object, so it is obtained once before the first test of the
    // suite.
    static void SetUpTestSuite() { uitest::app(); }

    void SetUp() override {
        // The bool argument is ignored: both kinds of request get the same two devices, whatever
        // hardware the machine has.
        settings::setWaveDeviceEnumerator([](bool) {
            return QList<settings::WaveDevice>{{QStringLiteral("hw:CARD=Studio,DEV=0"), QString()},
                                               {QStringLiteral("plug:dmix:CARD=Air"), QString()}};
        });
        QString message;
        // A fatal failure in SetUp makes googletest skip the test body, so no test runs on a
        // database that failed to open.
        ASSERT_TRUE(db.activate(message)) << message.toStdString();
        answers = std::make_unique<uitest::Answers>();
        corvaneIni = db.home.filePath("Corvane.ini");
        durnellIni = db.home.filePath("Durnell.ini");
    }

    void TearDown() override {
        // The window goes first, because it was given the database and a callback into this
        // fixture; the answers and shared sets are released after it.
        window.reset();
        answers.reset();
        settings::freeStationsDataSet();
        settings::freeCategoriesDataSet();
        settings::setWaveDeviceEnumerator(nullptr);
    }

    // An ASSERT that fails in here leaves only this helper, and the calling test carries on.
    void writeFiles(const QByteArray& corvane,
                    const QByteArray& durnell = "[Params]\r\nTarnAudioDir2=/engine\r\n") {
        ASSERT_TRUE(fixtures::writeFile(corvaneIni, corvane));
        ASSERT_TRUE(fixtures::writeFile(durnellIni, durnell));
        // An old time, so that any rewrite shows.
        const QDateTime old = QDateTime::currentDateTimeUtc().addDays(-3);
        for (const QString& f : {corvaneIni, durnellIni}) {
            QFile file(f);
            // Qt can set a file time only on an open file.
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.setFileTime(old, QFileDevice::FileModificationTime));
        }
    }

    // Closes an earlier window and drops the shared sets before building the new one, so nothing
    // loaded before is carried over. The returned reference holds until the next open() or
    // TearDown.
    admin::TfrmPrefs_v2& open() {
        window.reset();
        settings::freeStationsDataSet();
        settings::freeCategoriesDataSet();
        window = std::make_unique<admin::TfrmPrefs_v2>(db.nexus.get());
        window->setRunningStationGUID(kStationGUID);
        // Requests to enter the automation setup are only noted by page number, so a test can
        // check them without a second window.
        window->EnterAutomationSetup = [this](int page) { setupPages << page; };
        window->show();
        return *window;
    }

    int addDevice(const QString& name, int port) {
        database::TDbTable& t = db.nexus->nxTblExtDevices;
        EXPECT_TRUE(t.Insert());
        t.SetFieldValue("DeviceName", name);
        t.SetFieldValue("DevicePort", port);
        t.SetFieldValue("DeviceType", 1);
        EXPECT_TRUE(t.Post());
        // The ID is not among the fields set above, so it is read back from the posted row.
        return t.AsInteger("DeviceID");
    }
    int addAction(const QString& name) {
        database::TDbTable& t = db.nexus->nxTblActions;
        EXPECT_TRUE(t.Insert());
        t.SetFieldValue("ActionName", name);
        EXPECT_TRUE(t.Post());
        return t.AsInteger("ActionID");
    }

    QString corvaneValue(const QString& section, const QString& key) const {
        // A new ini object for every call, so the value comes from the file as it is now;
        // "<absent>" tells a missing key from an empty one.
        return settings::TpvMemIniFile(corvaneIni).ReadString(section, key, "<absent>");
    }
    QString durnellValue(const QString& section, const QString& key) const {
        return settings::TpvMemIniFile(durnellIni).ReadString(section, key, "<absent>");
    }
    // Compare it with the value taken after writeFiles: a file that was rewritten no longer
    // carries the time of three days ago.
    qint64 mtime(const QString& f) const {
        return QFileInfo(f).fileTime(QFileDevice::FileModificationTime).toMSecsSinceEpoch();
    }
    // The questions asked, without their answers.
    bool asked(const QString& prefix) const {
        // Entries hold the question followed by its answer, hence the comparison by prefix.
        for (const QString& s : answers->seen)
            if (s.startsWith(prefix))
                return true;
        return false;
    }

    // Declared first and therefore destroyed last, after the window that uses its nexus.
    testsupport::EmbeddedNexus db;
    std::unique_ptr<uitest::Answers> answers;
    std::unique_ptr<admin::TfrmPrefs_v2> window;
    QString corvaneIni, durnellIni;
    QList<int> setupPages;
};

} // namespace prefstest
