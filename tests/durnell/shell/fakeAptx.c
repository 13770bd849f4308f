/* A stand-in codec library that lacks one entry point (the decoder's release), for the engine's
   start-up check of its entry points. */
#include <stddef.h>

struct aptx_context;
struct aptx_context* aptx_init(int hd) {
    (void)hd;
    return NULL;
}
size_t aptx_encode(struct aptx_context* c, const unsigned char* i, size_t is, unsigned char* o, size_t os,
                   size_t* w) {
    (void)c;
    (void)i;
    (void)is;
    (void)o;
    (void)os;
    *w = 0;
    return 0;
}
size_t aptx_decode(struct aptx_context* c, const unsigned char* i, size_t is, unsigned char* o, size_t os,
                   size_t* w) {
    (void)c;
    (void)i;
    (void)is;
    (void)o;
    (void)os;
    *w = 0;
    return 0;
}
size_t aptx_decode_sync(struct aptx_context* c, const unsigned char* i, size_t is, unsigned char* o,
                        size_t os, size_t* w, int* s, size_t* d) {
    (void)c;
    (void)i;
    (void)is;
    (void)o;
    (void)os;
    *w = 0;
    *s = 0;
    *d = 0;
    return 0;
}
