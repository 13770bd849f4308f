// Writing waves: new files written block by block, saves of a playable range, conversions to
// other PCM layouts, raw imports, the INFO and DISP data carried by a save, and memory waves.
// Everything written is read back through the wave file reader.

#include "durnell/players/audio/MMWave.h"
#include "durnell/players/audio/MMWaveFile.h"
#include "durnell/players/audio/pcmConvert.h"
#include "durnell/players/audio/pcmRoutines.h"

#include "readerFixtures.h"
#include "waveWritingSupport.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <sstream>

using namespace audio;
using namespace readertest;
using namespace wavetest;

namespace {

// A 16-bit stereo 44.1 kHz wave file of that many frames of a counting pattern.
std::string makeWave(const TempFolder& dir, const std::string& name, std::int64_t frames, int channels = 2,
                     int rate = 44100, int bits = 16) {
    // The data is pattern() of frames * channels * bits / 8 bytes, so a test can rebuild the
    // expected samples by asking for the same size: 30000 frames of 16-bit stereo are
    // pattern(120000). The product starts from the 64-bit frame count, so it is computed in 64
    // bits throughout.
    const std::string path = dir.file(name);
    writeFile(path, wavePCM(pattern(static_cast<std::size_t>(frames * channels * bits / 8)),
                            static_cast<std::uint16_t>(channels), static_cast<std::uint32_t>(rate),
                            static_cast<std::uint16_t>(bits)));
    return path;
}

} // namespace

TEST(WaveWriting, SaveWritesExactlyThePlayableRange) {
    TempFolder dir;
    const std::int64_t frames = 44100 * 5 / 2; // 2.5 s: three one-second blocks
    const std::string source = makeWave(dir, "source.wav", frames);
    const Bytes all = pattern(static_cast<std::size_t>(frames * 4));
    struct Case {
        // The end is exclusive. The table covers the whole wave, a range ending inside the second
        // block, one just over a second long (44102 frames), a single frame, an empty range and
        // the last three frames.
        std::int64_t start, end; // frames; -1: the whole wave
    } cases[] = {{0, -1}, {1000, 50000}, {44099, 88201}, {7, 8}, {100, 100}, {frames - 3, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.start << ".." << c.end);
        TMMWave w;
        w.SetFileName(source);
        w.SetEndPos(c.end < 0 ? frames : c.end);
        w.SetStartPos(c.start);
        std::vector<std::pair<std::int64_t, std::int64_t>> progress;
        w.OnProgress = [&](TMMWave*, std::int64_t done, std::int64_t total, bool&) {
            progress.emplace_back(done, total);
        };
        const std::string target = dir.file("range.wav");
        w.SaveToFile(target);
        const std::int64_t end = c.end < 0 ? frames : c.end;
        // A frame takes 4 bytes (16 bits, two channels), so positions are scaled by 4: the range
        // 7..8 expects bytes 28 to 31. The range 100..100 expects no bytes at all, and loadWave
        // still reports ok for it through its branch for an empty data chunk.
        const Bytes want(all.begin() + c.start * 4, all.begin() + end * 4);
        const LoadedWave got = loadWave(target);
        ASSERT_TRUE(got.ok);
        EXPECT_EQ(got.data, want);
        // EXPECT_EQ takes its arguments by reference. The unary plus hands it a promoted copy
        // instead of the field itself, which also works where a struct is packed, and makes the
        // 16-bit count an int like the literal.
        EXPECT_EQ(+got.format.nChannels, 2);
        EXPECT_EQ(+got.format.nSamplesPerSec, 44100u);
        // One report per block of one second (176400 bytes), the last one complete.
        const std::int64_t bytes = (end - c.start) * 4;
        // The division rounds up: 1000..50000 is 196000 bytes, so (196000 + 176399) / 176400 gives
        // 2 reports, and the single frame of 7..8 gives 1. The empty range gives 0, which is why
        // the last report is looked at only when there is one.
        EXPECT_EQ(progress.size(), static_cast<std::size_t>((bytes + 176399) / 176400));
        if (!progress.empty()) {
            EXPECT_EQ(progress.back(), std::make_pair(bytes, bytes));
        }
        // Each case saves to the same range.wav, so from the second case on a save also replaces
        // an existing file. The two names expected are the source and that target.
        EXPECT_EQ(filesIn(dir.path()).size(), 2u) << "no temporary file is left";
    }
}

TEST(WaveWriting, SaveOntoItsOwnFileReplacesItAndRereadsIt) {
    TempFolder dir;
    const std::string path = makeWave(dir, "own.wav", 30000);
    const Bytes all = pattern(30000 * 4);
    TMMWave w;
    w.SetFileName(path);
    w.SetStartPos(5000);
    w.SetEndPos(25000);
    // The samples come from the very file being replaced, so they must stay readable until the
    // copy is done. Emptying the target first would lose frames 5000 to 24999 before they were
    // read.
    w.SaveToFile(path);
    const Bytes want(all.begin() + 5000 * 4, all.begin() + 25000 * 4);
    EXPECT_EQ(loadWave(path).data, want);
    // The wave now describes the new file: all of it plays.
    EXPECT_EQ(w.GetLengthSamples(), 20000);
    // No position is set again before reading. If the old start of 5000 still applied to the new
    // file, the read would begin 20000 bytes too late and could not deliver all 80000 bytes.
    w.OpenFile();
    Bytes read(80000);
    EXPECT_EQ(w.ReadDataBytes(read.data(), 80000), 80000);
    EXPECT_EQ(read, want);
    w.CloseFile();
    EXPECT_EQ(filesIn(dir.path()).size(), 1u);
}

// The expected data is built here with the same converter routines that the library offers, one
// second of input at a time, and then compared with what ConvertFile wrote. The test therefore
// fixes the block division and the file handling, not the arithmetic of the conversion itself.
TEST(WaveWriting, ConversionEqualsTheConverterOfTheSameOneSecondBlocks) {
    TempFolder dir;
    struct Case {
        int inBits, inChannels, inRate, outBits, outChannels, outRate;
    } cases[] = {
        {16, 2, 44100, 8, 1, 22050}, {16, 2, 44100, 16, 1, 44100}, {16, 1, 22050, 16, 2, 44100},
        {8, 1, 11025, 16, 2, 22050}, {8, 2, 22050, 8, 1, 11025},   {16, 2, 48000, 16, 2, 44100},
        {16, 1, 32000, 8, 2, 48000}, {8, 1, 8000, 8, 1, 8000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.inBits << "/" << c.inChannels << "/" << c.inRate << " -> "
                                          << c.outBits << "/" << c.outChannels << "/" << c.outRate);
        const int align = c.inBits / 8 * c.inChannels;
        const std::int64_t frames = c.inRate * 2 + 777; // two whole blocks and a part
        const std::string source = makeWave(dir, "in.wav", frames, c.inChannels, c.inRate, c.inBits);
        const Bytes input = pattern(static_cast<std::size_t>(frames * align));
        WAVEFORMATEX in, out;
        pcmBuildWaveHeader(in, c.inBits, c.inChannels, c.inRate);
        pcmBuildWaveHeader(out, c.outBits, c.outChannels, c.outRate);
        Bytes want;
        // The input is cut where one second of it ends, because a rate conversion may round or
        // start anew at each call, and one call over the whole input need not give the same bytes.
        // For 8-bit mono at 11025 Hz the 22827 bytes make blocks of 11025, 11025 and 777.
        for (std::size_t at = 0; at < input.size(); at += in.nAvgBytesPerSec) {
            const std::int32_t n =
                static_cast<std::int32_t>(std::min<std::size_t>(in.nAvgBytesPerSec, input.size() - at));
            // The size routine only provides the room for the output; the converter's return value
            // m says how much of it counts, and just that part is appended.
            Bytes block(static_cast<std::size_t>(PCMCONVERTSIZEOUTPUTDATA(&out, &in, n)));
            const std::int32_t m = PCMCONVERT(&out, block.data(), &in, input.data() + at, n);
            // A negative result means failure. It has to stop the test here, since block.begin() +
            // m would otherwise point before the buffer.
            ASSERT_GE(m, 0);
            want.insert(want.end(), block.begin(), block.begin() + m);
        }
        TMMWave w;
        w.SetFileName(source);
        const std::string target = dir.file("out.wav");
        w.ConvertFile(target, &out);
        const LoadedWave got = loadWave(target);
        ASSERT_TRUE(got.ok);
        EXPECT_EQ(+got.format.wBitsPerSample, c.outBits);
        EXPECT_EQ(+got.format.nChannels, c.outChannels);
        EXPECT_EQ(+got.format.nSamplesPerSec, static_cast<std::uint32_t>(c.outRate));
        EXPECT_EQ(got.data, want);
    }
}

TEST(WaveWriting, InvalidFormatsAndParametersAreRefusedBeforeAnyFileIsMade) {
    TempFolder dir;
    const std::string source = makeWave(dir, "in.wav", 1000);
    const std::string quad = makeWave(dir, "quad.wav", 1000, 4, 44100, 16);
    const std::string raw = dir.file("take.raw");
    writeFile(raw, pattern(4000));
    WAVEFORMATEX mono8, stereo24, quad16;
    pcmBuildWaveHeader(mono8, 8, 1, 22050);
    pcmBuildWaveHeader(stereo24, 24, 2, 44100);
    pcmBuildWaveHeader(quad16, 16, 4, 44100);
    // The cases below share these three waves, so a refused call must leave its wave fit for the
    // next case. The four-channel file is loaded outside errorOf: loading it has to succeed, and
    // only its conversion is refused.
    TMMWave loaded, quadWave, empty;
    loaded.SetFileName(source);
    quadWave.SetFileName(quad);
    const std::string target = dir.file("target.wav");
    struct Case {
        const char* what;
        std::function<void()> call;
        const char* text;
    } cases[] = {
        {"import of 3 channels", [&] { loaded.ImportFromRaw(raw, 16, 3, 44100); }, "Invalid param passed!"},
        {"import of 24 bits", [&] { loaded.ImportFromRaw(raw, 24, 2, 44100); }, "Invalid param passed!"},
        {"import at rate 0", [&] { loaded.ImportFromRaw(raw, 16, 2, 0); }, "Invalid param passed!"},
        {"import without a path", [&] { loaded.ImportFromRaw("", 16, 2, 44100); }, "Invalid param passed!"},
        {"import of a missing file", [&] { loaded.ImportFromRaw(dir.file("none.raw"), 16, 2, 44100); },
         "Unable to import wave file"},
        {"conversion to 4 channels", [&] { loaded.ConvertFile(target, &quad16); },
         "This wave file is not valid for conversion"},
        {"conversion of 4 channels", [&] { quadWave.ConvertFile(target, &mono8); },
         "This wave file is not valid for conversion"},
        {"conversion to 24 bits", [&] { loaded.ConvertFile(target, &stereo24); },
         "This wave file is not valid for conversion"},
        {"conversion without a format", [&] { loaded.ConvertFile(target, nullptr); },
         "Invalid param passed!"},
        {"conversion without a path", [&] { loaded.ConvertFile("", &mono8); }, "Invalid param passed!"},
        {"conversion of an empty wave", [&] { empty.ConvertFile(target, &mono8); }, "Invalid param passed!"},
        {"save without a path", [&] { loaded.SaveToFile(""); }, "Invalid param passed!"},
        {"save of an empty wave", [&] { empty.SaveToFile(target); }, "Invalid param passed!"},
        {"save into a missing folder", [&] { loaded.SaveToFile(dir.file("no/such/folder.wav")); },
         "Unable to save wave file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // errorOf catches only EMMWaveError and returns an empty string when nothing is raised, so
        // a call that wrongly succeeds shows up as a text mismatch. Another kind of exception
        // would escape and fail the test.
        EXPECT_EQ(errorOf(c.call), c.text);
        EXPECT_FALSE(wioFileExists(target));
        // take.WAV is the name an import derives from take.raw, so the imports need this check
        // besides the one on target. The count that follows covers files of other names as well:
        // only in.wav, quad.wav and take.raw may exist.
        EXPECT_FALSE(wioFileExists(dir.file("take.WAV")));
        EXPECT_EQ(filesIn(dir.path()).size(), 3u);
    }
}

TEST(WaveWriting, ImportMakesTheWaveFileBesideTheRawFileAndLoadsIt) {
    TempFolder dir;
    struct Case {
        const char* raw;
        const char* wave;
        int bits, channels, rate;
        std::size_t bytes;
    } cases[] = {
        {"take.raw", "take.WAV", 16, 2, 44100, 44100 * 4 * 2 + 400}, // blocks of one second and a part
        {"x.WAV", "x.WAV", 8, 1, 8000, 12345},                       // onto itself: read whole first
        {"noextension", "noextension.WAV", 16, 1, 22050, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        // The raw bytes are kept in memory because importing x.WAV overwrites its own source;
        // afterwards the file could no longer tell what the samples should be.
        const Bytes former = pattern(c.bytes, 3);
        writeFile(dir.file(c.raw), former);
        TMMWave w;
        int reports = 0;
        w.OnProgress = [&](TMMWave*, std::int64_t, std::int64_t total, bool&) {
            ++reports;
            // The total reported is the size of the raw file in bytes, not in frames, and it is
            // the same in each report.
            EXPECT_EQ(total, static_cast<std::int64_t>(c.bytes));
        };
        w.ImportFromRaw(dir.file(c.raw), c.bits, c.channels, c.rate);
        const std::string wave = dir.file(c.wave);
        EXPECT_EQ(w.GetFileName(), wave);
        const int align = c.bits / 8 * c.channels;
        const LoadedWave got = loadWave(wave);
        ASSERT_TRUE(got.ok);
        // Only whole frames are expected in the wave, hence the division and multiplication by the
        // frame size. The sizes in the table are whole multiples already (353200 by 4, 12345 by 1,
        // 1000 by 2), so the full raw data comes back.
        EXPECT_EQ(got.data, Bytes(former.begin(),
                                  former.begin() + static_cast<std::ptrdiff_t>(c.bytes / align * align)));
        EXPECT_EQ(+got.format.nSamplesPerSec, static_cast<std::uint32_t>(c.rate));
        EXPECT_EQ(+got.format.wBitsPerSample, c.bits);
        EXPECT_EQ(+got.format.nChannels, c.channels);
        // The control block must describe the new file as soon as the import returns, without a
        // further SetFileName.
        EXPECT_EQ(w.GetPWaveIOCB()->dwDataBytes, c.bytes / align * align);
        const std::size_t block = static_cast<std::size_t>(c.rate * align);
        // Rounded up to whole blocks: 353200 bytes in blocks of 176400 give 3 reports, 12345 in
        // blocks of 8000 give 2, and 1000 in a block of 44100 give 1.
        EXPECT_EQ(reports, static_cast<int>((c.bytes + block - 1) / block));
    }
    EXPECT_EQ(filesIn(dir.path()).size(), 5u); // take.raw, take.WAV, x.WAV, noextension(.WAV)
}

TEST(WaveWriting, AbortFromProgressLeavesTheTargetAsItWasAndNothingBehind) {
    TempFolder dir;
    const std::string source = makeWave(dir, "in.wav", 44100 * 3);
    const std::string raw = dir.file("take.raw");
    // Three seconds of 16-bit stereo, like the source wave, so an import and a save each have
    // three blocks to report. That is what makes report 3 the last one in the table below.
    writeFile(raw, pattern(44100 * 4 * 3));
    const Bytes old = pattern(999, 7);
    WAVEFORMATEX mono;
    pcmBuildWaveHeader(mono, 16, 1, 44100);
    struct Case {
        const char* what;
        std::string target;
        std::function<void(TMMWave&)> call;
        const char* text;
        // Counted from 1. Aborting at report 3 of the save comes when the last block is reported,
        // and even then the old target must survive.
        int abortAt; // the report that asks to abort
    } cases[] = {
        {"save", dir.file("old.wav"), [&](TMMWave& w) { w.SaveToFile(dir.file("old.wav")); },
         "Saving was aborted", 2},
        {"save, at its last block", dir.file("old.wav"),
         [&](TMMWave& w) { w.SaveToFile(dir.file("old.wav")); }, "Saving was aborted", 3},
        {"conversion", dir.file("old.wav"), [&](TMMWave& w) { w.ConvertFile(dir.file("old.wav"), &mono); },
         "Conversion aborted", 1},
        {"import", dir.file("take.WAV"), [&](TMMWave& w) { w.ImportFromRaw(raw, 16, 2, 44100); },
         "Import aborted", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The target is filled anew for each case and removed at its end. That keeps the folder at
        // three files during a case: in.wav, take.raw and the target, whichever name it has.
        writeFile(c.target, old);
        TMMWave w;
        w.SetFileName(source);
        int reports = 0;
        w.OnProgress = [&](TMMWave*, std::int64_t, std::int64_t, bool& abort) {
            // The flag is written on each report, true only at the chosen one. The counter then
            // shows that the copy stopped at once: a report after the abort would make it larger
            // than abortAt.
            abort = ++reports == c.abortAt;
        };
        EXPECT_EQ(errorOf([&] { c.call(w); }), c.text);
        EXPECT_EQ(reports, c.abortAt);
        EXPECT_EQ(readFile(c.target), old);
        EXPECT_EQ(filesIn(dir.path()).size(), 3u);
        // This matters most for the import, which on success moves the wave to the file it made.
        // After an abort the wave must still name its former source.
        EXPECT_EQ(w.GetFileName(), source);
        ::unlink(c.target.c_str());
    }
}

TEST(WaveWriting, ACopyStartedFromInsideProgressOnTheSameWaveIsRefused) {
    TempFolder dir;
    const std::string source = makeWave(dir, "in.wav", 44100 * 2);
    TMMWave w;
    w.SetFileName(source);
    std::string inner;
    w.OnProgress = [&](TMMWave* sender, std::int64_t, std::int64_t, bool&) {
        // The nested save is tried on the first report only, since its error text then fills
        // inner. Catching the error inside the callback keeps it from passing through the outer
        // copy, which has to run on to its end.
        if (inner.empty())
            inner = errorOf([&] { sender->SaveToFile(dir.file("inner.wav")); });
    };
    w.SaveToFile(dir.file("outer.wav"));
    EXPECT_EQ(inner, "Invalid param passed!");
    // The refused inner save must not disturb the positions or buffers of the copy in progress:
    // both seconds, 352800 bytes, arrive complete.
    EXPECT_EQ(loadWave(dir.file("outer.wav")).data, pattern(44100 * 2 * 4));
    EXPECT_FALSE(wioFileExists(dir.file("inner.wav")));
    // Once the copy is over, the wave copies again.
    w.OnProgress = nullptr;
    w.SaveToFile(dir.file("again.wav"));
    EXPECT_EQ(loadWave(dir.file("again.wav")).data, pattern(44100 * 2 * 4));
}

TEST(WaveWriting, CreatedFileTakesWrittenBlocksAndIsFinishedOnClose) {
    TempFolder dir;
    const std::string path = dir.file("new.wav");
    writeFile(path, pattern(50)); // an existing file of the name is replaced
    WAVEFORMATEX f;
    pcmBuildWaveHeader(f, 16, 2, 48000);
    TMMWave w;
    w.CreateFileC(path.c_str(), &f);
    EXPECT_EQ(w.GetFileName(), path);
    const Bytes a = pattern(4000, 1), b = pattern(2000, 2);
    EXPECT_EQ(w.WriteDataBytes(a.data(), 4000), 4000);
    // WriteDataBytes counts in bytes and WriteDataSamples in frames, both for the argument and for
    // the result: 500 frames of 4 bytes take the 2000 bytes of b.
    EXPECT_EQ(w.WriteDataSamples(b.data(), 500), 500);
    // The length counts what has been written so far, while the file is still open: 4000 / 4 + 500
    // = 1500 frames.
    EXPECT_EQ(w.GetLengthSamples(), 1500);
    w.CloseFile();
    Bytes want = a;
    append(want, b);
    EXPECT_EQ(loadWave(path).data, want);

    // Small writes go through the I/O buffer, large ones straight to the file: mixed, in order.
    TMMWave mixed;
    mixed.SetIOBufferSize(8192);
    mixed.CreateFile(dir.file("mixed.wav"), &f);
    Bytes all;
    // With a buffer of 8192 bytes the sizes fall below it, exactly on it, on twice its size and
    // one frame past three times its size. A small write before a large one leaves bytes waiting
    // in the buffer, and these must reach the file first. Each size is a multiple of the 4-byte
    // frame.
    for (std::size_t n : {100u, 70000u, 8192u, 12u, 16384u, 3u * 8192u + 4u, 8u}) {
        // The second argument differs for each of the seven sizes (100 gives 3, 70000 gives 63,
        // 8192 gives 44), so the parts carry different patterns and a swapped or repeated part
        // would be noticed.
        const Bytes part = pattern(n, static_cast<int>(n % 97));
        EXPECT_EQ(mixed.WriteDataBytes(part.data(), static_cast<std::int32_t>(n)),
                  static_cast<std::int32_t>(n));
        append(all, part);
    }
    mixed.CloseFile();
    EXPECT_EQ(loadWave(dir.file("mixed.wav")).data, all);

    TMMWave none;
    // Writing on a wave that has no file open returns -1 and raises nothing, unlike the failed
    // creations that follow.
    EXPECT_EQ(none.WriteDataBytes(a.data(), 4), -1);
    EXPECT_EQ(errorOf([&] { none.CreateFile(dir.file("missing/x.wav"), &f); }), "Unable to create wave file");
    EXPECT_EQ(errorOf([&] { none.CreateFile("", &f); }), "Unable to create wave file");
}

TEST(WaveWriting, InfoAndDispDataAreCarriedThroughASave) {
    TempFolder dir;
    const std::string source = makeWave(dir, "in.wav", 2000);
    const Bytes bitmap = pattern(40 + 16 + 64, 9); // header, colour table, pixels
    TMMWave w;
    EXPECT_EQ(w.GetInfoChunk("IART"), ""); // nothing without a control block
    w.SetFileName(source);
    w.SetInfoChunk("IART", "The Band");
    w.SetInfoChunk("INAM", "A Song");
    w.SetInfoChunk("ICMT", "odd"); // an odd length is padded
    w.SetDispChunk("Now playing", &bitmap);
    EXPECT_EQ(w.GetInfoChunk("IART"), "The Band");
    w.SaveToFile(dir.file("tagged.wav"));

    TMMWave back;
    back.SetFileName(dir.file("tagged.wav"));
    EXPECT_EQ(back.GetInfoChunk("IART"), "The Band");
    EXPECT_EQ(back.GetInfoChunk("INAM"), "A Song");
    EXPECT_EQ(back.GetInfoChunk("ICMT"), "odd");
    // ICOP is a known id without a value and reads as an empty text. An unknown id raises an error
    // instead, as the loop at the end of the test checks.
    EXPECT_EQ(back.GetInfoChunk("ICOP"), "");
    std::vector<std::pair<std::uint32_t, Bytes>> disp;
    for (const TDisp& d : back.GetPWaveIOCB()->lpDisp->nodes)
        disp.emplace_back(d.type, RiffDispData(d));
    Bytes text{'N', 'o', 'w', ' ', 'p', 'l', 'a', 'y', 'i', 'n', 'g', 0};
    // The order is part of the expectation: the bitmap comes before the text, although
    // SetDispChunk takes the text first. The text is stored with its closing zero byte, 12 bytes
    // for 11 letters.
    EXPECT_EQ(disp, (std::vector<std::pair<std::uint32_t, Bytes>>{{CF_DIB, bitmap}, {CF_TEXT, text}}));
    EXPECT_EQ(loadWave(dir.file("tagged.wav")).data, pattern(8000));

    // Changing the text keeps one text chunk; the samples stay as they are.
    back.SetDispChunk("Next", nullptr);
    back.SetInfoChunk("IART", "");
    back.SaveToFile(dir.file("retagged.wav"));
    TMMWave again;
    again.SetFileName(dir.file("retagged.wav"));
    EXPECT_EQ(again.GetInfoChunk("IART"), "");
    EXPECT_EQ(again.GetInfoChunk("INAM"), "A Song");
    // This has to be an assertion, because back() on an empty list is undefined. The text is the
    // last node, as in the first save.
    ASSERT_EQ(again.GetPWaveIOCB()->lpDisp->nodes.size(), 2u);
    EXPECT_EQ(RiffDispData(again.GetPWaveIOCB()->lpDisp->nodes.back()), (Bytes{'N', 'e', 'x', 't', 0}));

    for (const char* id : {"IXYZ", "IAR", ""}) {
        EXPECT_EQ(errorOf([&] { w.SetInfoChunk(id, "x"); }), std::string("InfoChunk ") + id + " not found");
        EXPECT_EQ(errorOf([&] { (void)w.GetInfoChunk(id); }), std::string("InfoChunk ") + id + " not found");
    }
}

TEST(WaveWriting, MemoryWaveStreamsItsImageUnchanged) {
    TempFolder dir;
    // The LIST chunk stands between the format and the data, so the loader must walk the chunks
    // rather than expect the samples right after the format.
    Bytes chunks = chunk("fmt ", fmtBody(1, 2, 44100, 16));
    append(chunks, chunk("LIST", [] {
               Bytes b;
               putId(b, "INFO");
               append(b, chunk("INAM", Bytes{'T', 'u', 'n', 'e', 0}));
               return b;
           }()));
    append(chunks, chunk("data", pattern(4000)));
    const Bytes image = riff(chunks);
    // Built from iterators, so the zero bytes in the image are kept; a string made from a plain
    // character pointer would end at the first one.
    const std::string text(image.begin(), image.end());

    TMMMemoryWave m;
    ASSERT_TRUE(m.Wave().IsMemoryWave());
    std::istringstream in(text);
    m.Wave().LoadFromStream(in);
    EXPECT_EQ(m.Wave().GetLengthSamples(), 1000);
    EXPECT_EQ(m.Wave().GetInfoChunk("INAM"), "Tune");
    ASSERT_NE(m.Wave().GetPWaveData(), nullptr);
    EXPECT_EQ(Bytes(m.Wave().GetPWaveData(), m.Wave().GetPWaveData() + 4000), pattern(4000));
    std::ostringstream out;
    m.Wave().SaveToStream(out);
    // The comparison covers the whole image, headers and LIST chunk included, so the stream must
    // give back the bytes as loaded and not a newly composed file.
    EXPECT_EQ(out.str(), text);

    // The stored form: written and read back by another memory wave.
    std::stringstream stored;
    // The test sets no layout for the stored form; it only requires that ReadData takes what
    // WriteData made. A stringstream keeps separate read and write positions, so the second wave
    // reads from the beginning without a rewind.
    m.Wave().WriteData(stored);
    TMMMemoryWave copy;
    copy.Wave().ReadData(stored);
    std::ostringstream again;
    copy.Wave().SaveToStream(again);
    EXPECT_EQ(again.str(), text);

    // It plays like a file.
    m.Wave().OpenFile();
    Bytes read(4000);
    EXPECT_EQ(m.Wave().ReadDataBytes(read.data(), 4000), 4000);
    EXPECT_EQ(read, pattern(4000));
    m.Wave().CloseFile();

    // A save makes a file of it.
    m.Wave().SaveToFile(dir.file("saved.wav"));
    EXPECT_EQ(loadWave(dir.file("saved.wav")).data, pattern(4000));

    // An empty memory wave stores nothing; a file wave neither loads nor stores.
    TMMMemoryWave empty;
    std::ostringstream none;
    empty.Wave().WriteData(none);
    EXPECT_TRUE(none.str().empty());
    // Without an image a memory wave answers with a null pointer, while a file wave raises an
    // error for the same call, as checked below.
    EXPECT_EQ(empty.Wave().GetPWaveData(), nullptr);
    TMMWave fileWave;
    std::istringstream in2(text);
    fileWave.LoadFromStream(in2);
    EXPECT_TRUE(fileWave.GetEmpty());
    // The stream is reused from the empty memory wave, which left it empty, so text found in it
    // now could only come from this call. Both stream calls on a file wave do nothing and raise
    // nothing.
    fileWave.SaveToStream(none);
    EXPECT_TRUE(none.str().empty());
    EXPECT_EQ(errorOf([&] { (void)fileWave.GetPWaveData(); }), "This is not a MemoryWave");

    std::istringstream bad("RIFF....not a wave");
    EXPECT_EQ(errorOf([&] { m.Wave().LoadFromStream(bad); }), "Error reading wave file");
}

TEST(WaveWriting, MemoryWaveRefusesWritingAndLoadsFilesByTheirFullName) {
    TempFolder dir;
    const std::string path = makeWave(dir, "in.wav", 1000);
    writeFile(dir.file("text.wav"), Bytes{'h', 'e', 'l', 'l', 'o'});
    ::mkdir(dir.file("sub").c_str(), 0755);
    TMMMemoryWave m;
    // The folder sub must exist, since the system looks up each part of a path, even one that is
    // left again by "..".
    m.Wave().SetFileName(dir.path() + "/sub/../in.wav");
    EXPECT_EQ(m.Wave().GetLengthSamples(), 1000);
    EXPECT_EQ(Bytes(m.Wave().GetPWaveData(), m.Wave().GetPWaveData() + 4000), pattern(4000));
    // The file itself is only read, and may go.
    EXPECT_EQ(readFile(path), wavePCM(pattern(4000), 2, 44100, 16));
    ::unlink(path.c_str());
    EXPECT_EQ(m.Wave().GetLengthSamples(), 1000);

    WAVEFORMATEX f;
    pcmBuildWaveHeader(f, 16, 2, 44100);
    const Bytes b = pattern(16);
    // The first four calls are refused because a memory wave cannot be written. The last two fail
    // while loading: text.wav can be read but is no wave, gone.wav does not exist, and each has
    // its own message.
    struct Case {
        const char* what;
        std::function<void()> call;
        const char* text;
    } cases[] = {
        {"WriteDataBytes", [&] { m.Wave().WriteDataBytes(b.data(), 16); }, "Can't write to MemoryWave"},
        {"WriteDataSamples", [&] { m.Wave().WriteDataSamples(b.data(), 4); }, "Can't write to MemoryWave"},
        {"CreateFile", [&] { m.Wave().CreateFile(dir.file("c.wav"), &f); }, "Can't write to MemoryWave"},
        {"SetPWaveFormat", [&] { m.Wave().SetPWaveFormat(&f); }, "Can't write to MemoryWave"},
        {"a file that is no wave", [&] { m.Wave().SetFileName(dir.file("text.wav")); },
         "Invalid wave file..."},
        {"a missing file", [&] { m.Wave().SetFileName(dir.file("gone.wav")); }, "Error reading wave file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(errorOf(c.call), c.text);
        // Checked after each case on the same wave, so a failed load must not drop the old image
        // before the new file has proved good.
        EXPECT_EQ(m.Wave().GetLengthSamples(), 1000) << "the image stays";
    }
    EXPECT_FALSE(wioFileExists(dir.file("c.wav")));
    // An empty name discards the image, but the object remains a memory wave and does not turn
    // into a file wave.
    m.Wave().SetFileName("");
    EXPECT_TRUE(m.Wave().GetEmpty());
    EXPECT_TRUE(m.Wave().IsMemoryWave());
}

TEST(WaveWriting, DiskCheckAsksForTheBlockTheBufferAnd10240BytesMore) {
    TempFolder dir;
    EXPECT_TRUE(waveDiskHasRoom(dir.path().c_str(), 1000, 32768));
    // A folder that cannot be queried, or a null path, counts as having no room; the caller gets
    // false and not an error.
    EXPECT_FALSE(waveDiskHasRoom(dir.file("missing").c_str(), 1000, 32768));
    EXPECT_FALSE(waveDiskHasRoom(nullptr, 1, 0));
    // 2 to the power of 62 is about 4.6e18 bytes, more than a real disk offers, yet half of the
    // signed 64-bit range is still free, so adding 10240 to it does not overflow.
    EXPECT_FALSE(waveDiskHasRoom(dir.path().c_str(), std::int64_t{1} << 62, 0));
}
