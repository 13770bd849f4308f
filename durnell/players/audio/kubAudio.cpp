/*
 * Recognises a Kub header by the version text in a file's first bytes and turns the version into
 * the offset where the audio begins. The file variant reads those bytes through TChunkIO and hands
 * them to the buffer variant; no state is kept between calls.
 */
#include "durnell/players/audio/kubAudio.h"

#include "durnell/players/audio/chunkIO.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace audio {

TKubVersion kubHeaderVersion(const std::uint8_t* header, std::size_t bytes) {
    if (!header)
        return TKubVersion::None;
    // The texts are exactly 20 and 35 characters long, so they can match only at offset 0. The min
    // keeps a shorter buffer from being read past its end.
    const std::string_view first20(reinterpret_cast<const char*>(header), std::min<std::size_t>(bytes, 20));
    const std::string_view first35(reinterpret_cast<const char*>(header), std::min<std::size_t>(bytes, 35));
    if (first20.find("Kub File Version 1.4") != std::string_view::npos)
        return TKubVersion::V14;
    if (first20.find("Kub File Version 1.3") != std::string_view::npos)
        return TKubVersion::V13;
    if (first35.find("Digital Audio Data File Version 1.2") != std::string_view::npos)
        return TKubVersion::V12;
    return TKubVersion::None;
}

std::uint32_t kubAudioDataOffset(const std::uint8_t* header, std::size_t bytes) {
    switch (kubHeaderVersion(header, bytes)) {
    case TKubVersion::V13:
    case TKubVersion::V14:
        return KubHeaderSize;
    case TKubVersion::V12:
        return KubMainHeaderSize;
    case TKubVersion::None:
        break;
    }
    return 0;
}

std::uint32_t kubAudioDataOffsetOfFile(const std::string& path) {
    auto io = TChunkIO::OpenFile(path, TChunkIO::Mode::Read);
    if (!io)
        return 0;
    std::uint8_t head[35] = {};
    const std::int32_t n = io->Read(head, sizeof head);
    return n > 0 ? kubAudioDataOffset(head, static_cast<std::size_t>(n)) : 0;
}

} // namespace audio
