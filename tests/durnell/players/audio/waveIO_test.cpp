/*
 * Checks the wio functions that convert between bytes, frames and milliseconds, parse RIFF images
 * and raw files into a control block, and read, seek and write the audio behind it. Input files
 * are built byte by byte with the fixture helpers, so a test can give a header sizes that its body
 * does not have. Reading goes in a fixed order: a build or read call fills the block and leaves
 * its file closed, wioWaveOpen comes before seeks and reads, and wioWaveClose resets the position.
 * Writing goes from wioCreateFileInfo through wioWriteFileInfo and the data writes to
 * wioWaveClose, after which the file is read back through a second block.
 */
#include "durnell/players/audio/chunkIO.h"
#include "durnell/players/audio/pcmRoutines.h"
#include "durnell/players/audio/waveIO.h"

#include "readerFixtures.h"

#include <gtest/gtest.h>

#include <dirent.h>

using namespace audio;
using namespace readertest;

namespace {

// The struct starts uninitialised, so its values come from pcmBuildWaveHeader. It is returned by
// value, which lets a test spoil single fields of its own copy.
WAVEFORMATEX pcm(int bits, int channels, int rate) {
    WAVEFORMATEX f;
    pcmBuildWaveHeader(f, bits, channels, rate);
    return f;
}

// Passed to wioReadFileInfo as the form a file on disk must have; the memory reader takes no such
// argument.
constexpr std::uint32_t WAVE = fourCC('W', 'A', 'V', 'E');

// Tests that go on to read audio keep the image alive as long as the block. The one that passes a
// temporary image looks at header fields only.
int readMem(PWAVEIOCB& p, const Bytes& image) {
    return wioBuildFileInfoFromMem(p, image.data(), image.size());
}

// Reads everything a control block yields, in pieces of `piece` bytes.
Bytes readAll(TWAVEIOCB* p, std::int32_t piece = 1000) {
    // Both 0 and -1 end the loop, so a failed read looks like the end of the data; callers
    // therefore compare the size or the bytes they got. The last piece may be short, and only the
    // n bytes delivered are appended.
    Bytes out;
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(piece));
    for (;;) {
        const std::int32_t n = wioWaveReadData(p, buf.data(), piece);
        if (n <= 0)
            break;
        out.insert(out.end(), buf.begin(), buf.begin() + n);
    }
    return out;
}

} // namespace

// ---- conversions and names

TEST(WaveConversions, TableOfCases) {
    // The expected numbers below follow from these formats: s16 has 4-byte frames and 176400 bytes
    // per second, m8 has 1-byte frames and 8000, s16k48 has 4-byte frames and 192000.
    const WAVEFORMATEX s16 = pcm(16, 2, 44100), m8 = pcm(8, 1, 8000), s16k48 = pcm(16, 2, 48000);
    // The plain and the 64-bit conversions round differently. 3 bytes of s16 are 0.75 frame, which
    // gives 1 in the plain version and 0 in the 64-bit one. 12 bytes of m8 last 1.5 ms and become
    // 2. One ms of s16 is 176.4 bytes, brought to 176 so that it stays a multiple of the 4-byte
    // frame. Ten hours at 48 kHz are 1728000000 frames, and multiplying that by 1000 needs more
    // than 32 bits.
    struct Case {
        const char* what;
        std::int64_t got, want;
    } cases[] = {
        {"3 bytes of 16-bit stereo are 1 frame (0.75 rounded)", wioBytesToSamples(&s16, 3), 1},
        {"1 byte of 16-bit stereo is 0 frames", wioBytesToSamples(&s16, 1), 0},
        {"2 bytes of 16-bit stereo are 1 frame (half up)", wioBytesToSamples(&s16, 2), 1},
        {"frames to bytes", wioSamplesToBytes(&s16, 441), 1764},
        {"bytes per sample", wioBytesPerSample(&s16), 4},
        {"bytes to ms", wioBytesToTime(&s16k48, 192000), 1000},
        {"bytes to ms rounded half up", wioBytesToTime(&m8, 12), 2},
        {"frames to ms", wioSamplesToTime(&s16k48, 12000), 250},
        {"ms to frames", wioTimeToSamples(&s16, 10), 441},
        {"ms to bytes up to the frame size", wioTimeToBytes(&s16, 1), 176},
        {"ms to bytes 48k", wioTimeToBytes(&s16k48, 100), 19200},
        {"64: bytes to frames truncates", wioBytesToSamples64(&s16, 3), 0},
        {"64: ms to frames truncates", wioTimeToSamples64(&s16, 1), 44},
        {"64: frames to bytes on a frame multiple", wioSamplesToBytes64(&s16, 1), 4},
        {"64: large count", wioSamplesToTime64(&s16k48, 48000LL * 3600 * 10), 36000000},
        {"64: ms to bytes", wioTimeToBytes64(&s16k48, 1), 192},
        {"no format", wioBytesToSamples(nullptr, 100), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want) << c.what;

    // Only the two rates are cleared. The block alignment is still 4, so 100 bytes could be
    // divided into 25 frames, yet the expected result is 0: a format without rates converts to
    // nothing, even where the rate is not the divisor.
    WAVEFORMATEX zero = s16;
    zero.nAvgBytesPerSec = 0;
    zero.nSamplesPerSec = 0;
    EXPECT_EQ(wioBytesToSamples(&zero, 100), 0);
    EXPECT_EQ(wioSamplesToBytes(&zero, 100), 0);
    EXPECT_EQ(wioTimeToBytes(&zero, 100), 0);
}

// Two tags may share one name, and a tag outside the known ones, 0 included, gives "Unknown"
// rather than an empty string.
TEST(WaveConversions, FormatNamesAndTexts) {
    struct Case {
        std::uint16_t tag;
        const char* name;
    } cases[] = {
        {0x0011, "IMA ADPCM"}, {0x0001, "PCM"},       {0x0055, "MPEG Layer-3"},           {0x0050, "MPEG 1"},
        {0x0209, "Dolby AC2"}, {0x0030, "Dolby AC2"}, {0xFFFF, "*DEVELOPMENT ONLY TAG*"}, {0x1234, "Unknown"},
        {0x0000, "Unknown"}};
    for (const Case& c : cases) {
        // A full PCM format with just its tag exchanged: the name has to follow the tag and not
        // the bits, channels or rate.
        WAVEFORMATEX f = pcm(16, 2, 44100);
        f.wFormatTag = c.tag;
        std::string s;
        wioGetFormatName(&f, s);
        EXPECT_EQ(s, c.name) << c.tag;
    }
    std::string s;
    wioGetFormatName(nullptr, s);
    EXPECT_EQ(s, "Unknown");

    // The rate is shown in kHz with three decimals, so 44100 becomes 44.100. One and two channels
    // are written as words, four as a number.
    WAVEFORMATEX f = pcm(16, 2, 44100);
    wioGetFormat(&f, s);
    EXPECT_EQ(s, "44.100 kHz, 16 Bit, Stereo");
    f = pcm(8, 1, 8000);
    wioGetFormat(&f, s);
    EXPECT_EQ(s, "8.000 kHz, 8 Bit, Mono");
    f = pcm(16, 4, 48000);
    wioGetFormat(&f, s);
    EXPECT_EQ(s, "48.000 kHz, 16 Bit, 4 Channels");
    // s still holds the four-channel text here, so a null format must overwrite the string and not
    // just return.
    wioGetFormat(nullptr, s);
    EXPECT_EQ(s, "Unknown");

    // 18 bytes are the 16 of the plain PCM fields plus the 2 of cbSize; a null format has size 0.
    EXPECT_EQ(wioSizeOfWaveFormat(nullptr), 0u);
    f = pcm(16, 2, 44100);
    f.cbSize = 7; // ignored for PCM
    EXPECT_EQ(wioSizeOfWaveFormat(&f), 18u);
    // The copy of a PCM format ends after 18 bytes, so a cbSize of 7 carried over would announce
    // extra bytes that the copy does not hold. It has to come out as 0.
    EXPECT_EQ(reinterpret_cast<const WAVEFORMATEX*>(wioCopyWaveFormat(&f).data())->cbSize, 0);
}

// ---- RIFF parsing

TEST(WaveRiff, WellFormedFileWithChunksAround) {
    // The body of a LIST chunk begins with its four-letter list type, and the sub-chunks follow
    // it.
    Bytes info;
    append(info, Bytes{'I', 'N', 'F', 'O'});
    Bytes text = {'A', 'b', 'c', 0};
    append(info, chunk("INAM", text));
    Bytes chunks = chunk("fmt ", fmtBody(1, 2, 44100, 16));
    append(chunks, chunk("LIST", info));
    // Four bytes of 9 claim 151587081 samples. The count must come from the data instead: 4000
    // bytes / 4 bytes per frame = 1000.
    append(chunks, chunk("fact", Bytes{9, 9, 9, 9}));
    const Bytes data = pattern(4000);
    append(chunks, chunk("data", data));
    // A chunk behind the data counts towards the file size but must not be read as audio, which
    // the comparison of readAll with data would show.
    append(chunks, chunk("junk", Bytes(10, 7)));
    const Bytes image = riff(chunks);

    PWAVEIOCB p;
    ASSERT_EQ(readMem(p, image), WIOERR_NOERROR);
    EXPECT_EQ(p->dwDataBytes, 4000u);
    EXPECT_EQ(p->dwDataSamples, 1000u); // the fact count is replaced
    // An exclusive end: the last frame that can be read is 999.
    EXPECT_EQ(p->dwLastSample, 1000u);
    EXPECT_EQ(p->dwFileSize, image.size());
    ASSERT_TRUE(p->lpInfo);
    EXPECT_EQ(RiffInfoText(p->lpInfo.get(), *RiffFindPIINFO(p->lpInfo.get(), fourCC('I', 'N', 'A', 'M'))),
              "Abc");
    EXPECT_FALSE(p->hFile); // closed again
    // Parsing leaves the block without an open file, so reading needs this call first.
    ASSERT_EQ(wioWaveOpen(p.get()), WIOERR_NOERROR);
    EXPECT_EQ(readAll(p.get()), data);
    EXPECT_EQ(wioWaveClose(p.get()), WIOERR_NOERROR);
}

// Malformed files: each is read as far as it makes sense, or refused with its code.
TEST(WaveRiff, MalformedFilesTable) {
    // Shared by the cases below: 16-bit stereo, thus 4-byte frames, and 4000 bytes or 1000 frames
    // of audio.
    const Bytes fmt = chunk("fmt ", fmtBody(1, 2, 44100, 16));
    const Bytes data = pattern(4000);
    // dataBytes counts only where result is 0. In the refused cases the block has to stay empty
    // and the 0 is not compared.
    struct Case {
        const char* what;
        Bytes image;
        int result;
        std::uint32_t dataBytes;
    };
    // The cases own their images, which keeps the memory valid while the loop at the end opens and
    // reads them.
    std::vector<Case> cases;
    {
        Bytes c = fmt;
        // The third argument of chunk replaces the size in the chunk header while the whole body
        // is still written. A size of 0 followed by data is taken to reach the end of the file.
        append(c, chunk("data", data, 0)); // a recording that was never finished
        cases.push_back({"data header says 0 bytes", riff(c), 0, 4000});
    }
    {
        Bytes c = fmt;
        append(c, chunk("data", data, 0));
        // 36 is the RIFF size of a file without audio: 4 for the form type, 24 for a 16-byte fmt
        // chunk with its header, 8 for the data header. The audio then lies outside the RIFF chunk
        // as declared and must still be found.
        cases.push_back({"data and RIFF sizes never finished", riff(c, 36), 0, 4000});
    }
    {
        Bytes c = fmt;
        // A size this close to 2^32 wraps around when it is added to an offset in 32 bits. It has
        // to be cut to the 4000 bytes that are there.
        append(c, chunk("data", data, 0xFFFFFFF0u));
        cases.push_back({"huge data size", riff(c), 0, 4000});
    }
    {
        Bytes c = fmt;
        append(c, chunk("data", data));
        cases.push_back({"huge RIFF size", riff(c, 0xFFFFFFF0u), 0, 4000});
    }
    {
        Bytes c = chunk("fmt ", fmtBody(1, 2, 44100, 16), 0xFFFFFF00u);
        cases.push_back({"huge fmt size (cut to the file, then no data)", riff(c), 101, 0});
    }
    {
        Bytes c = fmt;
        // 1001 bytes are 250 frames and one byte over. The RIFF reader drops the odd byte, unlike
        // the raw reader tested further down, which keeps it in dwDataBytes.
        append(c, chunk("data", Bytes(data.begin(), data.begin() + 1001)));
        cases.push_back({"data not a whole number of frames", riff(c), 0, 1000});
    }
    {
        // Without channels a frame has no bytes, so the data could not be counted in frames.
        Bytes c = chunk("fmt ", fmtBody(1, 0, 44100, 16));
        append(c, chunk("data", data));
        cases.push_back({"zero channels", riff(c), 101, 0});
    }
    {
        Bytes c = chunk("fmt ", fmtBody(1, 2, 0, 16));
        append(c, chunk("data", data));
        cases.push_back({"zero rate", riff(c), 101, 0});
    }
    {
        Bytes c = chunk("fmt ", Bytes(16, 0));
        append(c, chunk("data", data));
        cases.push_back({"zeroed format", riff(c), 101, 0});
    }
    {
        // The last two arguments are the byte rate and the block alignment. For PCM they can be
        // worked out from channels, bits and rate; for a compressed format they cannot, so a zero
        // alignment is refused and not repaired.
        Bytes c = chunk("fmt ", fmtBody(0x11, 1, 22050, 4, 0, 0));
        append(c, chunk("data", data));
        cases.push_back({"non-PCM with zero block alignment", riff(c), 101, 0});
    }
    {
        Bytes c = chunk("data", data);
        cases.push_back({"no fmt chunk", riff(c), 101, 0});
    }
    cases.push_back({"fmt but no data", riff(fmt), 101, 0});
    cases.push_back({"not RIFF", Bytes{'R', 'I', 'F', 'X', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}, 106, 0});
    cases.push_back({"RIFF of another form",
                     [&] {
                         // Built as a valid file first. The form type sits at offset 8, behind
                         // "RIFF" and the 4-byte size, so just that field differs.
                         Bytes b = riff(fmt);
                         std::memcpy(b.data() + 8, "AVI ", 4);
                         return b;
                     }(),
                     106, 0});
    cases.push_back({"truncated in the RIFF header", Bytes{'R', 'I', 'F', 'F', 4, 0}, 106, 0});
    {
        Bytes b = riff(fmt);
        // The fmt header still announces its full size although the last 6 bytes of the body are
        // gone.
        b.resize(b.size() - 6); // the fmt chunk is cut
        cases.push_back({"truncated inside the fmt chunk", b, 101, 0});
    }
    {
        Bytes c = fmt;
        append(c, chunk("data", data));
        Bytes b = riff(c);
        // The header goes on claiming 4000 bytes; 3000 remain, which are 750 whole frames.
        b.resize(b.size() - 1000);
        cases.push_back({"truncated inside the data", b, 0, 3000});
    }
    {
        Bytes c = fmt;
        append(c, chunk("data", data));
        // The second format is 8-bit mono. If it replaced the first, the frame size would change
        // under data already found, so the first fmt and data pair has to stand.
        append(c, chunk("fmt ", fmtBody(1, 1, 8000, 8)));
        append(c, chunk("data", pattern(100, 5)));
        cases.push_back({"a second fmt ends the scan", riff(c), 0, 4000});
    }
    {
        Bytes info = {'I', 'N', 'F', 'O'};
        // The sub-chunk claims 5000 bytes and brings 2. The file is refused with 3 although its
        // fmt and data chunks are sound.
        append(info, chunk("INAM", Bytes{'x', 0}, 5000)); // the sub-chunk runs past its list
        Bytes c = fmt;
        append(c, chunk("LIST", info));
        append(c, chunk("data", data));
        cases.push_back({"INFO sub-chunk overruns its list", riff(c), 3, 0});
    }
    {
        Bytes c = fmt;
        // A DISP body starts with a 4-byte type, and here there are only 2 bytes.
        append(c, chunk("DISP", Bytes{1, 0})); // shorter than its type
        append(c, chunk("data", data));
        cases.push_back({"DISP chunk without its type", riff(c), 3, 0});
    }
    for (const Case& c : cases) {
        // A new, empty block for each case, so a block found after a failure could not be left
        // over from the case before.
        PWAVEIOCB p;
        EXPECT_EQ(readMem(p, c.image), c.result) << c.what;
        if (c.result == 0) {
            ASSERT_TRUE(p) << c.what;
            EXPECT_EQ(p->dwDataBytes, c.dataBytes) << c.what;
            ASSERT_EQ(wioWaveOpen(p.get()), WIOERR_NOERROR) << c.what;
            // Reading the audio back checks that the corrected size also limits the reads and is
            // not just a corrected field.
            EXPECT_EQ(readAll(p.get()).size(), c.dataBytes) << c.what;
            wioWaveClose(p.get());
        } else {
            EXPECT_FALSE(p) << c.what;
        }
    }
}

TEST(WaveRiff, WrongRatesOfPcmAreRecomputed) {
    // The right values are 2 channels * 16 bits / 8 = 4 bytes per frame and 44100 * 4 = 176400
    // bytes per second. With the alignment of 3 from the file, 4000 bytes would count as 1333
    // frames and not 1000.
    Bytes c = chunk("fmt ", fmtBody(1, 2, 44100, 16, /*avg*/ 12345, /*align*/ 3));
    append(c, chunk("data", pattern(4000)));
    PWAVEIOCB p;
    ASSERT_EQ(readMem(p, riff(c)), WIOERR_NOERROR);
    EXPECT_EQ(p->wfx()->nBlockAlign, 4);
    EXPECT_EQ(p->wfx()->nAvgBytesPerSec, 176400u);
    EXPECT_EQ(p->dwDataSamples, 1000u);
}

TEST(WaveRiff, MemoryAndAddressNamesAndResources) {
    PWAVEIOCB p;
    EXPECT_EQ(wioBuildFileInfoFromMem(p, nullptr, 10), WIOERR_FILEERROR);
    const Bytes image = wavePCM(pattern(400), 2, 44100, 16);
    // A valid pointer with length 0 is refused just like a null pointer with a length.
    EXPECT_EQ(wioBuildFileInfoFromMem(p, image.data(), 0), WIOERR_FILEERROR);
    EXPECT_EQ(wioBuildFileInfoFromResource(p, "WAVE1"), WIOERR_FILEERROR);
    // A name is never read as an address.
    char name[64];
    // The address is that of a valid, living wave image, so a reader that did follow the name
    // would succeed and fail the test.
    std::snprintf(name, sizeof name, "POINTER://%p", static_cast<const void*>(image.data()));
    EXPECT_EQ(wioReadFileInfo(p, name, WAVE, WIOF_FILE), WIOERR_FILEERROR);
    EXPECT_EQ(wioReadFileInfo(p, "resource://WAVE1", WAVE, WIOF_FILE), WIOERR_FILEERROR);
    EXPECT_FALSE(wioIsWaveFile("pointer://0", WIOF_FILE));
    // The prefix is recognised in either case and also behind other characters.
    EXPECT_TRUE(wioIsAddressName("x/Pointer://1"));
    EXPECT_FALSE(wioIsAddressName("/audio/1234.kub"));
}

// ---- raw files

TEST(WaveRaw, KubLikeRawFiles) {
    TempFolder dir;
    // dataBytes is what lies behind the offset, or 0 when the file ends before it. frames is that
    // size divided by 4 and rounded half up: 4002 / 4 = 1000.5 gives 1001, 4001 / 4 = 1000.25
    // gives 1000.
    struct Case {
        const char* what;
        std::size_t fileBytes;
        std::uint32_t offset;
        std::uint32_t dataBytes, frames;
    } cases[] = {
        {"256 bytes with offset 256", 256, 256, 0, 0},
        {"shorter than the offset", 100, 256, 0, 0},
        {"2 stray bytes count as a frame", 256 + 4002, 256, 4002, 1001},
        {"3 stray bytes count as a frame", 256 + 4003, 256, 4003, 1001},
        {"1 stray byte does not", 256 + 4001, 256, 4001, 1000},
        {"full header", 2048 + 4000, 2048, 4000, 1000},
    };
    for (const Case& c : cases) {
        const std::string path = dir.file("raw.kub");
        writeFile(path, pattern(c.fileBytes));
        PWAVEIOCB p;
        // A raw file has no header to parse, so the format and the start of the audio come from
        // the arguments.
        ASSERT_EQ(wioBuildFileInfoFromRAW(p, path, c.offset, 16, 2, 44100), WIOERR_NOERROR) << c.what;
        EXPECT_EQ(p->dwFlags, WIOF_RAW) << c.what;
        EXPECT_EQ(p->dwDataBytes, c.dataBytes) << c.what;
        EXPECT_EQ(p->dwDataSamples, c.frames) << c.what;
        ASSERT_EQ(wioWaveOpen(p.get()), WIOERR_NOERROR) << c.what;
        // For 4002 bytes the 1001 frames would need 4004, so the end of the file stops the read at
        // 4002. For 4001 bytes the 1000 frames stop it at 4000 and the stray byte is not
        // delivered.
        const Bytes got = readAll(p.get(), 1000);
        // Reads stop at the end of the file or of the whole frames, whichever comes first.
        EXPECT_EQ(got.size(), std::min(c.dataBytes, c.frames * 4)) << c.what;
        if (!got.empty()) {
            // The first byte read must be the one at the offset, which shows that the header is
            // skipped exactly once.
            EXPECT_EQ(got[0], pattern(c.fileBytes)[c.offset]) << c.what;
        }
        std::uint8_t b[8];
        // At the end a read gives -1, not 0, and so it does for the cases that had no audio at
        // all.
        EXPECT_EQ(wioWaveReadData(p.get(), b, 8), -1) << c.what;
        wioWaveClose(p.get());
    }
    PWAVEIOCB p;
    EXPECT_EQ(wioBuildFileInfoFromRAW(p, dir.file("missing.kub"), 256, 16, 2, 44100), WIOERR_FILEERROR);
    writeFile(dir.file("x.kub"), pattern(1000));
    // The file exists and is long enough, so the zero channel count is what makes this fail.
    EXPECT_EQ(wioBuildFileInfoFromRAW(p, dir.file("x.kub"), 256, 16, 0, 44100), WIOERR_FILEERROR);
}

TEST(WaveRaw, OpenedReadOnly) {
    TempFolder dir;
    const std::string path = dir.file("ro.kub");
    writeFile(path, pattern(256 + 400));
    // Without root rights a file of this mode cannot be opened for writing, so an open that asked
    // for write access would fail outright. Writable() checks the same for a user whom the mode
    // does not stop.
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    PWAVEIOCB p;
    ASSERT_EQ(wioBuildFileInfoFromRAW(p, path, 256, 16, 2, 44100), WIOERR_NOERROR);
    ASSERT_EQ(wioWaveOpen(p.get()), WIOERR_NOERROR);
    EXPECT_FALSE(p->hFile->Writable());
    EXPECT_EQ(readAll(p.get()).size(), 400u);
    wioWaveClose(p.get());
    // A RIFF file on disk opened for reading is read-only as well.
    const std::string wav = dir.file("ro.wav");
    writeFile(wav, wavePCM(pattern(400), 2, 44100, 16));
    ASSERT_EQ(::chmod(wav.c_str(), 0444), 0);
    ASSERT_EQ(wioReadFileInfo(p, wav, WAVE, WIOF_FILE), WIOERR_NOERROR);
    ASSERT_EQ(wioWaveOpen(p.get()), WIOERR_NOERROR);
    EXPECT_FALSE(p->hFile->Writable());
    wioWaveClose(p.get());
}

// ---- positions and reads

TEST(WavePositions, SeekAndReadTable) {
    const Bytes data = pattern(4000); // 1000 frames of 16-bit stereo
    const Bytes image = wavePCM(data, 2, 44100, 16);
    // bytesLeft is (1000 - position) * 4. Frame 5000 is brought back to 999, the last one, which
    // leaves 4 bytes, so that a read after the seek still delivers a frame.
    struct Case {
        const char* what;
        std::int64_t frame;
        int result;
        std::uint32_t position, bytesLeft;
    } cases[] = {
        {"start", 0, 0, 0, 4000},
        {"middle", 250, 0, 250, 3000},
        {"beyond the window goes to its last frame", 5000, 0, 999, 4},
        {"-1 fails", -1, 106, 0, 0},
    };
    for (const Case& c : cases) {
        PWAVEIOCB p;
        ASSERT_EQ(readMem(p, image), 0);
        ASSERT_EQ(wioWaveOpen(p.get()), 0);
        EXPECT_EQ(wioWaveSetPosition(p.get(), c.frame), c.result) << c.what;
        if (c.result == 0) {
            EXPECT_EQ(p->dwPosition, c.position) << c.what;
            EXPECT_EQ(p->dwBytesLeft, c.bytesLeft) << c.what;
            std::uint8_t b[4];
            ASSERT_EQ(wioWaveReadData(p.get(), b, 4), 4);
            // Frame n starts at byte n * 4 of the data; for frame 250 that is byte 1000.
            EXPECT_EQ(b[0], data[c.position * 4]) << c.what;
        }
        wioWaveClose(p.get());
    }
}

TEST(WavePositions, ReadsPastTheEndAndWindows) {
    const Bytes image = wavePCM(pattern(4000), 2, 44100, 16);
    PWAVEIOCB p;
    ASSERT_EQ(readMem(p, image), 0);
    ASSERT_EQ(wioWaveOpen(p.get()), 0);
    ASSERT_EQ(wioWaveSetPosition(p.get(), 850), 0); // 600 bytes remain
    std::vector<std::uint8_t> b(1000);
    // (1000 - 850) * 4 = 600, so the request for 1000 is answered with a short count. Only the
    // read after it, with nothing left, gives -1.
    EXPECT_EQ(wioWaveReadData(p.get(), b.data(), 1000), 600);
    EXPECT_EQ(p->dwBytesLeft, 0u);
    EXPECT_EQ(p->dwPosition, 1000u);
    EXPECT_EQ(wioWaveReadData(p.get(), b.data(), 1000), -1);

    // A window of frames 100 .. 200.
    EXPECT_EQ(wioWaveSetFirstSample(p.get(), 1000), WIOERR_BADPARAM);
    // The last sample is an exclusive end. 1000 is therefore the highest value allowed for it and
    // 1001 is not, while a first sample of 1000 would leave an empty window.
    EXPECT_EQ(wioWaveSetLastSample(p.get(), 1001), WIOERR_BADPARAM);
    ASSERT_EQ(wioWaveSetLastSample(p.get(), 200), 0);
    // The reads above had used up the data. The 400 bytes left after this call, (200 - 100) * 4,
    // show that setting the first sample also moves the position into the window.
    ASSERT_EQ(wioWaveSetFirstSample(p.get(), 100), 0);
    EXPECT_EQ(p->dwBytesLeft, 400u);
    ASSERT_EQ(wioWaveSetPosition(p.get(), 0), 0);
    // Six reads of 64 bytes and a last one of 16 make up the window; nothing behind frame 200 may
    // follow.
    EXPECT_EQ(readAll(p.get(), 64).size(), 400u);
    EXPECT_EQ(wioWaveReadSamples(p.get(), b.data(), 10), -1);

    // The direct read through the buffer gives the same bytes.
    ASSERT_EQ(wioWaveSetPosition(p.get(), 0), 0);
    std::vector<std::uint8_t> d(400);
    EXPECT_EQ(wioWaveReadDataDirect(p.get(), d.data(), 400), 400);
    // Position 0 means the first frame of the window. That is frame 100, at byte 400 of the data.
    EXPECT_TRUE(std::equal(d.begin(), d.end(), pattern(4000).begin() + 400));
    // The position counts from the start of the window as well: 400 bytes read are 100 frames, not
    // frame 200 of the file.
    EXPECT_EQ(p->dwPosition, 100u);
    wioWaveClose(p.get());
    EXPECT_EQ(p->dwPosition, 0u);
    EXPECT_EQ(wioWaveReadData(p.get(), b.data(), 10), -1); // closed
}

// ---- writing

TEST(WaveWrite, WrittenFileReadsBack) {
    TempFolder dir;
    const std::string path = dir.file("out.wav");
    const WAVEFORMATEX f = pcm(16, 2, 48000);
    PWAVEIOCB p;
    ASSERT_EQ(wioCreateFileInfo(p, &f), 0);
    // A newly created block already has an INFO list with an INAM entry, so the entry is looked up
    // and changed, not inserted.
    TInfoData* name = RiffFindPIINFO(p->lpInfo.get(), fourCC('I', 'N', 'A', 'M'));
    ASSERT_TRUE(name);
    RiffModifyINFO(p->lpInfo.get(), name, RIFF_STATE_CHANGED, std::string("Morning show"), 0);
    // The text goes in without a terminating zero; the check of the file read back expects one to
    // have been added.
    RiffInsertDISP(p->lpDisp.get(), RiffCreateDISP(RIFF_STATE_CHANGED, CF_TEXT, {}, Bytes{'H', 'i'}));
    ASSERT_EQ(wioWriteFileInfo(p, path), 0);
    const Bytes data = tone16(4801, 2); // odd byte count? no: 19204 bytes
    // The data is split over the two ways of writing. The direct write has to land behind the
    // 10000 bytes of the first call, and both must add to the same counters: 10000 + 9204 = 19204
    // bytes, or 4801 frames.
    ASSERT_EQ(wioWaveWriteData(p.get(), data.data(), 10000), 10000);
    ASSERT_EQ(wioWaveWriteDataDirect(p.get(), data.data() + 10000, 9204), 9204);
    EXPECT_EQ(p->dwDataBytes, data.size());
    EXPECT_EQ(p->dwDataSamples, 4801u);
    ASSERT_EQ(wioWaveClose(p.get()), 0);
    // Compared after closing, when the file on disk is complete.
    EXPECT_EQ(p->dwFileSize, readFile(path).size());

    PWAVEIOCB r;
    ASSERT_EQ(wioReadFileInfo(r, path, WAVE, WIOF_FILE), 0);
    EXPECT_EQ(r->dwDataSamples, 4801u);
    EXPECT_EQ(r->wfx()->nSamplesPerSec, 48000u);
    EXPECT_EQ(RiffInfoText(r->lpInfo.get(), *RiffFindPIINFO(r->lpInfo.get(), fourCC('I', 'N', 'A', 'M'))),
              "Morning show");
    ASSERT_EQ(r->lpDisp->nodes.size(), 1u);
    EXPECT_EQ(r->lpDisp->nodes.front().type, CF_TEXT);
    EXPECT_EQ(r->lpDisp->nodes.front().data, (Bytes{'H', 'i', 0}));
    ASSERT_EQ(wioWaveOpen(r.get()), 0);
    EXPECT_EQ(readAll(r.get(), 4096), data);
    wioWaveClose(r.get());

    // Writing to a raw or a closed stream is refused.
    EXPECT_EQ(wioWaveWriteData(r.get(), data.data(), 4), -1);
    EXPECT_EQ(wioWriteFileInfo(r, ""), WIOERR_BADPARAM);
}

TEST(WaveWrite, NonPcmGetsAFactChunk) {
    TempFolder dir;
    const std::string path = dir.file("adpcm.wav");
    const Bytes body = fmtBody(0x11, 1, 22050, 4, 11100, 512, Bytes{0xF9, 0x03});
    // This block serves only to supply a non-PCM format with extra bytes behind its header.
    PWAVEIOCB src;
    Bytes c = chunk("fmt ", body);
    append(c, chunk("data", pattern(1024)));
    const Bytes image = riff(c);
    ASSERT_EQ(readMem(src, image), 0);
    PWAVEIOCB p;
    ASSERT_EQ(wioCreateFileInfo(p, src->wfx()), 0);
    // 18 bytes of WAVEFORMATEX and the 2 extra bytes that cbSize announces.
    EXPECT_EQ(p->format.size(), 20u);
    ASSERT_EQ(wioWriteFileInfo(p, path), 0);
    ASSERT_EQ(wioWaveWriteData(p.get(), pattern(1024).data(), 1024), 1024);
    ASSERT_EQ(wioWaveClose(p.get()), 0);
    const Bytes file = readFile(path);
    // Built from a range, so zero bytes in the file do not end the string before the search.
    const std::string s(file.begin(), file.end());
    EXPECT_NE(s.find("fact"), std::string::npos);
    PWAVEIOCB r;
    ASSERT_EQ(wioReadFileInfo(r, path, WAVE, WIOF_FILE), 0);
    EXPECT_EQ(r->wfx()->wFormatTag, 0x11);
    EXPECT_EQ(r->wfx()->cbSize, 2);
    EXPECT_EQ(r->dwDataBytes, 1024u);
}

TEST(WaveWrite, SaveAndLoadWholeFiles) {
    TempFolder dir;
    const std::string path = dir.file("saved.wav");
    // The target already exists with other content, so the save has to replace it completely.
    writeFile(path, Bytes{'o', 'l', 'd'});
    const WAVEFORMATEX f = pcm(8, 1, 8000);
    // The odd length forces a pad byte into the file, which must not turn up in the loaded data.
    const Bytes data = pattern(999);
    ASSERT_EQ(wioWaveSaveFile(path, &f, data.data(), static_cast<std::uint32_t>(data.size())), 0);
    std::vector<std::uint8_t> format, loaded;
    ASSERT_EQ(wioWaveLoadFile(path, format, loaded), 0);
    EXPECT_EQ(loaded, data);
    // The saved file has 44 bytes around its data, which leaves 16 for the fmt body. The loader
    // still hands out a full 18-byte WAVEFORMATEX.
    ASSERT_EQ(format.size(), 18u);
    EXPECT_EQ(reinterpret_cast<const WAVEFORMATEX*>(format.data())->nSamplesPerSec, 8000u);

    // A failed save leaves the target as it was and no temporary file behind.
    const std::string bad = dir.file("nofolder/x.wav");
    EXPECT_EQ(wioWaveSaveFile(bad, &f, data.data(), 10), WIOERR_FILEERROR);
    EXPECT_EQ(wioWaveSaveFile(path, nullptr, data.data(), 10), WIOERR_BADPARAM);
    // 999 + 44 + 1 = 1044 bytes: the file of the successful save, untouched by the two refused
    // ones.
    EXPECT_EQ(readFile(path).size(), data.size() + 44 + 1); // + pad byte of the odd data
    int entries = 0;
    if (DIR* d = ::opendir(dir.path().c_str())) {
        while (dirent* e = ::readdir(d))
            if (e->d_name[0] != '.')
                ++entries;
        ::closedir(d);
    }
    // Only saved.wav may be there; a temporary file left by one of the saves would make it two.
    EXPECT_EQ(entries, 1);

    EXPECT_EQ(wioWaveLoadFile(dir.file("missing.wav"), format, loaded), WIOERR_FILEERROR);
    // Both vectors held the earlier result, so a failed load has to clear them.
    EXPECT_TRUE(format.empty());
    EXPECT_TRUE(loaded.empty());
}

TEST(WaveFiles, TemporaryNamesAreUnpredictableAndNeverReplace) {
    TempFolder dir;
    // The name is an input and an output: the call replaces the target's name with that of the
    // file it created. Both strings start out equal, so different results come from the call
    // alone.
    std::string a = dir.file("target.wav"), b = dir.file("target.wav");
    ASSERT_TRUE(wioFileCreateTemp(a));
    ASSERT_TRUE(wioFileCreateTemp(b));
    EXPECT_NE(a, b);
    // rfind with position 0 matches only at the start, so this is a prefix test: the new file lies
    // in the folder of its target.
    EXPECT_EQ(a.rfind(dir.path() + "/w", 0), 0u);
    EXPECT_TRUE(wioFileExists(a));
    writeFile(a, Bytes{1, 2, 3});
    std::string c = dir.file("x");
    ASSERT_TRUE(wioFileCreateTemp(c));
    EXPECT_EQ(readFile(a), (Bytes{1, 2, 3}));
    // Without a target the test does not choose the folder, so the file is deleted here and not
    // left to TempFolder.
    std::string empty;
    ASSERT_TRUE(wioFileCreateTemp(empty));
    EXPECT_TRUE(wioFileDelete(empty));
    EXPECT_FALSE(wioFileExists(empty));

    std::string s = "/a/b/c.wav";
    // The string is cut in place behind its last slash, and the result is the length that remains.
    EXPECT_EQ(wioExtractPath(s), 5u);
    EXPECT_EQ(s, "/a/b/");
}

TEST(WaveFiles, CopyUselessChunksAndInfo) {
    TempFolder dir;
    Bytes c = chunk("cue ", Bytes(28, 1));
    append(c, chunk("plst", Bytes(16, 2)));
    append(c, chunk("fmt ", fmtBody(1, 1, 8000, 8)));
    append(c, chunk("data", pattern(80)));
    const std::string src = dir.file("src.wav");
    writeFile(src, riff(c));
    PWAVEIOCB s;
    ASSERT_EQ(wioReadFileInfo(s, src, WAVE, WIOF_FILE), 0);
    // The source has to be open, because its extra chunks are copied from the file later on.
    ASSERT_EQ(wioWaveOpen(s.get()), 0);
    PWAVEIOCB d;
    ASSERT_EQ(wioCreateFileInfo(d, s->wfx()), 0);
    ASSERT_EQ(wioCopyFileInfo(d.get(), s.get()), 0);
    EXPECT_EQ(wioCopyFileInfo(nullptr, s.get()), WIOERR_BADPARAM);
    ASSERT_EQ(wioWriteFileInfo(d, dir.file("dst.wav")), 0);
    // Called after wioWriteFileInfo, when the destination file exists to take the chunks.
    EXPECT_EQ(wioWaveCopyUselessChunks(s.get(), d.get()), 0);
    // The source is left just behind its form type, at its first chunk, and not where the copying
    // ended.
    EXPECT_EQ(s->hFile->Tell(), s->ckRIFF.dwDataOffset + 4);
    // Closed before the file is read back, so that the search sees the finished file.
    wioWaveClose(d.get());
    wioWaveClose(s.get());
    const Bytes out = readFile(dir.file("dst.wav"));
    const std::string text(out.begin(), out.end());
    EXPECT_NE(text.find("cue "), std::string::npos);
    EXPECT_NE(text.find("plst"), std::string::npos);
    EXPECT_EQ(wioSetIOBufferSize(nullptr, 100), WIOERR_BADPARAM);
    EXPECT_EQ(wioFreeFileInfo(d), 0);
    // The first call empties the pointer, so a second one finds no block and reports it without
    // freeing anything twice.
    EXPECT_EQ(wioFreeFileInfo(d), WIOERR_BADPARAM);
}
