# The audio file readers' tests (included from this folder's CMakeLists.txt).
cv_test(durnell_audio_readers_tests
  SOURCES
    waveIO_test.cpp
    riffChunks_test.cpp
    pcmConvert_test.cpp
    MMWaveFile_test.cpp
    MMMpeg_test.cpp
    MMAudioFile_test.cpp
    readerChain_test.cpp
  LIBS durnell_players_audio)
