#pragma once
// The summary mode of the benchmark drivers: with "--summary" among its arguments a driver keeps
// its usual output and adds its figures at the end as "key=value" lines, one a line, with plain
// numbers, for bench/run-main-road to read.

#include <cstdio>
#include <cstring>

namespace benchsummary {

// Removes "--summary" from the arguments, so that the positional ones keep their places; true
// when it was there.
inline bool takeFlag(int& argc, char** argv) {
    bool found = false;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--summary") == 0)
            found = true;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
    return found;
}

inline void line(const char* key, double value) {
    std::printf("%s=%.6g\n", key, value);
}

} // namespace benchsummary
