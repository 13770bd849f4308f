/*
 * Makes and decodes apt-X test data by running the openaptx command-line programs on temporary
 * files. Samples are widened to 24 bits and written to a file, the encoder or decoder runs as a
 * child process with its input and output redirected, and the result is read back before both
 * files are removed. The cart builder needs no child process: it takes the header that build()
 * makes for a cart without samples, patches the format and length fields, and appends the stream.
 */
#include "aptxCarts.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace kubtest {

namespace {

std::string tempName(const char* suffix) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/aptxcart-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back(0);
    const int fd = ::mkstemp(buf.data());
    if (fd >= 0)
        ::close(fd);
    const std::string p = buf.data();
    ::unlink(p.c_str());
    return p + suffix;
}

// Runs the program with the input file on its standard input and its output to the file.
bool filter(const char* program, const std::string& in, const std::string& out) {
    const pid_t pid = ::fork();
    // The child leaves through _exit, so that it does not run the test process's exit handlers or
    // flush its copied buffers.
    if (pid == 0) {
        const int i = ::open(in.c_str(), O_RDONLY);
        const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int null = ::open("/dev/null", O_WRONLY);
        if (i < 0 || o < 0)
            ::_exit(126);
        ::dup2(i, 0);
        ::dup2(o, 1);
        if (null >= 0)
            ::dup2(null, 2);
        ::execlp(program, program, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void put32(std::string& h, int offset, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        h[std::size_t(offset + i)] = char((v >> (8 * i)) & 0xFF);
}

} // namespace

// Rounds up to 8 samples, four stereo frames: 10 samples become 16, or 48 bytes.
std::string encodeAptx(const std::vector<std::int16_t>& stereo) {
    // The encoder takes groups of four frames: the last group is filled with silence.
    std::string s24((stereo.size() + 7) / 8 * 8 * 3, '\0');
    for (std::size_t i = 0; i < stereo.size(); ++i) {
        // Times 256 puts the sample into the upper two of three bytes, lowest first: 1 becomes 00
        // 01 00, and -1 becomes 00 FF FF.
        const std::uint32_t v = std::uint32_t(std::int32_t(stereo[i]) * 256);
        s24[3 * i] = char(v & 0xFF);
        s24[3 * i + 1] = char((v >> 8) & 0xFF);
        s24[3 * i + 2] = char((v >> 16) & 0xFF);
    }
    const std::string in = tempName(".s24"), out = tempName(".aptx");
    writeFile(in, s24);
    const std::string stream = filter("openaptxenc", in, out) ? readFile(out) : std::string();
    ::unlink(in.c_str());
    ::unlink(out.c_str());
    return stream;
}

std::vector<std::int16_t> decodeAptx(const std::string& stream) {
    const std::string in = tempName(".aptx"), out = tempName(".s24");
    writeFile(in, stream);
    filter("openaptxdec", in, out);
    const std::string s24 = readFile(out);
    ::unlink(in.c_str());
    ::unlink(out.c_str());
    std::vector<std::int16_t> samples(s24.size() / 3);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = std::int16_t(std::uint16_t(std::uint8_t(s24[3 * i + 1])) |
                                  std::uint16_t(std::uint8_t(s24[3 * i + 2])) << 8);
    return samples;
}

std::string buildAptx(const Cart& header, const std::string& stream) {
    Cart c = header;
    c.mpeg = false;
    c.samples.clear();
    std::string bytes = build(c);
    // apt-X: bits 1-2 and 5-6 of the format byte; bit 7 stereo.
    bytes[110] = char(0x66 | (header.stereo ? 0x80 : 0));
    // A given length wins, even if it does not match the stream; otherwise whole blocks of 256
    // bytes count, so 1000 bytes give 3.
    put32(bytes, 105, header.lengthBlocks ? header.lengthBlocks : std::uint32_t(stream.size() / 256));
    return bytes + stream;
}

} // namespace kubtest
