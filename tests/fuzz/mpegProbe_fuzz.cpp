// Fuzz target: the MPEG probe and decoder on memory images (Kub headers included), and the
// ID3 version 1 tag.
#include "durnell/players/audio/kubAudio.h"
#include "durnell/players/audio/mpegDecoder.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace audio;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The return value is ignored; the call is here only to run the header check on the same
    // bytes.
    kubAudioDataOffset(data, size);
    int status = 0;
    auto d = TMpegDecoder::Create(status);
    if (!d)
        return 0;
    // The order matters: OpenFile runs only once SetMemory has accepted the image and GetEmpty is
    // false.
    if (d->SetMemory(data, size) == MPEGERR_NOERROR && !d->GetEmpty() && d->OpenFile() == MPEGERR_NOERROR) {
        std::vector<std::uint8_t> buf(4608);
        std::int64_t total = 0;
        // At most 16 reads of 4608 bytes, 73,728 in all, so a long input cannot make one run slow.
        for (int i = 0; i < 16; ++i) {
            const std::int32_t n = d->ReadDataBytes(buf.data(), static_cast<std::int32_t>(buf.size()));
            if (n <= 0)
                break;
            total += n;
        }
        d->SetPosition(1);
        d->ReadDataBytes(buf.data(), static_cast<std::int32_t>(buf.size()));
        d->FindExactFrame(d->Info().Frames - 1, fmFrame);
        d->CloseFile();
    }
    TTAGInfo tag;
    d->ReadID3Tag(tag);
    // An ID3v1 tag is the last 128 bytes, so with a shorter input data + size - 128 would point
    // before the buffer.
    if (size >= 128)
        parseID3v1(data + size - 128, tag);
    return 0;
}
