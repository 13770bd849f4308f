// Fuzz target: the RIFF/WAVE probe and reader on memory images, and the INFO list parser.
#include "durnell/players/audio/riffChunks.h"
#include "durnell/players/audio/waveIO.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace audio;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    PWAVEIOCB p;
    // The second call needs the object the first one fills in, so it is made only after the first
    // succeeds.
    if (wioBuildFileInfoFromMem(p, data, size) == WIOERR_NOERROR && wioWaveOpen(p.get()) == WIOERR_NOERROR) {
        std::vector<std::uint8_t> buf(4096);
        while (wioWaveReadData(p.get(), buf.data(), static_cast<std::int32_t>(buf.size())) > 0) {
        }
        // The loop has read to the end, so this seek goes backwards before the direct read.
        wioWaveSetPosition(p.get(), p->dwDataSamples / 2);
        wioWaveReadDataDirect(p.get(), buf.data(), static_cast<std::int32_t>(buf.size()));
        // The last sample is set before the first, and the seek to 0 then runs with both limits in
        // place.
        wioWaveSetLastSample(p.get(), p->dwDataSamples);
        wioWaveSetFirstSample(p.get(), p->dwDataSamples / 3);
        wioWaveSetPosition(p.get(), 0);
        wioWaveReadSamples(p.get(), buf.data(), 100);
        PWAVEIOCB copy;
        if (wioCreateFileInfo(copy, p->wfx()) == WIOERR_NOERROR)
            wioCopyFileInfo(copy.get(), p.get());
        std::string text;
        wioGetFormat(p->wfx(), text);
        wioGetFormatName(p->wfx(), text);
        wioWaveClose(p.get());
    }
    PInfoChunk info;
    RiffInitINFO(info);
    // The whole input serves as the body of the list, with no RIFF header before it, so the parser
    // is reached even when the wave probe rejects the input.
    info->lpChunk.assign(data, data + size);
    info->dwSize = static_cast<std::uint32_t>(size);
    RiffParseINFO(info.get());
    for (const TInfoData& d : info->nodes)
        RiffInfoText(info.get(), d);
    return 0;
}
