#pragma once
// Helpers of the wave writing tests: a written file read back through the wave file reader, the
// names in a folder, a whole file at once, and the text a call raises.

#include "durnell/players/audio/MMWave.h"
#include "durnell/players/audio/waveIO.h"

#include <dirent.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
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

// A whole file at once (the fixtures' reader goes byte by byte, slow for big files).
inline std::vector<std::uint8_t> slurp(const std::string& path) {
    std::vector<std::uint8_t> b;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        std::fseek(f, 0, SEEK_END);
        b.resize(static_cast<std::size_t>(std::max<long>(std::ftell(f), 0)));
        std::fseek(f, 0, SEEK_SET);
        b.resize(std::fread(b.data(), 1, b.size(), f));
        std::fclose(f);
    }
    return b;
}

// The text of the wave error the call raises; empty when it raises none.
inline std::string errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const audio::EMMWaveError& e) {
        return e.what();
    }
    return {};
}

} // namespace wavetest
