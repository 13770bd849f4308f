/*
 * Converts PCM between a reader and the stage that pulls from it. The input format and the wanted
 * layout are kept as byte copies, and a change of either goes through update(), which decides
 * whether to convert and which format to publish. Opened sizes the input buffer from that
 * decision. Each BufferLoad then pulls a matching amount of input into it and converts into the
 * caller's buffer, or hands the call straight on when there is nothing to convert.
 */
#include "durnell/players/audio/MMPCMConverter.h"

#include "durnell/players/audio/pcmConvert.h"

#include <algorithm>

namespace audio {

namespace {

std::vector<std::uint8_t> copyOf(const WAVEFORMATEX* f) {
    if (!f)
        return {};
    const auto* p = reinterpret_cast<const std::uint8_t*>(f);
    return std::vector<std::uint8_t>(p, p + waveFormatSize(f));
}

// The result points into the vector, so it is valid only until that vector is next assigned.
const WAVEFORMATEX* asFormat(const std::vector<std::uint8_t>& v) {
    return v.empty() ? nullptr : reinterpret_cast<const WAVEFORMATEX*>(v.data());
}

} // namespace

// Unlinks here, while the members and overrides of this class still exist.
TMMPCMConverter::~TMMPCMConverter() {
    Unlink();
}

// Asks for the output size of zero input bytes; a negative answer means the pair is refused.
bool TMMPCMConverter::CanConvert(const WAVEFORMATEX* input, const WAVEFORMATEX* output) {
    return PCMCONVERTSIZEOUTPUTDATA(output, input, 0) >= 0;
}

const WAVEFORMATEX* TMMPCMConverter::GetOutputFormat() const {
    return asFormat(target_);
}

const WAVEFORMATEX* TMMPCMConverter::GetInputFormat() const {
    return asFormat(input_);
}

void TMMPCMConverter::SetOutputFormat(const WAVEFORMATEX* format) {
    target_ = copyOf(format);
    update();
}

void TMMPCMConverter::ChangePWaveFormat(const WAVEFORMATEX* format) {
    input_ = copyOf(format);
    update();
}

// Equal formats count as nothing to convert. Without an input format none is published, even when
// a target is set.
void TMMPCMConverter::update() {
    const WAVEFORMATEX* in = asFormat(input_);
    const WAVEFORMATEX* out = asFormat(target_);
    converting_ = in && out && CanConvert(in, out) && !sameWaveFormat(in, out);
    TMMDSPComponent::SetPWaveFormat(converting_ ? out : in);
}

void TMMPCMConverter::Opened() {
    TMMDSPComponent::Opened();
    scratch_.clear();
    if (!converting_)
        return;
    const WAVEFORMATEX* in = asFormat(input_);
    const WAVEFORMATEX* out = asFormat(target_);
    // Input for one buffer of output, and a little more for a larger request.
    const std::int64_t outFrames = GetBufferSize() / std::max<std::uint16_t>(out->nBlockAlign, 1);
    // For example, 17640 bytes of 16-bit stereo at 44100 Hz are 4410 frames; from 16-bit mono at
    // 22050 Hz that needs 2205 + 1 frames, doubled to 8824 bytes.
    const std::int64_t inFrames =
        outFrames * in->nSamplesPerSec / std::max<std::uint32_t>(out->nSamplesPerSec, 1) + 1;
    scratch_.assign(static_cast<std::size_t>(std::max<std::int64_t>(inFrames * in->nBlockAlign * 2, 4096)),
                    0);
}

void TMMPCMConverter::Closed() {
    TMMDSPComponent::Closed();
}

void TMMPCMConverter::BufferLoad(TMMWaveHdr& header, bool& more) {
    // scratch_ is empty when the stage was opened with nothing to convert, so a later change of
    // converting_ takes effect at the next opening.
    if (!converting_ || scratch_.empty()) {
        TMMDSPComponent::BufferLoad(header, more);
        return;
    }
    const WAVEFORMATEX* in = asFormat(input_);
    const WAVEFORMATEX* out = asFormat(target_);
    header.dwBytesRecorded = 0;
    const std::int64_t outFrames = header.dwBufferLength / out->nBlockAlign;
    // Rounds down, so the input pulled does not stand for more frames than the buffer holds. A
    // request too small for one input frame returns zero bytes without reading.
    std::int64_t inFrames = outFrames * in->nSamplesPerSec / out->nSamplesPerSec;
    inFrames = std::min<std::int64_t>(inFrames, static_cast<std::int64_t>(scratch_.size() / in->nBlockAlign));
    if (inFrames <= 0)
        return;
    TMMWaveHdr pull = header;
    pull.lpData = scratch_.data();
    pull.dwBufferLength = static_cast<std::uint32_t>(inFrames * in->nBlockAlign);
    pull.dwBytesRecorded = 0;
    TMMDSPComponent::BufferLoad(pull, more);
    // The pull went through a copy of the header, so loop changes made upstream must be carried
    // back.
    header.LoopRec = pull.LoopRec;
    const std::int32_t n =
        PCMCONVERT(out, header.lpData, in, scratch_.data(),
                   static_cast<std::int32_t>(std::min(pull.dwBytesRecorded, pull.dwBufferLength)));
    header.dwBytesRecorded = n > 0 ? static_cast<std::uint32_t>(n) : 0;
}

TMMADPCMConverter::~TMMADPCMConverter() {
    Unlink();
}

} // namespace audio
