#pragma once
// The main database module on a fresh embedded database in a program folder of its own, for the
// tests of the units that work over it.

#include "common/database/DMNexus.h"
#include "common/eventlog/pvLogThread.h"
#include "common/programFolder.h"
#include "platform/dialogservice.h"

#include <QCoreApplication>

#include <memory>

namespace testsupport {

class EmbeddedNexus {
public:
    // Makes the application object the Qt SQL drivers need when there is none.
    EmbeddedNexus() {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "embedded_nexus_tests";
            static char* argv[] = {name, nullptr};
            static QCoreApplication app(argc, argv);
        }
        writer.BeginWithoutThread();
        platform::setDialogService(&dialogs);
        nexus = std::make_unique<database::TDMNexus>();
        nexus->LogThread = &writer;
        nexus->DBIniFileName = home.filePath("Corvane.ini");
    }
    ~EmbeddedNexus() {
        nexus.reset();
        platform::setDialogService(nullptr);
    }
    // Starts the embedded engine; false with the reason.
    bool activate(QString& message) {
        return nexus->fActivateDatabase(QString(), true, QString(), false, message);
    }

    ProgramFolder home;
    eventlog::TpvLogThread writer;
    platform::HeadlessDialogService dialogs;
    std::unique_ptr<database::TDMNexus> nexus;
};

} // namespace testsupport
