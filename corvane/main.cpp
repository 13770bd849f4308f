// Corvane, the studio's main program.

#include "corvane/onair/ProgramEntry.h"
#include "platform/files.h"

int main(int argc, char** argv) {
    platform::setProgramHomeVariable("CORVANE_HOME");
    return onair::ProgramEntry(argc, argv);
}
