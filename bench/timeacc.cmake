add_executable(bench_timeacc ${CMAKE_CURRENT_LIST_DIR}/bench_timeacc.cpp)
target_link_libraries(bench_timeacc PRIVATE korv_timeacc)
