// The wave output's lateness: for every buffer, the time from the moment the device had room for
// it (when it was due) to the moment the output thread handed it over, over one play on the
// null output. Prints the median and the maximum.
//
//   audio_lateness [seconds = 60] [speed = 1] [--summary]

#include "bench/summary.h"
#include "benchChain.h"

#include "durnell/players/audio/nullSoundCard.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

using namespace audiobench;

int main(int argc, char** argv) {
    const bool summary = benchsummary::takeFlag(argc, argv);
    const double seconds = argc > 1 ? std::atof(argv[1]) : 60.0;
    const double speed = argc > 2 ? std::atof(argv[2]) : 1.0;
    TNullSoundCard::SetSpeed(speed > 0 ? speed : 1.0);
    Chain chain(0, static_cast<std::int64_t>(seconds * 44100));
    std::vector<double> lateness;
    lateness.reserve(static_cast<std::size_t>(seconds * 44100 / 512) + 16);
    chain.out.OnOutputEvent = [&](TMMWaveOut*, const TMMOutputEvent& e) {
        if (e.kind == TMMOutputEvent::BufferDone)
            lateness.push_back((e.handedNs - e.dueNs) / 1e6);
    };
    if (!chain.out.Start()) {
        std::fprintf(stderr, "cannot start: %s\n", chain.out.GetErrorText().c_str());
        return 1;
    }
    while (chain.out.IsPlaying()) {
        chain.out.DispatchEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    chain.out.DispatchEvents();
    chain.out.Close();
    if (lateness.empty()) {
        std::fprintf(stderr, "no buffers played\n");
        return 1;
    }
    std::sort(lateness.begin(), lateness.end());
    std::printf("play %.1f s at speed %.1f: %zu buffers, %u underruns, %u reports dropped\n", seconds, speed,
                lateness.size(), chain.out.Underruns(), chain.out.DroppedReports());
    std::printf("lateness median %.3f ms, 99th percentile %.3f ms, maximum %.3f ms\n",
                lateness[lateness.size() / 2], lateness[lateness.size() * 99 / 100], lateness.back());
    if (summary) {
        benchsummary::line("seconds", seconds);
        benchsummary::line("speed", speed);
        benchsummary::line("buffers", double(lateness.size()));
        benchsummary::line("underruns", chain.out.Underruns());
        benchsummary::line("lateness_median_ms", lateness[lateness.size() / 2]);
        benchsummary::line("lateness_p99_ms", lateness[lateness.size() * 99 / 100]);
        benchsummary::line("lateness_max_ms", lateness.back());
    }
    return 0;
}
