add_executable(bench_tabel1 ${CMAKE_CURRENT_LIST_DIR}/bench_tabel1.cpp)
target_link_libraries(bench_tabel1 PRIVATE korv_reports_engine)
target_compile_definitions(bench_tabel1 PRIVATE KORV_TEMPLATE_DIR="${KORV_TEMPLATE_DIR}")
add_dependencies(bench_tabel1 korv_templates)
