// Soak of plays and halts through the real durnell on the null output: short carts (PCM at
// several rates, MPEG, apt-X) played back to back on all three streams, each next play sent the
// moment the last one's "6EE" arrives, and a share of them halted at a random moment (also
// around their natural end). It checks that every play got exactly one "SP" reply, one "EB"
// and one "EE" (and at most one "SH", only when halted), and samples the engine's resident
// memory. It prints the counts, the memory and the gap between a "6EE" and the first frame of
// the stream's next play (from the play reply and the silence before the first frame in the
// stream's capture).
//
//     engine_stops_soak [plays] [null output speed] [halt share] [nocapture]
//                                                   (2000, 1, 0.3 and captures by default)
//
// The null output writes each session's capture on the engine's main thread when the session
// ends (after the "6EE"); with "nocapture" there are none, and the gap is measured to the next
// play's reply instead of its first frame.
//
// The exit status is 1 when a check failed.

#include "aptxCarts.h"
#include "bench/engine/benchEngine.h"
#include "engineHarness.h"
#include "kubCarts.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

using enginetest::Engine;
using enginetest::LineClient;
using Clock = std::chrono::steady_clock;

namespace {

struct CartInfo {
    std::string name;
    int rate = 44100;
    int channels = 1;
    double seconds = 0;
};

struct Play {
    int cart = 0;
    Clock::time_point sent{}, spAt{}, eeAt{};
    int sp = 0, eb = 0, ee = 0, sh = 0, refused = 0;
    bool haltSent = false;
};

struct Stream {
    std::vector<Play> plays;
    bool active = false;
    Clock::time_point haltAt{};
    bool haltPending = false;
    int sessions = 0;
    // Plays whose capture is still to be read: the index of the play and the session number.
    std::vector<std::pair<std::size_t, int>> captures;
};

long residentKb(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

} // namespace

int main(int argc, char** argv) {
    const int total = argc > 1 ? std::atoi(argv[1]) : 2000;
    const double speed = argc > 2 ? std::atof(argv[2]) : 1.0;
    const double haltShare = argc > 3 ? std::atof(argv[3]) : 0.3;
    const bool capturing = !(argc > 4 && std::string(argv[4]) == "nocapture");

    Engine engine;
    const std::string audio = engine.home() + "/audio/";
    const std::string captures = engine.home() + "/captures/";
    std::filesystem::create_directories(audio);
    std::filesystem::create_directories(captures);

    // The carts: PCM at several rates and widths, MPEG layer II, apt-X.
    std::vector<CartInfo> carts;
    const auto addPcm = [&](int rateCode, int channels, double seconds, int seed) {
        kubtest::Cart c;
        c.rateCode = rateCode;
        c.stereo = channels == 2;
        const int rate = kubtest::rateOfCode(rateCode);
        c.samples = kubtest::signal(kubtest::framesFor(seconds, rate, channels), channels, seed);
        c.auxBlocks = seed % 2 ? kubtest::blocksAt(seconds * 0.7, rate, channels) : 0;
        const std::string name = std::to_string(7100 + int(carts.size()));
        kubtest::writeFile(audio + name + ".kub", kubtest::build(c));
        carts.push_back({name, rate, channels, seconds});
    };
    addPcm(1, 1, 0.08, 1);
    addPcm(1, 2, 0.15, 2);
    addPcm(0, 2, 0.25, 3);
    addPcm(2, 1, 0.12, 4);
    addPcm(3, 1, 0.3, 5);
    addPcm(1, 2, 0.35, 6);
    {
        kubtest::Cart c;
        c.mpeg = true;
        c.rateCode = 0;
        c.stereo = true;
        c.mpegData = kubtest::encodeMp2(kubtest::signal(12000, 2, 7, 9000), 48000, 2, 192);
        if (!c.mpegData.empty()) {
            const std::string name = std::to_string(7100 + int(carts.size()));
            kubtest::writeFile(audio + name + ".kub", kubtest::build(c));
            carts.push_back({name, 48000, 2, 0.25});
        }
    }
    {
        const std::string stream = kubtest::encodeAptx(kubtest::signal(9600, 2, 8, 9000));
        if (!stream.empty()) {
            kubtest::Cart c;
            c.rateCode = 0;
            c.stereo = true;
            const std::string name = std::to_string(7100 + int(carts.size()));
            kubtest::writeFile(audio + name + ".kub", kubtest::buildAptx(c, stream));
            carts.push_back({name, 48000, 2, 0.2});
        }
    }

    engine.writeIni("TarnAudioDir=" + audio + "\r\nOutPutDevice=0\r\nOutPutDevice2=0\r\nOutPutDevice3=0\r\n");
    if (capturing)
        engine.env["DURNELL_CAPTURE_DIR"] = captures;
    engine.env["DURNELL_NULL_SPEED"] = std::to_string(speed);
    LineClient client;
    if (!benchengine::startAndConnect(engine, client))
        return 1;

    std::mt19937 random(20240611);
    std::uniform_real_distribution<double> unit(0, 1);
    Stream streams[3];
    int started = 0, finished = 0, haltsSent = 0, failures = 0;
    std::vector<double> gaps;
    struct Gap {
        double ms;
        int stream;
        std::size_t play;
        std::string cart, before;
    };
    std::vector<Gap> largest;
    std::vector<std::pair<int, long>> memory;
    const auto fail = [&](const char* what, int s, std::size_t i) {
        if (++failures <= 20)
            std::fprintf(stderr, "stream %d play %zu: %s\n", s, i + 1, what);
    };
    const auto startNext = [&](int s) {
        Stream& st = streams[s];
        Play p;
        p.cart = int(random() % carts.size());
        p.sent = Clock::now();
        const CartInfo& c = carts[std::size_t(p.cart)];
        client.send("5P" + c.name + std::to_string(s) + "\r\n");
        st.plays.push_back(p);
        st.active = true;
        st.haltPending = unit(random) < haltShare;
        // Anywhere in the play, up to a little past its natural end.
        st.haltAt =
            p.sent + std::chrono::microseconds(std::int64_t(unit(random) * c.seconds * 1.15 / speed * 1e6));
        ++started;
    };
    const auto readCaptures = [&](int s, bool wait) {
        Stream& st = streams[s];
        while (!st.captures.empty()) {
            const auto [index, session] = st.captures.front();
            char name[64];
            std::snprintf(name, sizeof name, "stream%d-%04d.wav", s + 1, session);
            const std::string path = captures + name;
            kubtest::Wav wav;
            bool got = false;
            for (int waited = 0; !got && waited <= (wait ? 5000 : 0); waited += 5) {
                if (std::filesystem::exists(path) && kubtest::readWav(path, wav))
                    got = true;
                else if (wait)
                    usleep(5000);
            }
            if (!got)
                return;
            // (The file stays: the next session's capture takes the next number.)
            st.captures.erase(st.captures.begin());
            const Play& p = st.plays[index];
            std::size_t lead = 0;
            while (lead < wav.samples.size() && wav.samples[lead] == 0)
                ++lead;
            if (lead == wav.samples.size() || index == 0)
                continue; // halted before its first frame, or the stream's first play
            // The capture's time line begins when the output opens, as the play reply goes out.
            const double leadMs = double(lead / std::size_t(wav.channels)) / (wav.rate * speed / 1000.0);
            gaps.push_back(ms(p.spAt - st.plays[index - 1].eeAt) + leadMs);
            largest.push_back({gaps.back(), s, index, carts[std::size_t(p.cart)].name,
                               carts[std::size_t(st.plays[index - 1].cart)].name});
            std::sort(largest.begin(), largest.end(), [](const Gap& a, const Gap& b) { return a.ms > b.ms; });
            if (largest.size() > 5)
                largest.pop_back();
        }
    };

    for (int s = 0; s < 3 && started < total; ++s)
        startNext(s);
    memory.push_back({0, residentKb(engine.pid())});
    auto lastProgress = Clock::now();
    while (finished < started) {
        // Halts that are due.
        Clock::time_point next = Clock::now() + std::chrono::milliseconds(50);
        for (int s = 0; s < 3; ++s) {
            Stream& st = streams[s];
            if (!st.active || !st.haltPending)
                continue;
            if (Clock::now() >= st.haltAt) {
                client.send("5H" + std::to_string(s) + "\r\n");
                st.plays.back().haltSent = true;
                st.haltPending = false;
                ++haltsSent;
            } else {
                next = std::min(next, st.haltAt);
            }
        }
        const int wait = std::max(1, int(ms(next - Clock::now())));
        const std::string line = client.readLine(wait);
        if (line.empty()) {
            if (ms(Clock::now() - lastProgress) > 20000) {
                std::fprintf(stderr, "no line for 20 s: %d of %d plays finished\n", finished, started);
                return 1;
            }
            continue;
        }
        lastProgress = Clock::now();
        if (line.rfind("6ST", 0) == 0 || line.size() < 6)
            continue;
        const std::string kind = line.substr(1, 2);
        // The stream digit: the last one before the line's end (or before "000" of "SH").
        int s = -1;
        if (kind == "SP") {
            const std::size_t blank = line.find(' ');
            s = blank != std::string::npos && blank + 1 < line.size() ? line[blank + 1] - '0' : -1;
        } else if (kind == "SH") {
            s = line[line.size() - 6] - '0';
        } else {
            s = line[line.size() - 3] - '0';
        }
        if (s < 0 || s > 2 || !streams[s].active) {
            std::fprintf(stderr, "unexpected line %s", line.c_str());
            ++failures;
            continue;
        }
        Stream& st = streams[s];
        Play& p = st.plays.back();
        const std::string& cart = carts[std::size_t(p.cart)].name;
        if (line.compare(3, cart.size(), cart) != 0) {
            fail("a line of another cart", s, st.plays.size() - 1);
            continue;
        }
        if (kind == "SP") {
            if (line.compare(3 + cart.size(), 3, "000") == 0) {
                ++p.sp;
                p.spAt = lastProgress;
            } else {
                ++p.refused;
            }
        } else if (kind == "EB") {
            ++p.eb;
        } else if (kind == "SH") {
            ++p.sh;
        } else if (kind == "EE") {
            ++p.ee;
            p.eeAt = lastProgress;
            const std::size_t i = st.plays.size() - 1;
            if (p.sp != 1 || p.eb != 1 || p.ee != 1 || p.sh > 1 || p.refused || (p.sh && !p.haltSent))
                fail("not exactly one SP, EB and EE (or a halt line without a halt)", s, i);
            st.active = false;
            st.haltPending = false;
            if (capturing) {
                st.captures.push_back({i, ++st.sessions});
            } else if (i > 0) {
                gaps.push_back(ms(p.spAt - st.plays[i - 1].eeAt));
                largest.push_back({gaps.back(), s, i, cart, carts[std::size_t(st.plays[i - 1].cart)].name});
                std::sort(largest.begin(), largest.end(),
                          [](const Gap& a, const Gap& b) { return a.ms > b.ms; });
                if (largest.size() > 5)
                    largest.pop_back();
            }
            ++finished;
            if (finished % 250 == 0)
                memory.push_back({finished, residentKb(engine.pid())});
            if (started < total)
                startNext(s);
            readCaptures(s, false);
        }
    }
    // Lines that would still come (a second EE) are failures too.
    for (;;) {
        const std::string line = client.readLine(800);
        if (line.empty())
            break;
        if (line.rfind("6ST", 0) != 0) {
            std::fprintf(stderr, "line after the last play: %s", line.c_str());
            ++failures;
        }
    }
    for (int s = 0; s < 3; ++s)
        readCaptures(s, true);
    memory.push_back({finished, residentKb(engine.pid())});

    int sp = 0, eb = 0, ee = 0, sh = 0, halted = 0;
    for (const Stream& st : streams)
        for (const Play& p : st.plays) {
            sp += p.sp;
            eb += p.eb;
            ee += p.ee;
            sh += p.sh;
            halted += p.haltSent;
        }
    std::printf("%d plays of %zu carts on 3 streams, null output speed %.2f\n", finished, carts.size(),
                speed);
    std::printf("replies: SP %d  EB %d  EE %d  SH %d   halts sent %d (%d found the play already ended)\n", sp,
                eb, ee, sh, haltsSent, haltsSent - sh);
    std::printf("checks failed: %d\n", failures);
    std::sort(gaps.begin(), gaps.end());
    if (!gaps.empty())
        std::printf(
            capturing
                ? "6EE to the next play's first frame: median %.3f ms   p99 %.3f ms   max %.3f ms   (n=%zu)\n"
                : "6EE to the next play's reply: median %.3f ms   p99 %.3f ms   max %.3f ms   (n=%zu)\n",
            gaps[gaps.size() / 2], gaps[std::min(gaps.size() - 1, gaps.size() * 99 / 100)], gaps.back(),
            gaps.size());
    for (const Gap& g : largest)
        std::printf("  %.3f ms: stream %d play %zu, cart %s after %s\n", g.ms, g.stream, g.play + 1,
                    g.cart.c_str(), g.before.c_str());
    std::printf("resident memory (kB) after plays:");
    for (const auto& [n, kb] : memory)
        std::printf("  %d:%ld", n, kb);
    std::printf("\n");
    if (memory.size() > 2) {
        const long warm = memory[1].second, last = memory.back().second;
        std::printf("growth after the first 250 plays: %ld kB%s\n", last - warm,
                    last - warm > 8192 ? "  (NOT FLAT)" : "");
    }
    engine.stop();
    return failures ? 1 : 0;
}
