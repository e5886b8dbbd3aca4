add_executable(bench_reports ${CMAKE_CURRENT_LIST_DIR}/bench_reports.cpp)
target_link_libraries(bench_reports PRIVATE korv_reports_windows)
# The violators lists, presence at a moment and the daily absentee report for every department
# of a database, one date.
add_executable(bench_reports_dates ${CMAKE_CURRENT_LIST_DIR}/bench_reports_dates.cpp)
target_link_libraries(bench_reports_dates PRIVATE korv_reports_engine)
target_compile_definitions(bench_reports_dates PRIVATE KORV_TEMPLATE_DIR="${KORV_TEMPLATE_DIR}")
# The violations summary over every department of a database, one month.
add_executable(bench_sumzvit ${CMAKE_CURRENT_LIST_DIR}/bench_sumzvit.cpp)
target_link_libraries(bench_sumzvit PRIVATE korv_reports_engine)
target_compile_definitions(bench_sumzvit PRIVATE KORV_TEMPLATE_DIR="${KORV_TEMPLATE_DIR}")
add_dependencies(bench_sumzvit korv_templates)
# The worked-time report over every department of a database, one month, beside the per-day path.
add_executable(bench_worktime ${CMAKE_CURRENT_LIST_DIR}/bench_worktime.cpp)
target_link_libraries(bench_worktime PRIVATE korv_reports_engine)
target_compile_definitions(bench_worktime PRIVATE KORV_TEMPLATE_DIR="${KORV_TEMPLATE_DIR}")
add_dependencies(bench_worktime korv_templates)
