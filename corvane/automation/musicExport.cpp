/*
 * Writes the songs of a data set to a file in one of two formats and lists the kinds of music
 * import. Each public export fills an ExportForm with its header, row function and messages, and
 * runExport() does the shared work: checks, progress, the row loop, the write and the final
 * message. The whole file is built in memory and written in one call, so nothing touches the
 * target until the last row has been read. The data set's cursor moves during the loop and is put
 * back by ID afterwards.
 */
#include "corvane/automation/musicExport.h"

#include "common/database/dbTable.h"
#include "platform/dialogservice.h"
#include "platform/files.h"

#include <QFileInfo>

namespace automation {

const std::vector<TMusicImportKind>& MusicImportKinds() {
    static const std::vector<TMusicImportKind> kinds{
        {"Selector (Ribo Export)", "Selector (tm) music database exported in original Ribo format.",
         "Selector Export (*.DAT)|*.DAT|All Files (*.*)|*.*"},
        {"MusicMaster (Ribo Export)", "MusicMaster music database exported in original Ribo format.",
         "Music Master (*.ASC)|*.ASC|All Files (*.*)|*.*"},
        {"POWERGOLD", "POWERGOLD music database (SONG.DAT file).",
         "POWERGOLD Export (*.DAT)|*.DAT|All Files (*.*)|*.*"},
        {"tarnTools Generic", "A music data file created by a tarnTools utility.",
         "tarnTools Generic (*.GMD)|*.GMD|All Files (*.*)|*.*"},
    };
    return kinds;
}

int MusicExportProgressStep(int count) {
    if (count <= 500)
        return 10;
    if (count <= 1000)
        return 50;
    return 100;
}

namespace {

// What differs between the two exports.
struct ExportForm {
    QByteArray header;
    std::function<QByteArray(const formats::TMusicSong&)> row;
    QString openFailure, label, startLine, failureLine;
    std::function<QString(int written)> endLine;
};

// Returns true only when the file was written. An empty data set or a target that fails the checks
// ends the export before progress.begin, so the caller's progress window is not opened for them.
bool runExport(const QString& fileName, database::TDbTable& dataSet, const ExportForm& form,
               const TExportProgress& progress, const TExportLog& log) {
    auto say = [&](const QString& line) {
        if (log)
            log(line);
    };
    const int count = dataSet.RecordCount();
    if (count == 0) {
        platform::MessageDlg(QStringLiteral("There are no records to export."),
                             platform::MsgDlgType::mtInformation, platform::mbOKOnly);
        return false;
    }
    const QFileInfo target(fileName);
    const bool exists = target.exists();
    const QFileInfo folder(target.absolutePath());
    // The folder must be writable even when the file exists, because the write goes through a
    // temporary file that is renamed into place. A directory with the target's name is refused as
    // well.
    if ((exists && (!target.isFile() || !target.isWritable())) || !folder.isDir() || !folder.isWritable()) {
        const QString text =
            exists ? form.openFailure : QStringLiteral("Unable to create the file: %1.").arg(fileName);
        say(text);
        platform::MessageDlg(text, platform::MsgDlgType::mtWarning, platform::mbOKOnly);
        return false;
    }

    const int step = MusicExportProgressStep(count);
    if (progress.begin)
        progress.begin(form.label, count);
    say(form.startLine);
    // The row is remembered by its ID, since the loop leaves the cursor behind the last row.
    const QVariant current = dataSet.IsEmpty() ? QVariant() : dataSet.FieldValue("ID");
    QByteArray bytes = form.header;
    int written = 0;
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
        const formats::TMusicSong song{dataSet.AsString("CartNo"), dataSet.AsString("Title"),
                                       dataSet.AsString("Artist")};
        bytes += form.row(song);
        ++written;
        // Only multiples of the step are reported: 1234 records have a step of 100, so the last
        // call gives 1200 and not the maximum.
        if (written % step == 0 && progress.position)
            progress.position(written);
    }
    QString error;
    const bool ok = platform::writeFileAtomically(fileName, bytes, &error);
    if (ok) {
        say(form.endLine(written));
    } else {
        const QString line = form.failureLine + error;
        say(line);
        platform::MessageDlg(line, platform::MsgDlgType::mtWarning, platform::mbOKOnly);
    }
    // This also runs after a failed write, so that each begin is matched by an end.
    if (progress.end)
        progress.end();
    // An invalid value means there was no row to return to.
    if (current.isValid())
        dataSet.Locate("ID", current);
    return ok;
}

} // namespace

bool pExportMusicToTarn_File(const QString& fileName, database::TDbTable& dataSet,
                             const TExportProgress& progress, const TExportLog& log) {
    const int count = dataSet.RecordCount();
    ExportForm f;
    f.header = formats::musicDataFileHeader();
    f.row = formats::musicDataRecord;
    f.openFailure = "Unable to open " + fileName + "." + " Access to the file was denied.";
    f.label = QStringLiteral("Exporting %1 records.").arg(count);
    f.startLine =
        QStringLiteral("pExportMusicToTarn_File: Start exporting %1 records to %2.").arg(count).arg(fileName);
    f.failureLine = QStringLiteral("pExportMusicToTarn_File: Unable to write music record. Error: ");
    // Capturing by reference works because runExport() calls endLine before it returns, while
    // fileName and dataSet still exist.
    f.endLine = [&](int written) {
        return QStringLiteral("pExportMusicToTarn_File: Exported %1 music records from ").arg(written) +
               dataSet.Name() + " to " + fileName + ".";
    };
    return runExport(fileName, dataSet, f, progress, log);
}

bool pExportToCSV_File(const QString& fileName, database::TDbTable& dataSet, bool withHeader,
                       const TExportProgress& progress, const TExportLog& log) {
    const int count = dataSet.RecordCount();
    ExportForm f;
    // Without this the header stays empty and the file starts with the first song.
    if (withHeader)
        f.header = formats::musicCsvHeader();
    f.row = formats::musicCsvLine;
    f.openFailure = "Unable to open " + fileName + "." + "Access to the file was denied.";
    f.label = QStringLiteral("Saving %1 records.").arg(count);
    f.startLine =
        QStringLiteral("Start export: %1 records to %2. [pExportToCSV_File]").arg(count).arg(fileName);
    f.failureLine = QStringLiteral("Unable to write music record. Error: ");
    f.endLine = [&](int written) {
        return QStringLiteral("Exported %1 music records from ").arg(written) + dataSet.Name() + " to " +
               fileName + ". [pExportToCSV_File]";
    };
    return runExport(fileName, dataSet, f, progress, log);
}

} // namespace automation
