#pragma once
// Runs the real durnell in a temporary program folder and talks to it over TCP, the way a
// station's clients do. Plain POSIX: the tests need no event loop of their own.

#include <chrono>
#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

namespace enginetest {

// A TCP port on 127.0.0.1 that nothing listens on now.
int freePort();
// True when something listens on the port (any local address).
bool portListening(int port);

// A client of the engine's text or file-transfer server.
class LineClient {
public:
    LineClient() = default;
    ~LineClient();
    LineClient(const LineClient&) = delete;
    LineClient& operator=(const LineClient&) = delete;

    // From the source address when one is given.
    bool connect(int port, const std::string& host = "127.0.0.1", const std::string& source = "");
    void send(const std::string& bytes);
    // The next line with its "\r\n"; empty when none came in time or the peer closed.
    std::string readLine(int timeoutMs = 5000);
    // Everything until the peer closes (or the time runs out).
    std::string readAll(int timeoutMs = 10000);
    // True when the peer closed the connection within the time (after any pending bytes).
    bool closedByPeer(int timeoutMs = 5000);
    // True when no byte arrives within the time.
    bool silentFor(int ms);
    void close();
    bool connected() const { return fd_ >= 0; }

private:
    bool fill(int timeoutMs);
    int fd_ = -1;
    std::string buffer_;
    bool eof_ = false;
};

// One durnell process and its program folder.
class Engine {
public:
    Engine();  // makes the folder and picks two free ports
    ~Engine(); // stops the process when it still runs and removes the folder

    const std::string& home() const { return home_; }
    int port = 0;
    int xfrPort = 0;
    std::map<std::string, std::string> env; // added to the process's environment

    // Writes "Durnell.ini": [Params] lines, then [TCPIP] with the ports and the extra lines.
    void writeIni(const std::string& params = "", const std::string& tcpip = "");
    void writeFile(const std::string& relative, const std::string& bytes) const;
    std::string readFile(const std::string& relative) const;

    // Starts the program and waits until both servers listen (or, with waitForServers false, a
    // short moment). False when it did not come up.
    bool start(const std::vector<std::string>& args = {}, bool waitForServers = true, int timeoutMs = 30000);
    bool running();
    // Sends the signal; the exit status (or -1 when it did not end in time).
    int stop(int signalNumber = 15, int timeoutMs = 20000);
    int waitForExit(int timeoutMs);
    pid_t pid() const { return pid_; }

    // The engine's event-log lines without their time stamps (the writer's own lines left out).
    std::vector<std::string> logLines() const;
    // The full lines, stamps included.
    std::vector<std::string> rawLogLines() const;
    // Waits until a line equal to the text is in the log.
    bool waitForLog(const std::string& line, int timeoutMs = 10000) const;
    bool hasLog(const std::string& line) const;
    // The number of lines that hold the text, and a wait until there are at least that many.
    int countLog(const std::string& part) const;
    bool waitForLogCount(const std::string& part, int count, int timeoutMs = 10000) const;
    // The first line starting with the prefix, or empty.
    std::string logLineStartingWith(const std::string& prefix) const;
    std::string stderrText() const;

private:
    std::string home_;
    pid_t pid_ = -1;
    int exitStatus_ = -1;
};

// The stamp of a raw log line as milliseconds of the day.
long long stampMs(const std::string& rawLine);

} // namespace enginetest
