#pragma once
// apt-X Kub carts made by the tests with Debian's openaptx-utils: 16-bit stereo audio encoded by
// openaptxenc behind a Kub header that says apt-X, and the decoding of such a stream by
// openaptxdec as the engine should play it (16-bit, the upper bits of the decoder's 24).

#include "kubCarts.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kubtest {

// The apt-X stream of interleaved 16-bit stereo frames (filled with silence to a multiple of four
// frames); empty when openaptxenc failed. The encoder adds 92 frames of its own latency at the end.
std::string encodeAptx(const std::vector<std::int16_t>& stereo);
// The 16-bit stereo frames that openaptxdec decodes of the stream.
std::vector<std::int16_t> decodeAptx(const std::string& stream);

// The cart's bytes: the header of `header` (its version, rate, stereo flag, lengthBlocks (0: the
// stream's length), aux mark, description) marked as apt-X, then the stream.
std::string buildAptx(const Cart& header, const std::string& stream);

} // namespace kubtest
