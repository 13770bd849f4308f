#pragma once
// TpvFileCopyThread: copies one file in the background and posts WM_FCTHREADMSG with the result
// to its target window. Through a temporary file, the copy is complete and on the disk before it
// replaces the target in one rename, so a reader of the target sees the old file or the new one,
// never a part and never none.

#include "common/scan/scanThread.h"

#include <QObject>
#include <QString>

namespace eventlog {
class TpvLogThread;
}

namespace scan {

class TpvFileCopyBaseThread : public TScanThread {};

class TpvFileCopyThread : public TpvFileCopyBaseThread {
public:
    TpvFileCopyThread(const QString& sourceFile, bool useTempFile, const QString& targetFile);
    ~TpvFileCopyThread() override;

    // Set before Resume(). Without a writer the thread writes no lines.
    eventlog::TpvLogThread* LogThread = nullptr;
    QObject* TargetWindow = nullptr;
    bool UseTempFile;
    // The last line; read after the thread has finished.
    QString MessageText;
    QString LinePrefix;
    QString SourceFile;
    QString TargetFile;

protected:
    void Execute() override;

private:
    void line(const QString& text);
    void result(std::uint8_t kind, const QString& text);
    void clearReadOnly(const QString& file);
};

} // namespace scan
