# The working-time use timesheet's employee month as a pure function of the month's day outcomes.
korv_add_test(tst_timeacc_tabel3 SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_timeacc_tabel3.cpp LIBS korv_timeacc_engine)
# Its workbooks of every scope on a sample month, read back with openpyxl.
korv_add_test(tst_timeacc_tabel3book SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_timeacc_tabel3book.cpp LIBS korv_timeacc_windows korv_dbtest GUI TIMEOUT 600)
target_compile_definitions(tst_timeacc_tabel3book PRIVATE KORV_TEMPLATE_DIR="${KORV_TEMPLATE_DIR}"
  KORV_CHECK_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/tabel3_book_check.py")
add_dependencies(tst_timeacc_tabel3book korv_template_Template_Tab1)
