// The engine's own cost of answering a request: the round trip of "5I01" -> "6SI0100299" over
// loopback through the real durnell, against the same exchange with a minimal echo server on
// the same loopback. Prints the median and the 99th percentile of each, in microseconds.
//
//     engine_roundtrip [requests] [--summary]      (10000 by default)

#include "bench/engine/benchEngine.h"
#include "bench/summary.h"
#include "engineHarness.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using enginetest::Engine;
using enginetest::LineClient;
using Clock = std::chrono::steady_clock;

namespace {

// Answers every line it receives with a fixed reply line, one client at a time.
class EchoServer {
public:
    EchoServer() {
        // The socket is bound to loopback with port 0, so the kernel picks a free port, and
        // getsockname then reads it back into port for the client.
        listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
        ::listen(listen_, 4);
        // Started last, because run() reads listen_ straight away. The socket is already
        // listening, so a client can connect before the thread reaches accept.
        thread_ = std::thread([this] { run(); });
    }
    ~EchoServer() {
        // The flag ends the poll loop, and the shutdown wakes an accept that is still waiting when
        // no client ever came. The join comes before the close so that the thread never uses a
        // closed descriptor.
        stop_ = true;
        ::shutdown(listen_, SHUT_RDWR);
        thread_.join();
        ::close(listen_);
    }
    int port = 0;

private:
    void run() {
        const int c = ::accept(listen_, nullptr, nullptr);
        if (c < 0)
            return;
        // Without this, Nagle's algorithm could hold back small replies and inflate the baseline.
        int one = 1;
        ::setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        std::string pending;
        char buf[4096];
        while (!stop_) {
            pollfd p{c, POLLIN, 0};
            // The 200 ms timeout bounds how long an idle connection takes to notice stop_.
            if (::poll(&p, 1, 200) <= 0)
                continue;
            const ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            // TCP keeps no line boundaries: after "5I01\r\n5I" one reply goes out and "5I" waits
            // here for the rest.
            pending.append(buf, std::size_t(n));
            std::size_t nl;
            while ((nl = pending.find('\n')) != std::string::npos) {
                pending.erase(0, nl + 1);
                // sizeof counts the terminating zero, so 12 of the 13 bytes are sent.
                static const char reply[] = "6SI0100299\r\n";
                ::send(c, reply, sizeof reply - 1, MSG_NOSIGNAL);
            }
        }
        ::close(c);
    }
    int listen_ = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

struct Result {
    double median = 0, p99 = 0;
    int failures = 0;
};

// Requests go strictly one at a time, so each sample is a full round trip with no queueing behind
// an earlier request.
Result measure(LineClient& client, int requests) {
    std::vector<double> us;
    us.reserve(std::size_t(requests));
    Result r;
    for (int i = 0; i < requests; ++i) {
        const auto start = Clock::now();
        client.send("5I01\r\n");
        const std::string line = client.readLine(5000);
        const auto end = Clock::now();
        // A timeout or any other line counts as a failure and adds no sample, so the percentiles
        // cover correct replies only.
        if (line != "6SI0100299\r\n") {
            ++r.failures;
            continue;
        }
        us.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
    if (us.empty())
        return r;
    std::sort(us.begin(), us.end());
    // With 10000 samples these are the sorted entries 5000 and 9900; the min keeps the index
    // within the vector.
    r.median = us[us.size() / 2];
    r.p99 = us[std::min(us.size() - 1, us.size() * 99 / 100)];
    return r;
}

} // namespace

int main(int argc, char** argv) {
    const bool summary = benchsummary::takeFlag(argc, argv);
    // A count that is not a number parses as 0 and becomes 1.
    const int requests = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
    const int warmUp = std::min(500, requests);

    Engine engine;
    engine.writeIni();
    LineClient toEngine;
    if (!benchengine::startAndConnect(engine, toEngine))
        return 1;
    // The warm-up result is dropped, its failures included.
    measure(toEngine, warmUp);
    const Result e = measure(toEngine, requests);
    toEngine.close();
    // The engine stops before the echo run, so it takes no processor time from the baseline.
    engine.stop();

    EchoServer echo;
    LineClient toEcho;
    if (!toEcho.connect(echo.port)) {
        std::fprintf(stderr, "cannot connect to the echo server\n");
        return 1;
    }
    measure(toEcho, warmUp);
    const Result x = measure(toEcho, requests);
    // Closing makes the server's recv return 0, which ends its thread.
    toEcho.close();

    std::printf("round trip \"5I01\" -> \"6SI0100299\" over loopback, %d requests\n", requests);
    std::printf("%-12s %12s %12s %9s\n", "", "median (us)", "p99 (us)", "failures");
    std::printf("%-12s %12.1f %12.1f %9d\n", "durnell", e.median, e.p99, e.failures);
    std::printf("%-12s %12.1f %12.1f %9d\n", "echo server", x.median, x.p99, x.failures);
    // Both stay 0 when no echo reply was right, and the ratio is then left out.
    if (x.median > 0 && x.p99 > 0)
        std::printf("%-12s %12.2f %12.2f\n", "ratio", e.median / x.median, e.p99 / x.p99);
    if (summary) {
        benchsummary::line("requests", requests);
        benchsummary::line("engine_median_us", e.median);
        benchsummary::line("engine_p99_us", e.p99);
        benchsummary::line("echo_median_us", x.median);
        benchsummary::line("echo_p99_us", x.p99);
        benchsummary::line("failures", e.failures + x.failures);
    }
    return e.failures || x.failures ? 1 : 0;
}
