// Saving and converting 10 minutes of 48 kHz 16-bit stereo through TMMWave (one-second blocks,
// the disk check before each, a temporary file renamed into place) against a plain copy of the
// same bytes in one-second blocks with read and write; the ratios are printed after the runs.
//   build/release/bench/wave-writing/wave_writing_bench [--benchmark_filter=...] [folder]
// The folder (default: the temporary folder) decides the disk that is measured.
#include "durnell/players/audio/MMWave.h"
#include "durnell/players/audio/pcmRoutines.h"

#include "bench/ratioReporter.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace audio;

namespace {

constexpr int kSeconds = 600;
constexpr int kRate = 48000;
constexpr int kBlock = kRate * 4; // one second of 16-bit stereo

std::string gFolder;

struct Fixture {
    std::string folder, wave;
    bool ok = false;
    ~Fixture() {
        if (!folder.empty())
            std::system(("rm -rf '" + folder + "'").c_str());
    }
};

// The 10-minute wave file, made once.
const Fixture& fixture() {
    static Fixture f = [] {
        Fixture x;
        std::string pattern =
            (gFolder.empty() ? std::string("/tmp") : gFolder) + "/wave-writing-bench-XXXXXX";
        std::vector<char> t(pattern.begin(), pattern.end());
        t.push_back('\0');
        if (!::mkdtemp(t.data()))
            return x;
        x.folder = t.data();
        x.wave = x.folder + "/ten-minutes.wav";
        WAVEFORMATEX format;
        pcmBuildWaveHeader(format, 16, 2, kRate);
        TMMWave w;
        w.CreateFile(x.wave, &format);
        std::vector<std::uint8_t> block(kBlock);
        for (int s = 0; s < kSeconds; ++s) {
            for (int i = 0; i < kBlock; ++i)
                block[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((i * 7 + s) % 251);
            if (w.WriteDataBytes(block.data(), kBlock) != kBlock)
                return x;
        }
        w.CloseFile();
        x.ok = true;
        return x;
    }();
    return f;
}

void BM_SaveToFile(benchmark::State& state) {
    const Fixture& f = fixture();
    if (!f.ok) {
        state.SkipWithError("the wave file could not be made");
        return;
    }
    for (auto _ : state) {
        TMMWave w;
        w.SetFileName(f.wave);
        w.SaveToFile(f.folder + "/saved.wav");
    }
}
BENCHMARK(BM_SaveToFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_ConvertFile(benchmark::State& state) {
    const Fixture& f = fixture();
    if (!f.ok) {
        state.SkipWithError("the wave file could not be made");
        return;
    }
    WAVEFORMATEX mono;
    pcmBuildWaveHeader(mono, 16, 1, kRate);
    for (auto _ : state) {
        TMMWave w;
        w.SetFileName(f.wave);
        w.ConvertFile(f.folder + "/converted.wav", &mono);
    }
}
BENCHMARK(BM_ConvertFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The same bytes copied in one-second blocks with read and write, into a new file.
void BM_PlainCopy(benchmark::State& state) {
    const Fixture& f = fixture();
    if (!f.ok) {
        state.SkipWithError("the wave file could not be made");
        return;
    }
    std::vector<char> block(kBlock);
    for (auto _ : state) {
        const int in = ::open(f.wave.c_str(), O_RDONLY | O_CLOEXEC);
        const int out =
            ::open((f.folder + "/copy.wav").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        for (;;) {
            const ssize_t n = ::read(in, block.data(), block.size());
            if (n <= 0 || ::write(out, block.data(), static_cast<std::size_t>(n)) != n)
                break;
        }
        ::close(out);
        ::close(in);
    }
}
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (argc > 1)
        gFolder = argv[1];
    benchratio::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    reporter.printRatio("SaveToFile / plain copy (10 min, 48 kHz stereo)", "BM_SaveToFile", "BM_PlainCopy");
    reporter.printRatio("ConvertFile to mono / plain copy", "BM_ConvertFile", "BM_PlainCopy");
    benchmark::Shutdown();
    return 0;
}
