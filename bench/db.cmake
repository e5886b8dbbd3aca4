add_executable(bench_db_select ${CMAKE_CURRENT_LIST_DIR}/bench_db_select.cpp)
target_link_libraries(bench_db_select PRIVATE korv_db)
# Time to the first row and memory of a dataset over 250,000 pass events.
add_executable(bench_db_dataset ${CMAKE_CURRENT_LIST_DIR}/bench_db_dataset.cpp)
target_link_libraries(bench_db_dataset PRIVATE korv_db)
