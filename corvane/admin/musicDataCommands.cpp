/*
 * Runs the music page's import, capitalize, empty and export commands. Each asks the user first
 * and changes nothing if refused, then works on page.table while showing progress. Import,
 * capitalize and empty share TnxMusicImportClass and mark the page busy; exports go through the
 * automation functions. Import and capitalize end in finish(), which saves the log. page.table
 * must be set for all of them, and page.ini for import and export, while the log, viewLog and
 * setBusy callbacks may be empty.
 */
#include "corvane/admin/musicDataCommands.h"

#include "common/database/dbTable.h"
#include "common/settings/pvIniFile.h"
#include "common/ui/progressForm.h"
#include "common/ui/waitCursor.h"
#include "corvane/admin/dxSelectMusicSystem.h"
#include "corvane/admin/nxMusicUtil.h"
#include "corvane/automation/musicExport.h"
#include "platform/dialogservice.h"

#include <QApplication>
#include <QFileInfo>

#include <memory>

namespace admin {

namespace {

// The settings section holding the last import type and the last folders.
const QString kMusicData = QStringLiteral("MusicData");

// The progress window of one command, fed by the import object.
struct ProgressWindow {
    // The callbacks keep a pointer to this object, and m outlives it in the commands below, so run
    // nothing that reports progress on m once the window is gone. processEvents lets the window
    // paint while the work holds the thread, but it can also deliver other events to the program.
    explicit ProgressWindow(const TMusicDataPage& page, TnxMusicImportClass& m) : form(page.owner) {
        m.Progress.start = [this](const QString& text, int maximum) {
            form.Start(text, maximum);
            form.show();
            QApplication::processEvents();
        };
        m.Progress.position = [this](int position) {
            form.SetPosition(position);
            QApplication::processEvents();
        };
    }
    ui::TProgressForm form;
};

// Turns the busy state off in the destructor, so it also ends when the work throws. It keeps a
// reference, so the page must outlive it.
struct Busy {
    explicit Busy(const TMusicDataPage& page) : page_(page) {
        if (page_.setBusy)
            page_.setBusy(true);
    }
    ~Busy() {
        if (page_.setBusy)
            page_.setBusy(false);
    }
    const TMusicDataPage& page_;
};

// Saves the import log and, with errors, offers it.
void finish(const TMusicDataPage& page, const TnxMusicImportClass& m, const QString& question) {
    // The log is saved even without errors; the question comes up only when ErrorCount is above
    // zero.
    const QString saved = m.pSaveImportLog(page.programFolder);
    if (m.ErrorCount > 0 &&
        platform::MessageDlg(question, platform::MsgDlgType::mtInformation, platform::mbYesNo) ==
            platform::mrYes &&
        page.viewLog && !saved.isEmpty())
        page.viewLog(saved);
}

// Falls back to the program folder until a folder has been stored under the key.
QString folderOr(const TMusicDataPage& page, const QString& key) {
    return page.ini->ReadString(kMusicData, key, page.programFolder);
}

void exportCommand(const TMusicDataPage& page, bool csv) {
    const QString key = csv ? QStringLiteral("LastCSVExportFolder") : QStringLiteral("LastGMDExportFolder");
    platform::FileRequest r;
    r.kind = platform::FileRequestKind::Save;
    r.filter = QStringLiteral(
        "Generic Music Data (*.GMD)|*.GMD|Comma-Separated Values (*.CSV)|*.CSV|All Files (*.*)|*.*");
    // The filter index counts from 1, so 2 picks the CSV entry and 1 the GMD entry.
    r.filterIndex = csv ? 2 : 1;
    r.defaultExtension = csv ? QStringLiteral("CSV") : QStringLiteral("GMD");
    r.folder = folderOr(page, key);
    r.owner = page.owner;
    if (!platform::dialogs().chooseFile(r) || r.fileName.isEmpty())
        return;
    // The folder is stored before the export runs, under a key of its own for each format, so it
    // is remembered whatever the export's outcome.
    page.ini->WriteString(kMusicData, key, QFileInfo(r.fileName).absolutePath());
    ui::TProgressForm form(page.owner);
    // These callbacks refer to locals of this function and are good only during the export call
    // below.
    const automation::TExportProgress progress{[&](const QString& text, int maximum) {
                                                   form.Start(text, maximum);
                                                   form.show();
                                               },
                                               [&](int position) { form.SetPosition(position); },
                                               [&] { form.hide(); }};
    const automation::TExportLog log = [&](const QString& line) {
        if (page.log)
            page.log(line, 0);
    };
    // The command decides the format, not the extension typed: a name ending in .GMD still gets
    // CSV content when csv is set.
    if (csv)
        automation::pExportToCSV_File(r.fileName, *page.table, false, progress, log);
    else
        automation::pExportMusicToTarn_File(r.fileName, *page.table, progress, log);
}

} // namespace

void pImportMusicData(const TMusicDataPage& page) {
    const int last = page.ini->ReadInteger(kMusicData, QStringLiteral("LastImpType"), -1);
    TfrmSelectMusicSystemCX select(last, page.owner);
    if (select.exec() != QDialog::Accepted)
        return;
    const int kind = select.selectedKind();
    // The kind has to be chosen first because it indexes the table that supplies the file filter.
    const QString fileName = platform::PromptForFileName(
        platform::FileRequestKind::Open, QString(), automation::MusicImportKinds()[std::size_t(kind)].Filter,
        QString(), folderOr(page, QStringLiteral("LastImpFolder")), QString(), false, page.owner);
    if (fileName.isEmpty())
        return;
    // Type and folder are stored only once a file is chosen, so cancelling either dialog keeps the
    // earlier settings.
    page.ini->WriteInteger(kMusicData, QStringLiteral("LastImpType"), kind);
    page.ini->WriteString(kMusicData, QStringLiteral("LastImpFolder"), QFileInfo(fileName).absolutePath());
    // m lives outside the block because finish() reads its errors and log. The block closes first,
    // so the progress window is gone and the page no longer busy when the question appears.
    TnxMusicImportClass m;
    {
        Busy busy(page);
        ProgressWindow progress(page, m);
        m.pImportMusic(fileName, kind, *page.table);
    }
    if (page.log)
        page.log(QStringLiteral("Music data imported from: ") + fileName + QLatin1Char('.'), 0);
    finish(page, m, QStringLiteral("Errors occurred during import.\r\nView details?"));
}

// Mode 0 asks about proper case and any other value about upper case; the mode is passed on
// unchanged.
void pCapitalizeMusicCommand(const TMusicDataPage& page, int mode) {
    if (platform::MessageDlg(mode == 0 ? QStringLiteral("Proper-case all song title and artist information?")
                                       : QStringLiteral("UPPERCASE all song title and artist information?"),
                             platform::MsgDlgType::mtConfirmation, platform::mbYesNo) != platform::mrYes)
        return;
    TnxMusicImportClass m;
    {
        Busy busy(page);
        ui::WaitCursor wait;
        ProgressWindow progress(page, m);
        m.pCapitalizeMusic(mode, *page.table);
    }
    finish(page, m, QStringLiteral("Errors occurred.\r\nView details?"));
}

void pEmptyMusicCommand(const TMusicDataPage& page) {
    // No and Cancel have the same effect: anything but Yes leaves the table alone.
    if (platform::MessageDlg(QStringLiteral("Are you sure you want to delete all music records?"),
                             platform::MsgDlgType::mtConfirmation,
                             platform::mbYesNoCancel) != platform::mrYes)
        return;
    TnxMusicImportClass m;
    bool ok = false;
    {
        Busy busy(page);
        ui::WaitCursor wait;
        ProgressWindow progress(page, m);
        ok = m.fEmptyMusicTable(*page.table, true);
    }
    // The outcome is judged by the returned flag alone; this command does not call finish(), so it
    // saves no import log here.
    if (!ok)
        platform::ShowInformation(QStringLiteral("Unable to empty the database."), page.owner);
}

void pExportMusicToTarnCommand(const TMusicDataPage& page) {
    exportCommand(page, false);
}
void pExportMusicToCSVCommand(const TMusicDataPage& page) {
    exportCommand(page, true);
}

} // namespace admin
