#pragma once
// TCP ports for the programs and peers a test starts. A port is taken below the system's
// ephemeral range, so that no client connection of a test running at the same time can take it
// between the choice and the program's listen, and it is reserved for the life of the test
// program by a lock file, so that two tests running at once never choose the same one. A bind
// checks that nothing else uses it.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>
#include <string>

namespace testports {

inline bool bindable(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // As the programs' servers do, so that a port left in TIME_WAIT by an earlier test counts as
    // free.
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(std::uint16_t(port));
    const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

// A free port of 127.0.0.1 held for this test program (its lock is released when the program
// ends), from the range given (a setting may allow only some ports); 0 when none was found.
inline int reservePort(int lowest = 20000, int highest = 32000) {
    static std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> pick(lowest, highest);
    const std::string folder = "/tmp/cv-test-ports";
    ::mkdir(folder.c_str(), 01777);
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const int port = pick(random);
        const std::string lock = folder + "/" + std::to_string(port);
        const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            continue; // another test holds it
        }
        if (!bindable(port)) {
            if (fd >= 0)
                ::close(fd);
            continue;
        }
        return port; // the lock (when the folder could be used) stays held until the program ends
    }
    return 0;
}

} // namespace testports
