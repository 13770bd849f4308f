// Plays through the real durnell on the null output, one after the other, timed from a client:
//   - command to reply: "5P..." sent until "6SP...000..." received;
//   - command to first frame: the same, plus the silence that the stream's capture holds before
//     the first frame (the capture's time line begins when the output opens, which is when the
//     play reply is sent);
//   - end-of-message accuracy: the arrival of "6EB..." against the moment the aux mark's frame
//     played (first frame plus the mark's frames at the clock's rate); positive is late.
// Prints the median and the 99th percentile of each, in milliseconds.
//
//     engine_plays [plays] [cart seconds] [null output speed] [--summary]    (1000, 0.12, 1 by default)

#include "bench/engine/benchEngine.h"
#include "bench/summary.h"
#include "engineHarness.h"
#include "kubCarts.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

using enginetest::Engine;
using enginetest::LineClient;
using Clock = std::chrono::steady_clock;

namespace {

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

struct Spread {
    double median = NAN, p99 = NAN;
};

Spread report(const char* what, std::vector<double> values) {
    if (values.empty()) {
        std::printf("%-34s no values\n", what);
        return {};
    }
    std::sort(values.begin(), values.end());
    const auto at = [&](double q) {
        return values[std::min(values.size() - 1, std::size_t(q * double(values.size())))];
    };
    std::printf("%-34s median %8.3f ms   p99 %8.3f ms   min %8.3f   max %8.3f   (n=%zu)\n", what, at(0.5),
                at(0.99), values.front(), values.back(), values.size());
    return {at(0.5), at(0.99)};
}

} // namespace

int main(int argc, char** argv) {
    const bool summary = benchsummary::takeFlag(argc, argv);
    const int plays = argc > 1 ? std::atoi(argv[1]) : 1000;
    const double seconds = argc > 2 ? std::atof(argv[2]) : 0.12;
    const double speed = argc > 3 ? std::atof(argv[3]) : 1.0;
    const int rate = 44100, channels = 2;

    Engine engine;
    const std::string audio = engine.home() + "/audio/";
    const std::string captures = engine.home() + "/captures";
    std::filesystem::create_directories(audio);
    std::filesystem::create_directories(captures);
    kubtest::Cart cart;
    cart.stereo = true;
    cart.samples = kubtest::signal(kubtest::framesFor(seconds, rate, channels), channels, 1);
    cart.auxBlocks = kubtest::blocksAt(seconds * 0.75, rate, channels);
    kubtest::writeFile(audio + "1234.kub", kubtest::build(cart));
    const double auxFrames = double(cart.auxBlocks) * 256 / (2 * channels);

    engine.writeIni("TarnAudioDir=" + audio + "\r\nOutPutDevice=0\r\nOutPutDevice2=0\r\nOutPutDevice3=0\r\n");
    engine.env["DURNELL_CAPTURE_DIR"] = captures;
    engine.env["DURNELL_NULL_SPEED"] = std::to_string(speed);
    LineClient client;
    if (!benchengine::startAndConnect(engine, client))
        return 1;
    std::vector<double> reply, firstFrame, eom;
    const std::string sp = "6SP1234000", ebLine = "6EB1234 0\r\n", eeLine = "6EE1234 0\r\n";
    for (int i = 0; i < plays; ++i) {
        const auto sent = Clock::now();
        client.send("5P12340\r\n");
        Clock::time_point spAt{}, ebAt{};
        for (;;) {
            const std::string line = client.readLine(10000);
            const auto now = Clock::now();
            if (line.empty()) {
                std::fprintf(stderr, "play %d: no reply\n", i + 1);
                return 1;
            }
            if (line.rfind(sp, 0) == 0)
                spAt = now;
            else if (line == ebLine)
                ebAt = now;
            else if (line == eeLine)
                break;
        }
        // Each play is a session of its own on the stream; its capture takes the first free
        // number, which the removal of the last one keeps at 1.
        const char* name = "/stream1-0001.wav";
        kubtest::Wav wav;
        bool got = false;
        for (int waited = 0; waited < 5000 && !got; waited += 2) {
            if (std::filesystem::exists(captures + name))
                got = kubtest::readWav(captures + name, wav);
            else
                usleep(2000);
        }
        if (!got) {
            std::fprintf(stderr, "play %d: no capture\n", i + 1);
            return 1;
        }
        std::size_t leading = 0;
        while (leading < wav.samples.size() && wav.samples[leading] == 0)
            ++leading;
        const double framesPerMs = rate * speed / 1000.0;
        const double lead = double(leading / channels) / framesPerMs;
        reply.push_back(ms(spAt - sent));
        firstFrame.push_back(ms(spAt - sent) + lead);
        const double markAt = ms(spAt - sent) + lead + auxFrames / framesPerMs;
        eom.push_back(ms(ebAt - sent) - markAt);
        std::filesystem::remove(captures + name);
    }
    std::printf("%d plays of a %.3f s cart (44100 Hz stereo), null output speed %.2f\n", plays, seconds,
                speed);
    const Spread r = report("command to reply (5P -> 6SP)", reply);
    const Spread f = report("command to first frame", firstFrame);
    const Spread m = report("end of message (6EB - aux mark)", eom);
    if (summary) {
        benchsummary::line("plays", plays);
        benchsummary::line("cart_s", seconds);
        benchsummary::line("speed", speed);
        benchsummary::line("reply_median_ms", r.median);
        benchsummary::line("reply_p99_ms", r.p99);
        benchsummary::line("first_frame_median_ms", f.median);
        benchsummary::line("first_frame_p99_ms", f.p99);
        benchsummary::line("eom_median_ms", m.median);
        benchsummary::line("eom_p99_ms", m.p99);
    }
    engine.stop();
    return 0;
}
