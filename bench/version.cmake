# The office program's version at start-up: the stamp in memory beside reading the program file.
korv_version_stamp(BENCH_VERSION_STAMP 1 0 0 1)
add_executable(bench_version ${CMAKE_CURRENT_LIST_DIR}/bench_version.cpp ${BENCH_VERSION_STAMP})
target_link_libraries(bench_version PRIVATE korv_common)
target_compile_definitions(bench_version PRIVATE KORVANTIS_EXE="$<TARGET_FILE:Korvantis>")
