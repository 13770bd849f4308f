# The demo station generator: its library (reused by the end-to-end tests) and its program.
cv_library(tools_demostation
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/demoAudio.cpp
    ${CMAKE_CURRENT_LIST_DIR}/demoAudit.cpp
    ${CMAKE_CURRENT_LIST_DIR}/demoCarts.cpp
    ${CMAKE_CURRENT_LIST_DIR}/demoLogs.cpp
    ${CMAKE_CURRENT_LIST_DIR}/demoSettings.cpp
    ${CMAKE_CURRENT_LIST_DIR}/demoStation.cpp
  LIBS platform common_formats common_settings Qt6::Core)
# The version that the information line of a generated log names ("cv" + major.minor.release).
foreach(part MAJOR MINOR PATCH)
  set(demo_version_${part} "${PROJECT_VERSION_${part}}")
  if(demo_version_${part} STREQUAL "")
    set(demo_version_${part} 0)
  endif()
endforeach()
target_compile_definitions(tools_demostation PRIVATE
  DEMO_PROGRAM_VERSION="${demo_version_MAJOR}.${demo_version_MINOR}.${demo_version_PATCH}")

add_executable(cv-demo-station ${CMAKE_CURRENT_LIST_DIR}/demoStationMain.cpp)
target_link_libraries(cv-demo-station PRIVATE tools_demostation)

# What the demo command needs to run a station unattended: wait for a cart's play, quit the engine.
add_executable(cv-demo-control ${CMAKE_CURRENT_LIST_DIR}/demoControlMain.cpp)
target_link_libraries(cv-demo-control PRIVATE tools_demostation durnell_shell Qt6::Network)
set_target_properties(cv-demo-station cv-demo-control PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
