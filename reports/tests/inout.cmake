# The in/out timesheet's employee month as named employee-months, both ways of judging a day.
korv_add_test(tst_reports_inout SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_reports_inout.cpp LIBS korv_reports_engine)
# Its workbooks against a real database, read back with openpyxl.
korv_add_test(tst_reports_inoutbook SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_reports_inoutbook.cpp
  LIBS korv_reports_windows korv_dbtest GUI)
target_compile_definitions(tst_reports_inoutbook PRIVATE KORV_TEMPLATE_DIR="${KORV_TEMPLATE_DIR}")
add_dependencies(tst_reports_inoutbook korv_template_Template_Tabel)
