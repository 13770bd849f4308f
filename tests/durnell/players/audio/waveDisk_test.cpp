// Writing waves when the disk runs out, and when the writer is killed: the target is always
// the old file or the whole new one.

#include "durnell/players/audio/MMWave.h"
#include "durnell/players/audio/pcmRoutines.h"

#include "readerFixtures.h"
#include "waveWritingSupport.h"

#include "tests/support/privateTmpfs.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

using namespace audio;
using namespace readertest;
using namespace wavetest;

TEST(WaveDisk, WritingOntoAFullDiskFailsAndLeavesTheTargetWhole) {
    TempFolder src, dir;
    // 3 seconds of 16-bit stereo at 44.1 kHz (529200 bytes) against a disk of 256 KB.
    const std::string source = src.file("in.wav");
    writeFile(source, wavePCM(pattern(44100 * 4 * 3), 2, 44100, 16));
    CV_ON_PRIVATE_TMPFS(QString::fromStdString(dir.path()), "256k", [&] {
        const Bytes old = pattern(5000, 4);
        const std::string target = dir.file("old.wav");
        WAVEFORMATEX mono;
        pcmBuildWaveHeader(mono, 16, 1, 44100);
        bool ok = true;
        struct Case {
            std::function<void(TMMWave&)> call;
            std::string text, target;
        } cases[] = {
            {[&](TMMWave& w) { w.SaveToFile(target); }, "Unable to save wave file", target},
            {[&](TMMWave& w) { w.ConvertFile(target, &mono); }, "Unable to convert wave file", target},
            {[&](TMMWave& w) {
                 // Room for the raw file, not for its wave beside it.
                 writeFile(dir.file("take.raw"), pattern(150000));
                 w.ImportFromRaw(dir.file("take.raw"), 16, 2, 44100);
             },
             "Unable to import wave file", dir.file("take.WAV")},
        };
        for (const Case& c : cases) {
            writeFile(c.target, old);
            TMMWave w;
            w.SetFileName(source);
            int reports = 0;
            w.OnProgress = [&](TMMWave*, std::int64_t, std::int64_t, bool&) { ++reports; };
            const std::string error = errorOf([&] { c.call(w); });
            ok = ok && error == c.text && readFile(c.target) == old;
            // Only the target (and the raw file) are left.
            for (const std::string& name : filesIn(dir.path()))
                ok = ok && (name == "old.wav" || name == "take.raw" || name == "take.WAV");
            ::unlink(c.target.c_str());
            ::unlink(dir.file("take.raw").c_str());
        }
        // With the room back a small save works there.
        TMMWave small;
        small.SetFileName(source);
        small.SetEndPos(10000);
        small.SaveToFile(target);
        return ok && loadWave(target).data == pattern(40000);
    });
}

TEST(WaveDisk, AKilledSaveLeavesTheOldFileOrTheNewOne) {
    TempFolder dir;
    // 6 MB of samples: a save takes long enough to be cut at many places.
    const std::size_t bytes = 44100 * 4 * 35;
    const std::string source = dir.file("in.wav");
    writeFile(source, wavePCM(pattern(bytes, 1), 2, 44100, 16));
    const Bytes old = wavePCM(pattern(3000, 2), 2, 44100, 16);
    const std::string target = dir.file("target.wav");
    // The new file as a finished save makes it, and how long a save takes.
    const auto began = std::chrono::steady_clock::now();
    {
        TMMWave w;
        w.SetFileName(source);
        w.SaveToFile(dir.file("reference.wav"));
    }
    const auto took =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - began);
    const Bytes fresh = slurp(dir.file("reference.wav"));
    ASSERT_EQ(loadWave(dir.file("reference.wav")).data, pattern(bytes, 1));

    std::mt19937 random(12345);
    int sawOld = 0, sawNew = 0;
    for (int round = 0; round < 16; ++round) {
        writeFile(target, old);
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            TMMWave w;
            w.SetFileName(source);
            const char go = 1;
            if (::write(ready[1], &go, 1) != 1)
                ::_exit(1);
            try {
                w.SaveToFile(target);
            } catch (...) {
                ::_exit(1);
            }
            ::_exit(0);
        }
        // Anywhere from the start of the save to a little after its end.
        char go = 0;
        ASSERT_EQ(::read(ready[0], &go, 1), 1);
        ::close(ready[0]);
        ::close(ready[1]);
        std::this_thread::sleep_for(std::chrono::microseconds(random() % (took.count() * 5 / 4 + 1)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        const Bytes now = slurp(target);
        const bool isOld = now == old, isNew = now == fresh;
        EXPECT_TRUE(isOld || isNew) << "round " << round << ": " << now.size() << " bytes";
        sawOld += isOld;
        sawNew += isNew;
        // A killed writer leaves its temporary file; nothing else.
        for (const std::string& name : filesIn(dir.path()))
            if (name != "in.wav" && name != "target.wav" && name != "reference.wav")
                ::unlink(dir.file(name).c_str());
    }
    std::printf("a save took %lld us; killed saves: %d left the old file, %d the new one\n",
                static_cast<long long>(took.count()), sawOld, sawNew);
}
