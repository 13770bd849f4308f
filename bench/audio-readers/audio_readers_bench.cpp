// Decoding 10 minutes of 48 kHz stereo MP2 (256 kbit/s, encoded here with twolame) through the
// MPEG reader component, pulled in the 2048-byte buffers of a player's wave output, against
// the mpg123 program decoding the same file without output ("mpg123 -t"); the ratio is printed
// after the runs.
//   build/release/bench/audio-readers/audio_readers_bench [--benchmark_filter=...]
#include "durnell/players/audio/MMMpeg.h"

#include "bench/ratioReporter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

using namespace audio;

namespace {

constexpr int kSeconds = 600;
constexpr int kRate = 48000;

// The folder name stays empty until the directory exists, so the destructor runs rm only on a
// directory made here. ok turns true only after the encoder has ended with status 0.
struct Fixture {
    std::string folder;
    std::string mp2;
    bool ok = false;
    ~Fixture() {
        if (!folder.empty())
            std::system(("rm -rf '" + folder + "'").c_str());
    }
};

// The 10-minute file, made once: a tone sweep fed to twolame as raw PCM.
const Fixture& fixture() {
    // A function-local static is built on the first call only, so both benchmarks decode the same
    // file and the encoding stays outside their timed loops.
    static Fixture f = [] {
        Fixture x;
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char t[] = "/tmp/audio-readers-bench-XXXXXX";
        if (!::mkdtemp(t))
            return x;
        x.folder = t;
        x.mp2 = x.folder + "/ten-minutes.mp2";
        // Raw PCM has no header, so the rate and the channel count must be given here and agree
        // with the samples written below.
        const std::string cmd =
            "twolame --quiet -r -s " + std::to_string(kRate) + " -N 2 -b 256 - '" + x.mp2 + "'";
        FILE* enc = ::popen(cmd.c_str(), "w");
        if (!enc)
            return x;
        // One second of interleaved stereo: 2 * 48000 = 96000 samples.
        std::vector<std::int16_t> block(2 * kRate);
        double phase = 0;
        for (int s = 0; s < kSeconds; ++s) {
            // The tone rises by 50 Hz each second, from 200 Hz to 1150 Hz, and starts again after
            // 20 seconds.
            const double hz = 200 + 50 * (s % 20);
            for (int i = 0; i < kRate; ++i) {
                // The phase runs on across seconds, so a change of frequency makes no jump in the
                // wave.
                phase += 2 * M_PI * hz / kRate;
                block[2 * i] = static_cast<std::int16_t>(9000 * std::sin(phase));
                block[2 * i + 1] = static_cast<std::int16_t>(9000 * std::sin(phase * 1.5));
            }
            std::fwrite(block.data(), sizeof(std::int16_t), block.size(), enc);
        }
        // pclose closes the pipe, which ends the encoder's input, and waits for it to exit; before
        // that the file may be incomplete.
        x.ok = ::pclose(enc) == 0;
        return x;
    }();
    return f;
}

void BM_TMMMPEGFileDecode(benchmark::State& state) {
    const Fixture& f = fixture();
    if (!f.ok) {
        state.SkipWithError("twolame could not make the file");
        return;
    }
    std::vector<std::uint8_t> buf(2048);
    std::int64_t bytes = 0;
    for (auto _ : state) {
        // A new reader for each iteration decodes from the start, and its opening and closing are
        // timed too, as they are for the mpg123 program.
        TMMMPEGFile reader;
        reader.SetFileName(f.mp2);
        reader.Opened();
        reader.Started();
        bytes = 0;
        for (;;) {
            TMMWaveHdr h;
            h.lpData = buf.data();
            h.dwBufferLength = static_cast<std::uint32_t>(buf.size());
            bool more = false;
            reader.BufferLoad(h, more);
            // Added before more is tested, so a last buffer that brings data together with more ==
            // false still counts.
            bytes += h.dwBytesRecorded;
            if (!more)
                break;
        }
        reader.Closed();
        benchmark::DoNotOptimize(bytes);
    }
    // A frame is 4 bytes (two 16-bit channels): 115,200,000 bytes / 192,000 gives 600 s, which
    // shows that the whole file was decoded.
    state.counters["audio_s"] = static_cast<double>(bytes) / (4.0 * kRate);
}
BENCHMARK(BM_TMMMPEGFileDecode)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_Mpg123ProgramTest(benchmark::State& state) {
    const Fixture& f = fixture();
    if (!f.ok) {
        state.SkipWithError("twolame could not make the file");
        return;
    }
    const std::string cmd = "mpg123 -q -t '" + f.mp2 + "' >/dev/null 2>&1";
    for (auto _ : state)
        if (std::system(cmd.c_str()) != 0) {
            state.SkipWithError("mpg123 failed");
            return;
        }
}
// Wall time is needed here, since mpg123 works in a child process whose CPU time is not counted as
// this thread's.
BENCHMARK(BM_Mpg123ProgramTest)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchratio::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double decode = reporter.time("BM_TMMMPEGFileDecode");
    const double program = reporter.time("BM_Mpg123ProgramTest");
    // A benchmark that was filtered out or skipped leaves no usable time, and then no ratio is
    // printed.
    if (decode > 0 && program > 0)
        std::printf("\nTMMMPEGFile / mpg123 -t: %.2f (%.0f ms against %.0f ms for %d s of audio)\n",
                    decode / program, decode, program, kSeconds);
    benchmark::Shutdown();
    return 0;
}
