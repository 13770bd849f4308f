/*
 * Makes the bytes of cart files for tests and the reference audio to compare plays with. Samples
 * from signal, or an MPEG stream from encodeMp2, go into a Cart; build puts the header in front of
 * them, and writeFile stores the result. Header numbers go least significant byte first, PCM
 * samples most significant byte first. encodeMp2 and decodeMpeg pass their data through temporary
 * files to twolame and mpg123, which have to be on the PATH.
 */
#include "kubCarts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fstream>
#include <sstream>

namespace kubtest {

namespace {

// Writes in place and does not grow the string, so h must already reach offset + 3.
void put32(std::string& h, int offset, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        h[std::size_t(offset + i)] = char((v >> (8 * i)) & 0xFF);
}
void put16(std::string& h, int offset, std::uint16_t v) {
    h[std::size_t(offset)] = char(v & 0xFF);
    h[std::size_t(offset + 1)] = char(v >> 8);
}

std::string tempPath(const char* suffix) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kubtest-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    // mkstemp rewrites the trailing X's in a writable, null-terminated buffer, so the suffix can
    // only be added to its result.
    buf.push_back(0);
    const int fd = ::mkstemp(buf.data());
    if (fd >= 0)
        ::close(fd);
    std::string p = buf.data();
    ::unlink(p.c_str());
    return p + suffix;
}

// Waits for the program and gives its exit code, 127 when it could not be executed, or -1 when a
// signal ended it.
int run(const std::vector<std::string>& args) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const int null = ::open("/dev/null", 0);
        if (null >= 0) {
            ::dup2(null, 1);
            ::dup2(null, 2);
        }
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

int rateOfCode(int code) {
    switch (code) {
    case 0:
        return 48000;
    case 1:
        return 44100;
    case 2:
        return 32000;
    default:
        return 16000;
    }
}

std::int64_t framesFor(double seconds, int rate, int channels) {
    // A block holds 128 mono or 64 stereo frames. One second at 44100 stereo is rounded up from
    // 44100 to 44160 frames, which is 690 blocks.
    const std::int64_t perBlock = 256 / (2 * channels);
    const std::int64_t frames = std::int64_t(std::ceil(seconds * rate));
    return (frames + perBlock - 1) / perBlock * perBlock;
}

std::uint32_t blocksAt(double seconds, int rate, int channels) {
    return std::uint32_t(std::llround(seconds * rate * 2 * channels / 256.0));
}

std::vector<std::int16_t> signal(std::int64_t frames, int channels, int seed, int amplitude) {
    std::vector<std::int16_t> s(std::size_t(frames * channels));
    for (std::int64_t f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c) {
            const double phase = 2 * M_PI * double(f) * (220.0 + 110.0 * c + 37.0 * seed) / 44100.0;
            // The added term runs from -30 to 30 for seeds from 0 up, so an amplitude above 32737
            // could leave the 16-bit range.
            int v = int(amplitude * std::sin(phase)) + (int((f * 7 + c * 3 + seed) % 61) - 30);
            if (v == 0)
                v = 1;
            s[std::size_t(f * channels + c)] = std::int16_t(v);
        }
    return s;
}

std::string build(const Cart& c) {
    const bool v12 = c.version.rfind("Digital Audio Data File Version 1.2", 0) == 0;
    std::string h(v12 ? 256 : 2048, '\0');
    std::memcpy(&h[0], c.version.data(), std::min<std::size_t>(c.version.size(), 36));
    std::memcpy(&h[37], c.description.data(), std::min<std::size_t>(c.description.size(), 26));
    std::string audio;
    if (c.mpeg) {
        audio = c.mpegData;
    } else {
        audio.resize(c.samples.size() * 2);
        for (std::size_t i = 0; i < c.samples.size(); ++i) {
            audio[2 * i] = char((std::uint16_t(c.samples[i]) >> 8) & 0xFF);
            audio[2 * i + 1] = char(std::uint16_t(c.samples[i]) & 0xFF);
        }
    }
    // A last partial block is not counted: 300 bytes of audio give a length of 1.
    put32(h, 105, c.lengthBlocks ? c.lengthBlocks : std::uint32_t(audio.size() / 256));
    // The rate code sits in bits 3 and 4, so code 1 (44100) gives 0x08.
    h[109] = char((c.rateCode & 3) << 3);
    // Coding: PCM (sample width bits only), or MPEG (bit 3 with the width bits); bit 7 stereo.
    h[110] = char((c.mpeg ? 0x68 : 0x60) | (c.stereo ? 0x80 : 0));
    put16(h, 111, c.startDay);
    put16(h, 113, c.endDay);
    // Bytes 132 onward have two uses, chosen by the marker. A master keeps its current cut and up
    // to 98 cut numbers there, ending at byte 230, below the gain; other carts keep a 32-bit block
    // count in 132 to 135.
    if (c.marker == kMaster) {
        h[132] = char(c.currentCut);
        for (std::size_t i = 0; i < c.cuts.size() && i < 98; ++i)
            h[133 + i] = char(c.cuts[i]);
    } else {
        put32(h, 132, c.auxBlocks);
    }
    h[240] = char(c.gain);
    // The marker fills the last four bytes of the 256-byte main header, so it fits both header
    // sizes.
    put32(h, 252, c.marker);
    return h + audio;
}

bool writeFile(const std::string& path, const std::string& bytes) {
    const std::string tmp = path + ".part";
    {
        // The inner block closes the stream, and so flushes it, before the rename. A reader of
        // path meets the old file or the new one, not one still being written.
        std::ofstream out(tmp, std::ios::binary);
        out << bytes;
        if (!out)
            return false;
    }
    return std::rename(tmp.c_str(), path.c_str()) == 0;
}

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::uint16_t todayWord() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Days from 30 December 1899 to the local date.
    std::tm epoch{};
    epoch.tm_year = 70;
    epoch.tm_mday = 1;
    std::tm day = local;
    day.tm_hour = 12;
    day.tm_min = day.tm_sec = 0;
    day.tm_isdst = -1;
    // Taking both dates through timegm keeps daylight saving out of the difference, and the
    // division drops the 12 hours of noon. 25569 is the day number of 1 January 1970, whose header
    // word is therefore 25203.
    const long long days = (long long)(timegm(&day) - timegm(&epoch)) / 86400 + 25569;
    return std::uint16_t(days - 366);
}

bool touch(const std::string& path, int secondsFromNow) {
    timeval times[2];
    gettimeofday(&times[0], nullptr);
    times[0].tv_sec += secondsFromNow;
    times[1] = times[0];
    return ::utimes(path.c_str(), times) == 0;
}

std::string encodeMp2(const std::vector<std::int16_t>& samples, int rate, int channels, int kbps) {
    const std::string raw = tempPath(".raw"), mp2 = tempPath(".mp2");
    std::string bytes(samples.size() * 2, '\0');
    std::memcpy(&bytes[0], samples.data(), bytes.size());
    writeFile(raw, bytes);
    const int r =
        run({"twolame", "--quiet", "-r", "-s", std::to_string(rate), "-N", std::to_string(channels),
             "--samplesize", "16", "-b", std::to_string(kbps), "-m", channels == 2 ? "s" : "m", raw, mp2});
    std::string out = r == 0 ? readFile(mp2) : std::string();
    ::unlink(raw.c_str());
    ::unlink(mp2.c_str());
    return out;
}

// When mpg123 fails or its WAV cannot be read, the result is empty and channels keeps the caller's
// value.
std::vector<std::int16_t> decodeMpeg(const std::string& stream, int& channels) {
    const std::string in = tempPath(".mp2"), out = tempPath(".wav");
    writeFile(in, stream);
    std::vector<std::int16_t> samples;
    if (run({"mpg123", "-q", "-w", out, in}) == 0) {
        Wav w;
        if (readWav(out, w)) {
            channels = w.channels;
            samples = std::move(w.samples);
        }
    }
    ::unlink(in.c_str());
    ::unlink(out.c_str());
    return samples;
}

bool readWav(const std::string& path, Wav& wav) {
    const std::string b = readFile(path);
    if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0)
        return false;
    auto u32 = [&](std::size_t o) {
        return std::uint32_t(std::uint8_t(b[o])) | std::uint32_t(std::uint8_t(b[o + 1])) << 8 |
               std::uint32_t(std::uint8_t(b[o + 2])) << 16 | std::uint32_t(std::uint8_t(b[o + 3])) << 24;
    };
    std::size_t p = 12;
    bool haveFormat = false;
    while (p + 8 <= b.size()) {
        const std::string id = b.substr(p, 4);
        std::uint32_t size = u32(p + 4);
        // A writer that could not go back to fill in the length leaves this size; the data then
        // runs to the end of the file.
        if (id == "data" && size == 0xFFFFFFFF)
            size = std::uint32_t(b.size() - p - 8);
        if (p + 8 + size > b.size())
            size = std::uint32_t(b.size() - p - 8);
        if (id == "fmt ") {
            // Counted from the chunk's start: 8 bytes of id and size, 2 of format tag, then the
            // channels and the rate.
            wav.channels = std::uint8_t(b[p + 10]) | std::uint8_t(b[p + 11]) << 8;
            wav.rate = int(u32(p + 12));
            haveFormat = true;
        } else if (id == "data") {
            wav.samples.resize(size / 2);
            if (!wav.samples.empty()) // an empty capture: no data to copy
                std::memcpy(wav.samples.data(), b.data() + p + 8, wav.samples.size() * 2);
            return haveFormat;
        }
        // Chunks are padded to an even length: a size of 5 moves on by 14 bytes.
        p += 8 + size + (size & 1);
    }
    return false;
}

std::vector<std::string> wavFiles(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (dirent* e = ::readdir(d)) {
            const std::string n = e->d_name;
            if (n.size() > 4 && n.compare(n.size() - 4, 4, ".wav") == 0)
                names.push_back(n);
        }
        ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::int16_t scaled(std::int16_t sample, int volume) {
    // The shift rounds down, not towards zero: at volume 8192 a sample of 1 becomes 0 and -1 stays
    // -1.
    const std::int64_t v = (std::int64_t(sample) * volume) >> 14;
    return std::int16_t(std::clamp<std::int64_t>(v, -32768, 32767));
}

} // namespace kubtest
