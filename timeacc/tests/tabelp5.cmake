# The P-5 timesheet's employee month as a pure function of the month's day outcomes.
korv_add_test(tst_timeacc_tabelp5 SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_timeacc_tabelp5.cpp LIBS korv_timeacc_engine)
# The P-5 workbooks of every scope on a sample month, read back with openpyxl.
korv_add_test(tst_timeacc_tabelp5book SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_timeacc_tabelp5book.cpp LIBS korv_timeacc_windows korv_dbtest GUI)
target_compile_definitions(tst_timeacc_tabelp5book PRIVATE KORV_TEMPLATE_DIR="${KORV_TEMPLATE_DIR}")
add_dependencies(tst_timeacc_tabelp5book korv_templates)
