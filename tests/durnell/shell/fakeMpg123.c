/* A stand-in for part of the MPEG decoder library, preloaded in front of the real one: it
   reports no layer decoders, so the engine's start-up check of the decoder fails. */
int mpg123_feature2(int key) {
    (void)key;
    return 0;
}
int mpg123_feature(int key) {
    (void)key;
    return 0;
}
