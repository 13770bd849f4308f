// Runs the audit thread in the folder given, queues three records, waits until one is written and
// the other two are in the pending file, says "READY" and waits to be killed.

#include "auditTestRecords.h"
#include "common/formats/pvRibo_AdtRpt_Thread.h"

#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

int main(int argc, char** argv) {
    if (argc < 2)
        return 2;
    setenv("CORVANE_HOME", argv[1], 1);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    platform::SyncEvent ready;
    formats::TpvAuditRptThread audit;
    audit.SetAuditFolder(folder);
    audit.SetAuditFileName(QStringLiteral("child.adt"));
    audit.ReadyEvent = &ready;
    audit.Resume();
    if (!ready.wait(10000))
        return 3;
    audit.AddPendingRecord(audittest::play(QStringLiteral("1001"), '0', 3000, 11));
    audit.AddPendingRecord(
        audittest::switcherEvent(formats::asTxnStarted, QStringLiteral("A7"), QStringLiteral("Top")));
    audit.AddPendingRecord(audittest::play(QStringLiteral("1002"), '1', 0, 12));
    audit.UpdatePlayLength(QStringLiteral("1002"), QLatin1Char('1'), 7, 0, 45000);
    const QString pending = formats::TpvAuditRptThread::PendingFileName();
    const QString adt = folder + QStringLiteral("/child.adt");
    for (int i = 0; i < 1000; ++i) {
        QFile f(pending);
        if (QFileInfo(adt).exists() && f.open(QIODevice::ReadOnly) && f.size() == 1024 + 2 * 138) {
            const QByteArray b = f.readAll();
            // The length update is in the file too.
            if (b.size() == 1024 + 2 * 138 && quint8(b[1024 + 138 + 10]) == 0x94 &&
                quint8(b[1024 + 138 + 11]) == 0x11) {
                std::printf("READY\n");
                std::fflush(stdout);
                for (;;)
                    std::this_thread::sleep_for(std::chrono::seconds(1));
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 4;
}
