// pImportMusic of a music data file into an empty Music table of the embedded database, against
// the bare work it is made of: the same rows written by one prepared INSERT with bound values in
// one transaction. Prints both times and their ratio.
//
//     music_import_bench [songs] [runs]     (100000 3)

#include "common/database/DMNexus.h"
#include "common/database/dbSession.h"
#include "common/eventlog/pvLogThread.h"
#include "common/formats/musicDataFile.h"
#include "corvane/admin/nxMusicUtil.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// Takes the times by value, so sorting leaves the caller's list in run order. With an even count
// the upper of the two middle values is returned: 1, 2, 3, 4 gives v[2], which is 3.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Text that is not a number becomes 0 in atoi and is raised to 1, so both loops below run at
    // least once.
    const int songs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    QTemporaryDir home;
    // Set before the nexus is created, so the database is started with its home in the temporary
    // directory. That directory is declared before the nexus and therefore removed after it is
    // gone.
    qputenv("CORVANE_HOME", QFile::encodeName(home.path()));
    eventlog::TpvLogThread writer;
    writer.BeginWithoutThread();
    database::TDMNexus nexus;
    nexus.LogThread = &writer;
    nexus.DBIniFileName = home.filePath("Corvane.ini");
    QString message;
    if (!nexus.fActivateDatabase(QString(), true, QString(), false, message)) {
        std::fprintf(stderr, "The embedded database did not start: %s\n", qPrintable(message));
        return 1;
    }
    std::vector<formats::TMusicSong> list;
    QByteArray bytes = formats::musicDataFileHeader();
    // Song 42 becomes C000042, so cart numbers stay distinct. Artists repeat after 997 songs:
    // songs 0 and 997 share Artist 0.
    for (int i = 0; i < songs; ++i) {
        list.push_back({QStringLiteral("C%1").arg(i, 6, 10, QChar('0')),
                        QStringLiteral("Title of song %1").arg(i), QStringLiteral("Artist %1").arg(i % 997)});
        bytes += formats::musicDataRecord(list.back());
    }
    const QString file = home.filePath("songs.GMD");
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        return 1;
    // Closing writes out what QFile still buffers; the import opens the file by name and would
    // otherwise miss its tail.
    out.close();

    database::TDbTable& music = nexus.nxTblMusicData;
    database::TDbSession& session = nexus.nxSessionMain;
    std::vector<double> imports, plain;
    for (int run = 0; run < runs; ++run) {
        admin::TnxMusicImportClass empty;
        // Emptied before the clock starts, so each measurement begins with no rows and the
        // deletion is not counted.
        empty.fEmptyMusicTable(music, true);
        admin::TnxMusicImportClass m;
        const auto t0 = Clock::now();
        m.pImportMusic(file, admin::mikTarnGeneric, music);
        imports.push_back(seconds(Clock::now() - t0));
        // The row count is checked as well as the errors, so that an import that dropped songs
        // cannot pass as a fast one.
        if (m.ErrorCount != 0 || music.RecordCount() != songs) {
            std::fprintf(stderr, "The import went wrong: %d errors, %d rows\n", m.ErrorCount,
                         music.RecordCount());
            return 1;
        }

        empty.fEmptyMusicTable(music, true);
        database::TDbError e;
        const auto t1 = Clock::now();
        // The first failure clears ok, which stops the inserts and skips the commit; e then holds
        // the text printed below.
        bool ok = session.beginTransaction(&e);
        for (int i = 0; ok && i < songs; ++i)
            ok = session.exec(
                QStringLiteral("INSERT INTO \"Music\" (\"CartNo\", \"Title\", \"Artist\") VALUES (?, ?, ?)"),
                {list[std::size_t(i)].CartNo, list[std::size_t(i)].Title, list[std::size_t(i)].Artist}, &e);
        // The commit belongs to the measured time, because that is where the transaction's work is
        // made durable.
        ok = ok && session.commit(&e);
        plain.push_back(seconds(Clock::now() - t1));
        if (!ok) {
            std::fprintf(stderr, "The plain inserts failed: %s\n", qPrintable(e.text));
            return 1;
        }
    }
    const double a = median(imports), b = median(plain);
    std::printf("songs %d, runs %d (medians)\n", songs, runs);
    std::printf("pImportMusic                      %8.3f s\n", a);
    std::printf("plain bound inserts, one txn      %8.3f s\n", b);
    std::printf("ratio import / plain              %8.2f\n", b > 0 ? a / b : 0.0);
    return 0;
}
