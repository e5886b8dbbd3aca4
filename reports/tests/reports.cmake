# The terminal event archive against a real database: filters, the operator's departments, the
# pictures, and the workbook and page read back.
korv_add_test(tst_reports_archive WRITE_CHECK SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_reports_archive.cpp
  LIBS korv_reports_windows korv_dbtest GUI SMALL_DISK)
# One employee's entries and exits over his cards, the listing and the workbook read back.
korv_add_test(tst_reports_travel SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_reports_travel.cpp
  LIBS korv_reports_windows korv_dbtest GUI)
# The violators lists and presence at a moment against a real database: the date's set-based
# read, the windows' runs over a department tree, and the workbooks read back.
korv_add_test(tst_reports_dates SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_reports_dates.cpp
  LIBS korv_reports_windows korv_dbtest GUI)
target_compile_definitions(tst_reports_dates PRIVATE KORV_TEMPLATE_DIR="${KORV_TEMPLATE_DIR}")
add_dependencies(tst_reports_dates korv_templates)
# The violations summary against a real database: the window's runs, the workbook read back.
korv_add_test(tst_reports_sumzvit_db SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_reports_sumzvit_db.cpp
  LIBS korv_reports_windows korv_dbtest GUI)
target_compile_definitions(tst_reports_sumzvit_db PRIVATE KORV_TEMPLATE_DIR="${KORV_TEMPLATE_DIR}")
add_dependencies(tst_reports_sumzvit_db korv_templates)
# The worked-time report against a real database: the window's runs over department trees and
# for one employee, the workbook read back, bad input.
korv_add_test(tst_reports_worktime_db WRITE_CHECK SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_reports_worktime_db.cpp
  LIBS korv_reports_windows korv_dbtest GUI)
target_compile_definitions(tst_reports_worktime_db PRIVATE KORV_TEMPLATE_DIR="${KORV_TEMPLATE_DIR}")
add_dependencies(tst_reports_worktime_db korv_templates)
