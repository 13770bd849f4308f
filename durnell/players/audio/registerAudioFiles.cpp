/*
 * Hands the three reader classes to the registry and then returns the MPEG library check, whose
 * result has no effect on the registrations.
 */
#include "durnell/players/audio/registerAudioFiles.h"

#include "durnell/players/audio/MMCDAFile.h"
#include "durnell/players/audio/MMMpeg.h"
#include "durnell/players/audio/MMWaveFile.h"

namespace audio {

bool RegisterAudioFileReaders() {
    DoRegisterCustomAudioFile(TMMWaveFile::Class(), 10);
    DoRegisterCustomAudioFile(TMMMPEGFile::Class(), 3);
    DoRegisterCustomAudioFile(TMMCDAFile::Class(), 7);
    return MpegLibraryAvailable();
}

} // namespace audio
