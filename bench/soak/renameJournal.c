/* A preloaded library for the crash soak: every rename of a file into a watched folder, and every
 * link that puts a new file in place (a temporary file without a name given its final one), is
 * recorded before it happens, so that the soak knows each whole version that any process put in
 * place and can tell a file on disk that is one of them from one that is not.
 *
 *   SOAK_JOURNAL  the journal file; one line is appended for each rename into a watched folder:
 *                 "<sha256 of the source> <size> <pid> <program> <target path>"
 *   SOAK_WATCH    the folder whose files (and the files of its subfolders) are watched
 *
 * The line is written with one write() to a file opened for appending, before the real rename:
 * a process killed in between leaves a recorded version that never landed, which the soak
 * accepts; a version that landed is always recorded. Nothing here allocates memory. */

#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

/* ---- SHA-256 */

typedef struct {
    uint32_t state[8];
    uint64_t length;
    unsigned char block[64];
    size_t used;
} Sha256;

static const uint32_t sha256K[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

static uint32_t rotr(uint32_t x, int n) {
    return (x >> n) | (x << (32 - n));
}

static void sha256Block(Sha256* h, const unsigned char* p) {
    uint32_t w[64];
    for (int i = 0; i < 16; ++i)
        w[i] = (uint32_t)p[4 * i] << 24 | (uint32_t)p[4 * i + 1] << 16 | (uint32_t)p[4 * i + 2] << 8 |
               (uint32_t)p[4 * i + 3];
    for (int i = 16; i < 64; ++i) {
        const uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = h->state[0], b = h->state[1], c = h->state[2], d = h->state[3];
    uint32_t e = h->state[4], f = h->state[5], g = h->state[6], k = h->state[7];
    for (int i = 0; i < 64; ++i) {
        const uint32_t t1 =
            k + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + sha256K[i] + w[i];
        const uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        k = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    h->state[0] += a;
    h->state[1] += b;
    h->state[2] += c;
    h->state[3] += d;
    h->state[4] += e;
    h->state[5] += f;
    h->state[6] += g;
    h->state[7] += k;
}

static void sha256Init(Sha256* h) {
    static const uint32_t init[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                     0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    memcpy(h->state, init, sizeof init);
    h->length = 0;
    h->used = 0;
}

static void sha256Add(Sha256* h, const unsigned char* p, size_t n) {
    h->length += n;
    while (n > 0) {
        size_t take = 64 - h->used;
        if (take > n)
            take = n;
        memcpy(h->block + h->used, p, take);
        h->used += take;
        p += take;
        n -= take;
        if (h->used == 64) {
            sha256Block(h, h->block);
            h->used = 0;
        }
    }
}

static void sha256Hex(Sha256* h, char out[65]) {
    const uint64_t bits = h->length * 8;
    const unsigned char one = 0x80, zero = 0;
    sha256Add(h, &one, 1);
    while (h->used != 56)
        sha256Add(h, &zero, 1);
    unsigned char len[8];
    for (int i = 0; i < 8; ++i)
        len[i] = (unsigned char)(bits >> (56 - 8 * i));
    sha256Add(h, len, 8);
    static const char digits[] = "0123456789abcdef";
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 4; ++j) {
            const unsigned v = (h->state[i] >> (24 - 8 * j)) & 0xFF;
            out[8 * i + 2 * j] = digits[v >> 4];
            out[8 * i + 2 * j + 1] = digits[v & 15];
        }
    out[64] = 0;
}

/* ---- the journal */

/* The absolute form of a path: a relative one is taken from the working folder or from the
 * folder that dirfd is open on. */
static int absolutePath(int dirfd, const char* path, char* out, size_t size) {
    if (path[0] == '/') {
        if (strlen(path) >= size)
            return 0;
        strcpy(out, path);
        return 1;
    }
    if (dirfd == AT_FDCWD) {
        if (!getcwd(out, size))
            return 0;
    } else {
        char link[64];
        snprintf(link, sizeof link, "/proc/self/fd/%d", dirfd);
        const ssize_t n = readlink(link, out, size - 1);
        if (n <= 0)
            return 0;
        out[n] = 0;
    }
    const size_t n = strlen(out);
    return snprintf(out + n, size - n, "/%s", path) < (int)(size - n);
}

static void record(int olddirfd, const char* oldpath, int newdirfd, const char* newpath) {
    const int saved = errno;
    const char* journal = getenv("SOAK_JOURNAL");
    const char* watch = getenv("SOAK_WATCH");
    char target[PATH_MAX], source[PATH_MAX];
    if (!journal || !watch || !*watch || !absolutePath(newdirfd, newpath, target, sizeof target) ||
        !absolutePath(olddirfd, oldpath, source, sizeof source)) {
        errno = saved;
        return;
    }
    const size_t w = strlen(watch);
    if (strncmp(target, watch, w) != 0 || (target[w] != '/' && watch[w - 1] != '/')) {
        errno = saved;
        return;
    }
    Sha256 h;
    sha256Init(&h);
    long long size = 0;
    const int in = open(source, O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        errno = saved;
        return;
    }
    unsigned char buf[16384];
    for (;;) {
        const ssize_t n = read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        sha256Add(&h, buf, (size_t)n);
        size += n;
    }
    close(in);
    char hex[65];
    sha256Hex(&h, hex);
    char program[256] = "?";
    const ssize_t pn = readlink("/proc/self/exe", program, sizeof program - 1);
    if (pn > 0)
        program[pn] = 0;
    const char* base = strrchr(program, '/');
    char line[PATH_MAX + 512];
    const int len = snprintf(line, sizeof line, "%s %lld %d %s %s\n", hex, size, (int)getpid(),
                             base ? base + 1 : program, target);
    if (len > 0 && len < (int)sizeof line) {
        const int out = open(journal, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (out >= 0) {
            ssize_t done = 0;
            while (done < len) {
                const ssize_t n = write(out, line + done, (size_t)(len - done));
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    break;
                done += n;
            }
            close(out);
        }
    }
    errno = saved;
}

int rename(const char* oldpath, const char* newpath) {
    static int (*real)(const char*, const char*);
    if (!real)
        real = (int (*)(const char*, const char*))dlsym(RTLD_NEXT, "rename");
    record(AT_FDCWD, oldpath, AT_FDCWD, newpath);
    return real(oldpath, newpath);
}

int renameat(int olddirfd, const char* oldpath, int newdirfd, const char* newpath) {
    static int (*real)(int, const char*, int, const char*);
    if (!real)
        real = (int (*)(int, const char*, int, const char*))dlsym(RTLD_NEXT, "renameat");
    record(olddirfd, oldpath, newdirfd, newpath);
    return real(olddirfd, oldpath, newdirfd, newpath);
}

int renameat2(int olddirfd, const char* oldpath, int newdirfd, const char* newpath, unsigned flags) {
    static int (*real)(int, const char*, int, const char*, unsigned);
    if (!real)
        real = (int (*)(int, const char*, int, const char*, unsigned))dlsym(RTLD_NEXT, "renameat2");
    record(olddirfd, oldpath, newdirfd, newpath);
    return real(olddirfd, oldpath, newdirfd, newpath, flags);
}

int link(const char* oldpath, const char* newpath) {
    static int (*real)(const char*, const char*);
    if (!real)
        real = (int (*)(const char*, const char*))dlsym(RTLD_NEXT, "link");
    record(AT_FDCWD, oldpath, AT_FDCWD, newpath);
    return real(oldpath, newpath);
}

int linkat(int olddirfd, const char* oldpath, int newdirfd, const char* newpath, int flags) {
    static int (*real)(int, const char*, int, const char*, int);
    if (!real)
        real = (int (*)(int, const char*, int, const char*, int))dlsym(RTLD_NEXT, "linkat");
    if ((flags & AT_EMPTY_PATH) && oldpath[0] == 0) {
        char self[64];
        snprintf(self, sizeof self, "/proc/self/fd/%d", olddirfd);
        record(AT_FDCWD, self, newdirfd, newpath);
    } else {
        record(olddirfd, oldpath, newdirfd, newpath);
    }
    return real(olddirfd, oldpath, newdirfd, newpath, flags);
}
