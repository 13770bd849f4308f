# The main program: the libraries of corvane/ wired together.
add_executable(corvane corvane/main.cpp)
target_link_libraries(corvane PRIVATE corvane_onair)
# The build folder already holds a "corvane" folder (the libraries), so programs go to bin/.
set_target_properties(corvane PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)

# The stand-alone administration program.
add_executable(corvaneadmin corvane/adminMain.cpp)
target_link_libraries(corvaneadmin PRIVATE corvane_admin)
set_target_properties(corvaneadmin PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
