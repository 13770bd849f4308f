// A splice stored by the real log splice thread, read back as the Log Data page reads its two
// fields and shown in the comparison window.

#include "corvane/admin/compare/CodeEditor.h"
#include "corvane/admin/compare/pvTextCompare.h"

#include "common/database/dbSchema.h"
#include "common/eventlog/pvLogThread.h"
#include "common/ui/uiTestApp.h"
#include "corvane/admin/adminTestDialogs.h"
#include "corvane/automation/cvLogSpliceThread.h"
#include "platform/clock.h"
#include "tests/common/database/dbTestSupport.h"
#include "tests/common/formats/logFixtures.h"
#include "tests/common/formats/uclFixtures.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using compare::TCodeEdit;
using compare::TfrmTextCompare;

namespace {

using fixtures::directive;

// The log on air has eight lines: the info line, three directives and four carts. The new file
// below differs from it inside the 1400 block alone, so whatever the window marks as changed has
// to lie there.
const QList<QByteArray> kPlaying = {
    fixtures::infoLine(),
    directive("1300", "Top of 13"),
    fixtures::cart("1300", "01", "1001", "OLD ONE"),
    directive("1400", "Top of 14"),
    fixtures::cart("1400", "01", "1003", "OLD THREE"),
    fixtures::cart("1400", "02", "1004", "OLD FOUR"),
    directive("1500", "Top of 15"),
    fixtures::cart("1500", "01", "1005", "OLD FIVE"),
};

// Nine lines, of which two have no equal in the playing log: index 4, where cart 2003 takes the
// place of 1003, and index 6, the added cart 2009. The assertions at the end of the test use these
// positions as row indexes.
const QList<QByteArray> kNewFile = {
    fixtures::infoLine(),
    directive("1300", "Top of 13"),
    fixtures::cart("1300", "01", "1001", "OLD ONE"),
    directive("1400", "Top of 14"),
    fixtures::cart("1400", "01", "2003", "NEW THREE"),
    fixtures::cart("1400", "02", "1004", "OLD FOUR"),
    fixtures::cart("1400", "03", "2009", "NEW EXTRA"),
    directive("1500", "Top of 15"),
    fixtures::cart("1500", "01", "1005", "OLD FIVE"),
};

// The text of a stored field as the list of its lines.
QStringList linesOf(const QByteArray& blob) {
    // Latin-1 maps each byte to one character, so no byte of a record is lost or merged before the
    // text is split.
    QStringList lines = QString::fromLatin1(fixtures::uclDecompressed(blob)).split(QStringLiteral("\r\n"));
    // Text ending in a line break splits into one empty piece too many; without this the line
    // counts would come out one higher than the record counts.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// A view's lines that are not fillers, in order.
QStringList textLines(const TCodeEdit* view) {
    QStringList out;
    // A filler carries the number 0, while real lines count from 1, so the number tells the two
    // apart even where a real line is blank.
    for (int i = 0; i < view->Lines().Count(); ++i)
        if (view->Lines().GetLineObj(i).number != 0)
            out << view->Lines().Strings(i);
    return out;
}

} // namespace

TEST(SpliceComparison, ShowsAStoredSpliceLineAgainstLine) {
    uitest::app();
    admintest::Dialogs dialogs;
    database::test::DialectEnv env(database::TDbDialect::SQLite);
    ASSERT_FALSE(env.skip()) << env.skipReason().toStdString();
    auto session = env.openSession();
    database::TDbError e;
    ASSERT_TRUE(database::CreateTableFromSchema(*session, QStringLiteral("LogData"), true, &e))
        << e.text.toStdString();

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("120524WXYZ.LOG"));
    ASSERT_TRUE(fixtures::writeFile(file, fixtures::fileOf(kNewFile)));
    const formats::TRiboLogArray playing = fixtures::arrayOf(kPlaying, 4123450);

    eventlog::TpvLogThread writer;
    // The writer and the splice thread both run on the test's own thread here: the single Pass()
    // does the work in place, and the writer is ended before the table is queried, so no waiting
    // is needed.
    writer.BeginWithoutThread();
    QObject window;
    automation::TcvLogSpliceThread thread;
    thread.NotifyWindow = &window;
    thread.LogThread = &writer;
    thread.ServerEngine = env.engine;
    thread.AliasName = QStringLiteral("Corvane");
    thread.AliasPath = env.aliasPath();
    ASSERT_TRUE(thread.Open());
    ASSERT_TRUE(thread.RequestSplice(playing, file, 2, platform::Date() + 0.25));
    thread.Pass();
    thread.Close();
    writer.EndWithoutThread();

    QByteArray data01, data02;
    ASSERT_TRUE(session->exec(
        QStringLiteral("SELECT \"Data01\", \"Data02\" FROM \"LogData\" WHERE \"DataType\" = 0"), {}, &e,
        [&](const QSqlQuery& q) {
            data01 = q.value(0).toByteArray();
            data02 = q.value(1).toByteArray();
        }))
        << e.text.toStdString();
    const QStringList original = linesOf(data01), changed = linesOf(data02);
    ASSERT_EQ(original.size(), kPlaying.size());
    ASSERT_EQ(changed.size(), kNewFile.size());

    TfrmTextCompare w;
    w.OriginalLines = original;
    w.NewLines = changed;
    w.show();
    // The comparison need not be finished when show() returns, so the event loop is run until the
    // window reports it done, for at most five seconds.
    QTRY_VERIFY_WITH_TIMEOUT(w.compared(), 5000);
    // The 1003 cart replaced by 2003 counts as one modified line, not as one deleted and one
    // added; cart 2009 is the one added.
    EXPECT_EQ(w.summary(), QStringLiteral("  1 lines added, 1 lines modified, 0 lines deleted.  "));
    // With the fillers taken out, each side must give back exactly the lines it was handed.
    EXPECT_EQ(textLines(w.LeftView), original);
    EXPECT_EQ(textLines(w.RightView), changed);
    // The changed cart stands opposite its replacement, the new one opposite a filler.
    const auto& left = w.LeftView->Lines();
    const auto& right = w.RightView->Lines();
    // Eight original lines and one filler opposite the added cart make nine rows, the same as on
    // the right, which keeps the two views level.
    ASSERT_EQ(left.Count(), 9);
    EXPECT_EQ(left.GetLineObj(4).colour, TfrmTextCompare::ModifiedColour);
    EXPECT_TRUE(right.Strings(4).contains(QStringLiteral("NEW THREE")));
    EXPECT_EQ(left.GetLineObj(6).colour, TfrmTextCompare::AddedColour);
    EXPECT_EQ(left.GetLineObj(6).number, 0);
    EXPECT_TRUE(right.Strings(6).contains(QStringLiteral("NEW EXTRA")));
    EXPECT_EQ(left.GetLineObj(8).number, 8);
    EXPECT_EQ(right.GetLineObj(8).number, 9);
}
