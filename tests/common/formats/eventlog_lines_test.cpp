// Bad input is reported in the program's event log, each line ending in the routine's name.
#include "common/eventlog/pvAppEventLog.h"
#include "common/formats/RiboLogList.h"
#include "common/formats/pvRiboGenLog.h"
#include "common/formats/pvRiboInventory.h"
#include "common/programFolder.h"

#include "logFixtures.h"

#include <QBuffer>
#include <QDir>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace formats;
using namespace fixtures;

TEST(FormatsEventLog, FailuresAreLoggedWithTheirRoutine) {
    testsupport::ProgramFolder home;
    eventlog::SetLogDetailLevel(0);
    eventlog::pStartAppEventLogDays(14);
    {
        RecordingDialogs dialogs;
        TpvRiboGenLog g;
        TRiboLogArray log;
        g.fLoadLog(home.path() + "/missing.log", log, 0);
        ASSERT_TRUE(writeFile(home.path() + "/odd.log", infoLine() + logLine('Q', "1000", "ODD LINE")));
        g.fLoadLog(home.path() + "/odd.log", log, 0);
        g.fSaveLog(home.path() + "/no/folder/x.log", log, false, false);

        TpvRiboInventory inv;
        TRiboInvArray carts;
        ASSERT_TRUE(writeFile(home.path() + "/RBINVZZ.DAT", QByteArray(54, 'x')));
        inv.fGetTarnInventory(carts, home.path() + "/RBINVZZ.DAT");

        QByteArray bytes("\0\0\0\0", 4);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        TRiboLogList list;
        QString error;
        LoadRiboLogFromStream(buffer, list, error);
    }
    eventlog::pStopAppEventLog();

    const QStringList files = QDir(home.path()).entryList({"*_Corvane_EventLog.Txt"}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    const QString text = QString::fromLatin1(readFile(home.path() + "/" + files[0]));
    const QStringList expected = {
        "[RiboGenLog] Unable to open the log " + home.path() +
            "/missing.log: No such file or directory [fLoadLogFile]",
        "[RiboGenLog] Skipped a line of unknown type in " + home.path() + "/odd.log: Line 2: \"Q1000ODD LINE",
        "[RiboGenLog] Unable to create the file: " + home.path() + "/no/folder/x.log.",
        "[RiboInv   ] The inventory " + home.path() +
            "/RBINVZZ.DAT holds no whole record. [fGetTarnInventory]",
        "[RiboLogLst] Error loading log data from stream. Record count 0 is below 1. [LoadRiboLogFromStream]",
    };
    for (const QString& e : expected)
        EXPECT_TRUE(text.contains(e)) << e.toStdString() << "\nin:\n" << text.toStdString();
    EXPECT_TRUE(text.contains("\" [fLoadLogFile]"));
    EXPECT_TRUE(text.contains("[fSaveLog]"));
}
