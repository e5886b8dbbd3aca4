# The timesheet windows offscreen on fresh databases: totals settings and the dialog's checks.
korv_add_test(tst_timeacc_windows SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_timeacc_windows.cpp LIBS korv_timeacc_windows korv_dbtest GUI)
target_compile_definitions(tst_timeacc_windows PRIVATE KORV_TEMPLATE_DIR="${KORV_TEMPLATE_DIR}")
add_dependencies(tst_timeacc_windows korv_template_Template_Tab1)
