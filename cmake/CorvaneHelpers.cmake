# cv_library(name SOURCES ... LIBS ...): one static library for one folder.
function(cv_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
endfunction()

set(CV_TEST_ENV
  "LC_ALL=C.UTF-8"
  "TZ=UTC"
  "QT_QPA_PLATFORM=offscreen"
  "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0"
  "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1"
  "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
  "DURNELL_NULL_HOLD=1"
  "CV_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
  "CV_BINARY_DIR=${PROJECT_BINARY_DIR}"
)

# cv_test(name SOURCES ... LIBS ... [TIMEOUT s] [SERIAL]): one GoogleTest program, its cases
# discovered by CTest when the tests run. SERIAL cases run alone (they use the machine's default
# ports, which any other test's program could reach).
function(cv_test name)
  cmake_parse_arguments(ARG "SERIAL" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  set(serial_props "")
  if(ARG_SERIAL)
    set(serial_props RUN_SERIAL TRUE)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  add_executable(${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tests/lsanDefaults.cpp)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  # The test environment reaches both the discovery run and every case through "cmake -E env"
  # in front of the program (a list in the ENVIRONMENT property does not survive discovery).
  set_property(TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR ${CMAKE_COMMAND} -E env ${CV_TEST_ENV})
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${ARG_TIMEOUT} LABELS ${name} ${serial_props})
endfunction()

# cv_bench(name SOURCES ... LIBS ...): a benchmark program; built by CI, never run by it.
function(cv_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
endfunction()
