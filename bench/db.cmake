add_executable(bench_db_select ${CMAKE_CURRENT_LIST_DIR}/bench_db_select.cpp)
target_link_libraries(bench_db_select PRIVATE korv_db)
