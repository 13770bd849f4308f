#pragma once
// The frame of the log-view tests: the offscreen application, a station folder with its settings
// file, a clock on 5 March 2024 at 10:00, recorded dialogs, and the host window.

#include "common/formats/logFixtures.h"
#include "common/settings/cartCategories.h"
#include "common/settings/settingsFiles.h"
#include "common/settings/stations.h"
#include "common/ui/uiTestApp.h"
#include "logEditFixtures.h"
#include "logHostWindow.h"
#include "platform/clock.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <memory>

namespace logfix {

class LogViewTest : public ::testing::Test {
protected:
    static constexpr double kDay = 45356; // 5 March 2024

    void SetUp() override {
        uitest::app();
        clock_.set(kDay + 10.0 / 24);
        writeSettings("");
    }
    void TearDown() override {
        host.reset();
        settings::freeCategoriesDataSet();
        settings::freeStationsDataSet();
    }

    // The settings file; the colours and categories are read from it, then the window is made.
    void writeSettings(const QByteArray& ini) {
        host.reset();
        home.writeIni(ini);
        settings::SetLogColors();
        settings::createCategoriesDataSet();
        settings::pLoadCategoryInfo();
        host = std::make_unique<TLogHostWindow>();
    }
    // Writes the fixture log as the station's log of 5 March 2024 and loads it as that day's log.
    QString loadFixture(logedit::TLogDay day = logedit::TLogDay::Today, const QByteArray& bytes = dayLog(),
                        const QString& name = QStringLiteral("030524S1.LOG")) {
        const QString file = home.logFile(name);
        EXPECT_TRUE(writeFile(file, bytes));
        host->session.track(day).logDate = kDay;
        EXPECT_TRUE(host->logs.fLoadLog(day, file));
        return file;
    }
    logedit::TLogGridModel& grid(logedit::TLogDay day = logedit::TLogDay::Today) {
        return host->logs.gridModel(day);
    }
    QString cell(int record, int column, logedit::TLogDay day = logedit::TLogDay::Today) {
        grid(day).invalidateRowCache();
        return grid(day).cellText(record, column);
    }
    logedit::TCellAttributes colours(int record, int column, logedit::TLogDay day = logedit::TLogDay::Today) {
        grid(day).invalidateRowCache();
        return grid(day).cellAttributes(record, column);
    }

    platform::ManualClock clock_;
    platform::ScopedClock scopedClock_{clock_};
    StationHome home;
    fixtures::RecordingDialogs dialogs;
    std::unique_ptr<TLogHostWindow> host;
};

inline QColor named(const char* name) {
    QColor c;
    settings::colorFromText(QLatin1String(name), c);
    return c;
}

} // namespace logfix
