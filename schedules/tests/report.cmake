# The schedule report: its layout and the workbook it writes, read back with openpyxl.
korv_add_test(tst_sched_report WRITE_CHECK SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_sched_report.cpp LIBS korv_schedules_windows korv_dbtest GUI)
target_compile_definitions(tst_sched_report PRIVATE KORV_TEMPLATE_DIR="${KORV_TEMPLATE_DIR}")
add_dependencies(tst_sched_report korv_template_Template_Graph)
