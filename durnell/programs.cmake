add_executable(durnell durnell/main.cpp)
target_link_libraries(durnell PRIVATE durnell_shell)
target_compile_definitions(durnell PRIVATE DURNELL_VERSION="${PROJECT_VERSION}")
# The build folder already holds a "durnell" folder (the libraries), so programs go to bin/.
set_target_properties(durnell PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
