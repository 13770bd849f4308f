# The wave writing tests (included from this folder's CMakeLists.txt).
cv_test(durnell_wave_writing_tests
  SOURCES
    waveWriting_test.cpp
    waveDisk_test.cpp
    waveRecording_test.cpp
  LIBS durnell_players_audio Qt6::Core)
