// CPU cost of the audio chain.
//   BM_ChainPull: one 2048-byte buffer pulled through source, processing, ring and volume.
//   BM_NineChainsRealTimeFactor: nine players (three streams of three) playing at once on the
//     null output; "rtf" is the process's CPU time over the audio time played (nine times the
//     play), so 0.01 means the chains need 1 % of one core per second of audio.

#include "benchChain.h"

#include "durnell/players/audio/nullSoundCard.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

using namespace audiobench;

namespace {

double processCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

void BM_ChainPull(benchmark::State& state) {
    ToneSource source(INT64_MAX / 8);
    TMMDSPInterface dsp;
    TMMRingBuffer ring;
    TMMVolume vol;
    dsp.OnBufferFilled = [](TMMDSPComponent*, TMMWaveHdr& h) { DSPBufferFilled(kubEncodingPCM, h); };
    vol.SetVolume(12000);
    dsp.SetInput(&source);
    ring.SetInput(&dsp);
    vol.SetInput(&ring);
    for (TMMDSPComponent* c : std::initializer_list<TMMDSPComponent*>{&source, &dsp, &ring, &vol}) {
        c->SetBufferSize(2048);
        c->Opened();
        c->Started();
    }
    std::vector<std::uint8_t> buffer(2048);
    for (auto _ : state) {
        TMMWaveHdr h;
        h.lpData = buffer.data();
        h.dwBufferLength = 2048;
        bool more = false;
        vol.BufferLoad(h, more);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(state.iterations() * 2048);
}
BENCHMARK(BM_ChainPull);

void BM_NineChainsRealTimeFactor(benchmark::State& state) {
    const double seconds = static_cast<double>(state.range(0));
    const double speed = static_cast<double>(state.range(1));
    TNullSoundCard::SetSpeed(speed);
    double cpu = 0, audio = 0;
    std::uint32_t underruns = 0;
    for (auto _ : state) {
        std::vector<std::unique_ptr<Chain>> chains;
        for (int p = 0; p < 9; ++p)
            chains.push_back(std::make_unique<Chain>(p / 3, static_cast<std::int64_t>(seconds * 44100)));
        const double c0 = processCpuSeconds();
        for (auto& c : chains)
            c->out.Start();
        for (bool playing = true; playing;) {
            playing = false;
            for (auto& c : chains) {
                c->out.DispatchEvents();
                playing = playing || c->out.IsPlaying();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        cpu += processCpuSeconds() - c0;
        for (auto& c : chains) {
            audio += c->out.GetPosition() / 1000.0;
            underruns += c->out.Underruns();
            c->out.Close();
        }
    }
    state.counters["cpu_s"] = cpu;
    state.counters["audio_s"] = audio;
    state.counters["rtf"] = audio > 0 ? cpu / audio : 0;
    state.counters["underruns"] = underruns;
    TNullSoundCard::SetSpeed(1);
}
// 60 s of audio per player, at 10 times the speed.
BENCHMARK(BM_NineChainsRealTimeFactor)
    ->Args({60, 10})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
