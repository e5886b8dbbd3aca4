add_executable(bench_inout ${CMAKE_CURRENT_LIST_DIR}/bench_inout.cpp)
target_link_libraries(bench_inout PRIVATE korv_reports)
target_compile_definitions(bench_inout PRIVATE KORV_TEMPLATE_DIR="${KORV_TEMPLATE_DIR}")
add_dependencies(bench_inout korv_template_Template_Tabel)
