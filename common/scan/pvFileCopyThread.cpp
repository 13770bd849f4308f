/*
 * Copies one file on its own thread, either straight onto the target or through a temporary file
 * renamed into place. Execute checks names, source and target folder first, so those failures
 * leave the target untouched. Progress goes through line to the log writer and MessageText; the
 * outcome goes through result, which also posts it to the target window.
 */
#include "common/scan/pvFileCopyThread.h"

#include "common/eventlog/pvLogThread.h"
#include "common/formats/fileCopy.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace scan {

TpvFileCopyThread::TpvFileCopyThread(const QString& sourceFile, bool useTempFile, const QString& targetFile)
    : UseTempFile(useTempFile), SourceFile(sourceFile), TargetFile(targetFile) {}

TpvFileCopyThread::~TpvFileCopyThread() {
    // Stops the thread while the members Execute uses still exist; a base class destructor would
    // run after they are gone.
    StopAndWait();
}

void TpvFileCopyThread::line(const QString& text) {
    MessageText = text;
    if (LogThread)
        LogThread->PushLine(LinePrefix + text);
}

void TpvFileCopyThread::result(std::uint8_t kind, const QString& text) {
    // Each path of Execute ends in one call here, so a run posts one message, kind 0 for success
    // and 1 for failure.
    line(text);
    platform::postMessage(TargetWindow, platform::msg::WM_FCTHREADMSG,
                          std::make_unique<TWM_fcThreadMsg>(kind, text));
}

// Failure here is only logged; the copy or rename that follows decides the outcome.
void TpvFileCopyThread::clearReadOnly(const QString& file) {
    const QByteArray native = QFile::encodeName(file);
    struct stat st;
    if (::stat(native.constData(), &st) != 0) {
        line("Unable to retrieve file attributes for " + file);
        return;
    }
    if (st.st_mode & S_IWUSR)
        return;
    // st_mode also carries the file type, which the 07777 mask strips: 0100444 becomes 0644.
    if (::chmod(native.constData(), (st.st_mode | S_IWUSR) & 07777) == 0)
        line("Read-only attribute removed from " + file + ".");
    else
        line("Unable to remove read-only attribute from file " + file + ".");
}

void TpvFileCopyThread::Execute() {
    LinePrefix = "[TpvFileCopyThread: " + currentThreadIdText() + "] ";
    line("Thread started. Source File: " + SourceFile + " Target File: " + TargetFile + ".");
    if (SourceFile.isEmpty())
        return result(1, "Error: No source file name.");
    if (TargetFile.isEmpty())
        return result(1, "Error: No target file name.");
    if (!QFileInfo::exists(SourceFile))
        return result(1, "Error: Source file " + SourceFile + " does not exist. File copy failed.");
    const QFileInfo target(TargetFile);
    const QString targetFolder = target.path() + "/";
    if (!QFileInfo(target.path()).isDir())
        return result(1, "Error: Target folder " + targetFolder + " does not exist. File copy failed.");

    int err = 0;
    if (!UseTempFile) {
        if (QFileInfo::exists(TargetFile))
            clearReadOnly(TargetFile);
        if (formats::copyFileWithStamp(SourceFile, TargetFile, &err) != formats::CopyResult::Ok)
            return result(1, "Error: File copy failed with error code " + QString::number(err) + " : " +
                                 QString::fromLocal8Bit(std::strerror(err)) + ".");
        return result(0, SourceFile + " to " + TargetFile + " copy successful.");
    }

    const QString name = target.fileName();
    const int dot = name.lastIndexOf('.');
    // The temporary file sits in the target folder because rename cannot cross file systems.
    // "song.wav" gives "song.^^^"; a name with no dot, or only a leading one such as ".cfg", is
    // kept whole: ".cfg.^^^".
    const QString temp = targetFolder + (dot > 0 ? name.left(dot) : name) + ".^^^";
    // Up to and including this copy the target is left alone, so a failure costs nothing of the
    // old file.
    if (formats::copyFileToTemporary(SourceFile, temp, &err) != formats::CopyResult::Ok)
        return result(1, "Error: File copy to temporary file failed with error code " + QString::number(err) +
                             ".");
    line("Copy " + SourceFile + " to temporary file " + temp + " successful.");
    if (QFileInfo::exists(TargetFile)) {
        line("Target file " + TargetFile + " already exists.");
        clearReadOnly(TargetFile);
    }
    // One rename replaces the target: there is no moment without a target file.
    if (::rename(QFile::encodeName(temp).constData(), QFile::encodeName(TargetFile).constData()) != 0)
        return result(1, "Rename of " + temp + " to " + name + " failed. File copy " + SourceFile + " to " +
                             TargetFile + " failed.");
    line("Rename of " + temp + " to " + name + " successful.");
    result(0, SourceFile + " to " + TargetFile + " copy successful.");
}

} // namespace scan
