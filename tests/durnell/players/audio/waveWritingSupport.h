#pragma once
// Helpers of the wave writing tests: a written file read back through the wave file reader,
// the names in a folder, and a child process that runs on a small private file system.

#include "durnell/players/audio/waveIO.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace wavetest {

struct LoadedWave {
    bool ok = false;
    audio::WAVEFORMATEX format{};
    std::vector<std::uint8_t> data;
};

// The format and the sample bytes of a wave file, as the reader gives them.
inline LoadedWave loadWave(const std::string& path) {
    LoadedWave w;
    std::vector<std::uint8_t> format;
    const int r = audio::wioWaveLoadFile(path, format, w.data);
    if (r == audio::WIOERR_FILEERROR && format.empty()) {
        // A file with an empty data chunk: the reader reads it, the loader has nothing to give.
        audio::PWAVEIOCB p;
        if (audio::wioReadFileInfo(p, path, audio::fourCC('W', 'A', 'V', 'E'), audio::WIOF_FILE) != 0)
            return w;
        std::memcpy(&w.format, p->wfx(), sizeof(audio::WAVEFORMATEX));
        w.ok = p->dwDataBytes == 0;
        return w;
    }
    if (r != 0 || format.size() < sizeof(audio::WAVEFORMATEX))
        return w;
    std::memcpy(&w.format, format.data(), sizeof(audio::WAVEFORMATEX));
    w.ok = true;
    return w;
}

// The names in a folder (without "." and ".."), sorted.
inline std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (dirent* e = ::readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                names.emplace_back(e->d_name);
        ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Runs body in a child process that has mounted a tmpfs of that size over the folder, in a
// mount namespace of its own (so nothing else sees it, and it goes with the child). The child
// exits with 0 when body answers true. Needs root: the test is reported as skipped otherwise.
// Gives 0 on success, 77 when no private mount could be made, else the child's failure.
inline int runOnSmallDisk(const std::string& folder, const char* size, const std::function<bool()>& body) {
    if (::geteuid() != 0)
        return 77;
    const pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        const std::string options = std::string("size=") + size;
        if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0)
            ::_exit(77);
        bool ok = false;
        try {
            ok = body();
        } catch (...) {
            ok = false;
        }
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -2;
    return WEXITSTATUS(status);
}

} // namespace wavetest
