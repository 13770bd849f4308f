/*
 * Runs the durnell program as a child process in a temporary home folder and talks to it over TCP,
 * so that tests can check its replies and its event log. An Engine makes the folder and picks two
 * ports; writeIni puts those ports in the settings, which has to happen before start if they are
 * to be used. After that, start forks the program and waits for its servers, the log methods
 * reread its files from the folder, and stop or the destructor ends it. The child is reaped in
 * running alone, and the waiting methods go through it. LineClient collects received bytes in one
 * buffer, from which its reading methods take what they return.
 */
#include "engineHarness.h"

#include "tests/testPorts.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace enginetest {

namespace {

using Clock = std::chrono::steady_clock;

long long msSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Looks for a listening socket in one of the kernel's TCP tables. The local address ends in the
// port as hexadecimal after a colon, so port 5391 shows as 150F, and state 0A means listening. A
// table that cannot be opened gives no lines and so false.
bool listeningIn(const char* table, int port) {
    std::ifstream in(table);
    std::string line;
    std::getline(in, line); // header
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string sl, local, remote, state;
        fields >> sl >> local >> remote >> state;
        const auto colon = local.rfind(':');
        if (colon == std::string::npos)
            continue;
        if (std::stoi(local.substr(colon + 1), nullptr, 16) == port && state == "0A")
            return true;
    }
    return false;
}

} // namespace

int freePort() {
    return testports::reservePort();
}

// Reading the tables makes no connection, so polling this does not take up a client slot of the
// engine. Both are needed, since a socket listening on IPv6 appears only in the second.
bool portListening(int port) {
    return listeningIn("/proc/net/tcp", port) || listeningIn("/proc/net/tcp6", port);
}

LineClient::~LineClient() {
    close();
}

// Drops any earlier connection first, so one client can be used again. With a source address the
// socket is bound to it with port 0, which leaves the choice of port to the system. Bytes left
// from the earlier connection are discarded only once the new one stands.
bool LineClient::connect(int port, const std::string& host, const std::string& source) {
    close();
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (!source.empty()) {
        sockaddr_in from{};
        from.sin_family = AF_INET;
        ::inet_pton(AF_INET, source.c_str(), &from.sin_addr);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0) {
            close();
            return false;
        }
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(std::uint16_t(port));
    ::inet_pton(AF_INET, host.c_str(), &a.sin_addr);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close();
        return false;
    }
    int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    eof_ = false;
    buffer_.clear();
    return true;
}

void LineClient::send(const std::string& bytes) {
    std::size_t done = 0;
    while (fd_ >= 0 && done < bytes.size()) {
        // One call may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a
        // connection closed by the peer into an error return; without it SIGPIPE would end the
        // test program. The caller is not told of a failure.
        const ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        done += std::size_t(n);
    }
}

// Waits for input once and appends what one recv gives. False means either a timeout or the end of
// the connection; callers tell them apart by eof_, which is set on an orderly close and on a
// receive error alike.
bool LineClient::fill(int timeoutMs) {
    if (fd_ < 0 || eof_)
        return false;
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0)
        return false;
    char buf[65536];
    const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
    if (n <= 0) {
        eof_ = true;
        return false;
    }
    buffer_.append(buf, std::size_t(n));
    return true;
}

// The line is returned with its "\r\n", so an empty string can only mean that none came in time or
// the connection ended. An unfinished line stays in the buffer for the next call. The time left is
// worked out anew each round, so bytes trickling in do not extend the timeout.
std::string LineClient::readLine(int timeoutMs) {
    const auto start = Clock::now();
    for (;;) {
        const auto nl = buffer_.find("\r\n");
        if (nl != std::string::npos) {
            std::string line = buffer_.substr(0, nl + 2);
            buffer_.erase(0, nl + 2);
            return line;
        }
        const long long left = timeoutMs - msSince(start);
        if (left <= 0 || !fill(int(left)))
            return std::string();
    }
}

// Gathers until the peer closes or the time is up, and returns what has come in either case,
// including bytes buffered earlier.
std::string LineClient::readAll(int timeoutMs) {
    const auto start = Clock::now();
    while (!eof_) {
        const long long left = timeoutMs - msSince(start);
        if (left <= 0 || (!fill(int(left)) && !eof_))
            break;
    }
    std::string all;
    all.swap(buffer_);
    return all;
}

// Bytes that arrive during the wait stay in the buffer, so readLine can still return them
// afterwards.
bool LineClient::closedByPeer(int timeoutMs) {
    const auto start = Clock::now();
    while (!eof_) {
        const long long left = timeoutMs - msSince(start);
        if (left <= 0)
            return false;
        fill(int(left));
    }
    return true;
}

// Unread bytes from before count as not silent, and so does a close by the peer. A test must
// therefore read all the lines it expects before it calls this.
bool LineClient::silentFor(int ms) {
    if (!buffer_.empty())
        return false;
    return !fill(ms) && !eof_;
}

void LineClient::close() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

Engine::Engine() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/durnell-test-XXXXXX";
    // mkdtemp writes the chosen name over the X's, so it needs a writable copy ending in a null
    // byte.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back(0);
    home_ = ::mkdtemp(buf.data());
    std::filesystem::create_directories(home_ + "/cwd");
    port = freePort();
    do
        xfrPort = freePort();
    while (xfrPort == port);
}

Engine::~Engine() {
    // The process is killed and waited for before its folder goes, so that it cannot write there
    // during the removal. The error code keeps remove_all from throwing out of a destructor.
    if (pid_ > 0)
        stop(SIGKILL, 5000);
    std::error_code ec;
    std::filesystem::remove_all(home_, ec);
}

// The texts are joined as they are, so params must end with its own line break or the [TCPIP]
// header would run on behind its last setting.
void Engine::writeIni(const std::string& params, const std::string& tcpip) {
    std::string text = "[Params]\r\n" + params + "[TCPIP]\r\nListenPort=" + std::to_string(port) +
                       "\r\nXfrPort=" + std::to_string(xfrPort) + "\r\n" + tcpip;
    writeFile("Durnell.ini", text);
}

// Writes beside the target and renames over it, so a running engine that reads the file finds the
// old or the new content, not a part of it. The inner block closes the stream, and so flushes it,
// before the rename.
void Engine::writeFile(const std::string& relative, const std::string& bytes) const {
    const std::filesystem::path p = std::filesystem::path(home_) / relative;
    std::filesystem::create_directories(p.parent_path());
    const std::string tmp = p.string() + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary);
        out << bytes;
    }
    std::filesystem::rename(tmp, p);
}

std::string Engine::readFile(const std::string& relative) const {
    std::ifstream in(std::filesystem::path(home_) / relative, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool Engine::start(const std::vector<std::string>& args, bool waitForServers, int timeoutMs) {
    std::vector<std::string> envStrings;
    for (char** e = environ; *e; ++e) {
        const std::string kv = *e;
        const std::string key = kv.substr(0, kv.find('='));
        // Variables set again below are left out here, so that the child does not get two entries
        // of one name.
        if (key == "DURNELL_HOME" || key == "QT_QPA_PLATFORM" || env.count(key))
            continue;
        envStrings.push_back(kv);
    }
    // The sanitizer build's leak suppressions (system libraries only), also when the test was
    // started without them.
    if (!std::getenv("LSAN_OPTIONS") && !env.count("LSAN_OPTIONS"))
        envStrings.push_back(std::string("LSAN_OPTIONS=suppressions=") + CV_LSAN_SUPPRESSIONS);
    envStrings.push_back("DURNELL_HOME=" + home_);
    envStrings.push_back("QT_QPA_PLATFORM=offscreen");
    for (const auto& [k, v] : env)
        envStrings.push_back(k + "=" + v);
    // These arrays point into the strings, so envStrings and argStrings must not change from here
    // until the exec. All of this is built before the fork, which leaves the child little more
    // than system calls to make.
    std::vector<char*> envp;
    for (auto& s : envStrings)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> argStrings{DURNELL_BIN};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& s : argStrings)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    const std::string errPath = home_ + "/stderr.txt";
    const std::string cwd = home_ + "/cwd";

    exitStatus_ = -1;
    pid_ = ::fork();
    if (pid_ == 0) {
        const int fd = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        if (::chdir(cwd.c_str()) != 0)
            ::_exit(126);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    if (pid_ < 0)
        return false;
    const auto begin = Clock::now();
    // A child that exits early fails the start at once. Without waiting for servers, being alive
    // after 300 ms counts as started, so timeoutMs must be larger than that. After a timeout the
    // child is still running and left to stop or the destructor.
    while (msSince(begin) < timeoutMs) {
        if (!running())
            return false;
        if (!waitForServers) {
            if (msSince(begin) > 300)
                return true;
        } else if (portListening(port) && portListening(xfrPort)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

bool Engine::running() {
    if (pid_ <= 0)
        return false;
    int status = 0;
    const pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == 0)
        return true;
    // An end by signal is reported as 128 plus its number, so SIGKILL (9) gives 137. Clearing pid_
    // afterwards keeps a later stop from signalling a process that has been given the same number.
    if (r == pid_)
        exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    pid_ = -1;
    return false;
}

int Engine::waitForExit(int timeoutMs) {
    const auto begin = Clock::now();
    while (running()) {
        if (msSince(begin) > timeoutMs)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return exitStatus_;
}

int Engine::stop(int signalNumber, int timeoutMs) {
    if (!running())
        return exitStatus_;
    ::kill(pid_, signalNumber);
    const int status = waitForExit(timeoutMs);
    // A status of -1 with pid_ still set means the time ran out. The child is then killed and
    // reaped, but -1 is returned so that the test sees the signal did not end it in time.
    if (status == -1 && pid_ > 0) {
        ::kill(pid_, SIGKILL);
        waitForExit(5000);
        return -1;
    }
    return status;
}

std::vector<std::string> Engine::rawLogLines() const {
    std::vector<std::string> lines;
    for (const auto& entry : std::filesystem::directory_iterator(home_)) {
        const std::string name = entry.path().filename().string();
        const std::string suffix = "_Durnell_EventLog.dmp";
        // The length is checked first, since the subtraction in the comparison would wrap around
        // for a shorter name.
        if (name.size() < suffix.size() ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::string line;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            lines.push_back(line);
        }
    }
    return lines;
}

std::vector<std::string> Engine::logLines() const {
    std::vector<std::string> lines;
    for (std::string line : rawLogLines()) {
        // "yyyy-mm-dd hh:nn:ss.zzz " in front of the text.
        if (line.size() >= 24 && line[4] == '-' && line[10] == ' ' && line[19] == '.' && line[23] == ' ')
            line.erase(0, 24);
        // The writer's own lines (its up-time line at the end, maintenance) are not the engine's.
        if (line.rfind("[TpvLogThread: ", 0) == 0)
            continue;
        lines.push_back(line);
    }
    return lines;
}

bool Engine::hasLog(const std::string& line) const {
    for (const auto& l : logLines())
        if (l == line)
            return true;
    return false;
}

// Needs the whole line to match, without its stamp. The last look after the loop catches a line
// written during the final sleep, and gives one check even with a timeout of 0.
bool Engine::waitForLog(const std::string& line, int timeoutMs) const {
    const auto begin = Clock::now();
    while (msSince(begin) < timeoutMs) {
        if (hasLog(line))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return hasLog(line);
}

int Engine::countLog(const std::string& part) const {
    int n = 0;
    for (const auto& l : logLines())
        if (l.find(part) != std::string::npos)
            ++n;
    return n;
}

// Returns as soon as at least count lines contain the part; a test that needs the exact number
// checks countLog afterwards.
bool Engine::waitForLogCount(const std::string& part, int count, int timeoutMs) const {
    const auto begin = Clock::now();
    while (countLog(part) < count) {
        if (msSince(begin) > timeoutMs)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return true;
}

std::string Engine::logLineStartingWith(const std::string& prefix) const {
    for (const auto& l : logLines())
        if (l.compare(0, prefix.size(), prefix) == 0)
            return l;
    return std::string();
}

std::string Engine::stderrText() const {
    return readFile("stderr.txt");
}

// Takes a line from rawLogLines, as logLines has cut the stamp off. The result is the time of day
// in milliseconds: 12:34:56.789 gives 45296789. The date is ignored, so two results compare only
// within one day.
long long stampMs(const std::string& raw) {
    if (raw.size() < 23)
        return -1;
    const int h = std::stoi(raw.substr(11, 2)), m = std::stoi(raw.substr(14, 2)),
              s = std::stoi(raw.substr(17, 2)), ms = std::stoi(raw.substr(20, 3));
    return ((h * 60LL + m) * 60 + s) * 1000 + ms;
}

} // namespace enginetest
