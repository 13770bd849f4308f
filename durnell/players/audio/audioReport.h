#pragma once
// Where the audio library reports what the engine should log. The library has no event log of
// its own: the engine window connects a handler as soon as its event log runs (TY2's FormCreate,
// which then registers the readers and so reports their decoder check) and takes it away before
// the log ends; without one the reports are dropped.
//
// Reports are made on the thread that runs the failing operation outside the output path
// (start-up checks, loading, probing). Nothing on a buffer pull reports here; errors while a
// buffer is filled go to the reader's OnError.

#include <functional>
#include <string>

namespace audio {

using TAudioReportHandler = std::function<void(const std::string& line)>;

void SetAudioReportHandler(TAudioReportHandler handler);
// Sends "text [routine]" to the handler.
void AudioReport(const std::string& text, const char* routine);

} // namespace audio
