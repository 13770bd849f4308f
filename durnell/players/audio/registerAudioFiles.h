#pragma once
// The engine's start-up registration of the audio file readers: the wave reader (priority 10),
// the MPEG reader (3) and the CD audio reader (7), so that the registry asks MPEG, CD audio and
// wave in that order; and the check of the MPEG decoder library, whose failure is reported
// through the audio report handler. Call it once on the main thread; true when the MPEG decoder
// is usable.

namespace audio {

bool RegisterAudioFileReaders();

} // namespace audio
