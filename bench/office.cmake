# A one-row read in an event of the office program, with the per-event wait for the server and
# without it.
add_executable(bench_office_event ${CMAKE_CURRENT_LIST_DIR}/bench_office_event.cpp)
target_link_libraries(bench_office_event PRIVATE korv_core_windows)
