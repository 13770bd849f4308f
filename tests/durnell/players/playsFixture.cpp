/*
 * Compares a captured play with the expected samples, reporting the first difference by frame and
 * channel, and formats times for comparison with the engine's replies.
 */
#include "playsFixture.h"

#include <cstdio>

namespace playstest {

::testing::AssertionResult samePlay(const kubtest::Wav& wav, int channels, int rate,
                                    const std::vector<std::int16_t>& expected, std::int64_t* leading) {
    if (wav.channels != channels || wav.rate != rate)
        return ::testing::AssertionFailure() << "capture format " << wav.channels << " x " << wav.rate;
    std::size_t first = 0;
    while (first < wav.samples.size() && wav.samples[first] == 0)
        ++first;
    // Goes back to the start of a frame, so that a 0 in the first channel of the first sounding
    // frame still counts as sound: in stereo, sample 7 becomes 6.
    first -= first % std::size_t(channels);
    if (leading)
        *leading = std::int64_t(first) / channels;
    // Silence after the sound counts towards the length, so it fails here.
    if (wav.samples.size() - first != expected.size())
        return ::testing::AssertionFailure()
               << "capture holds " << (wav.samples.size() - first) / std::size_t(channels)
               << " frames of sound, expected " << expected.size() / std::size_t(channels);
    for (std::size_t i = 0; i < expected.size(); ++i)
        if (wav.samples[first + i] != expected[i])
            return ::testing::AssertionFailure()
                   << "frame " << i / std::size_t(channels) << " channel " << i % std::size_t(channels)
                   << ": " << wav.samples[first + i] << " instead of " << expected[i];
    return ::testing::AssertionSuccess();
}

// Seconds are cut, not rounded: 205999 gives 003:25.
std::string minSec(std::int64_t ms) {
    char text[48];
    std::snprintf(text, sizeof text, "%03lld:%02lld", (long long)(ms / 60000),
                  (long long)(ms % 60000 / 1000));
    return text;
}

} // namespace playstest
